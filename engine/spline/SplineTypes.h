// The spline module's entry in the by-name type registry that data files use.
#pragma once

namespace engine {

/// Adds the spline, the mesh laid along it and the follower to the type registry. Calling it again
/// changes nothing.
void RegisterSplineTypes();

}  // namespace engine
