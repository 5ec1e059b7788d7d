// The mesh module's entry in the by-name type registry that data files use.
#pragma once

namespace engine {

/// Adds the mesh components (mesh filter, mesh renderer) to the type registry. Calling it again
/// changes nothing.
void RegisterMeshTypes();

}  // namespace engine
