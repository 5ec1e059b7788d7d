// The physics module's entry in the by-name type registry that data files use.
#pragma once

namespace engine {

/// Adds the rigid body and the colliders to the type registry. Calling it again changes nothing.
void RegisterPhysicsTypes();

}  // namespace engine
