// The deform module's entry in the by-name type registry that data files use.
#pragma once

namespace engine {

/// Adds the deformable mesh and its deformers to the type registry. Calling it again changes
/// nothing.
void RegisterDeformTypes();

}  // namespace engine
