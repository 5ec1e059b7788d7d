// The render module's entry in the by-name type registry that data files use.
#pragma once

namespace engine {

/// Adds the camera and the light to the type registry. Calling it again changes nothing.
void RegisterRenderTypes();

}  // namespace engine
