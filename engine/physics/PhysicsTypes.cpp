/*
 * Registers the physics component types by template argument in a single call, passing this source
 * file's path along with them.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void RegisterPhysicsTypes() {
    TypeRegistry::Add<MeshCollider, RigidBody, BoxCollider, SphereCollider, CapsuleCollider>(
        __FILE__);
}

}  // namespace engine
