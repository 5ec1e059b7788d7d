/*
 * Describes the body's fields to the type system and hands the body to the world's PhysicsWorld
 * when it is enabled. The velocity setters only store a value and raise a flag, so a new velocity
 * waits in the component until the physics world, which is a friend, picks it up.
 */
#include "engine/physics/RigidBody.h"

#include "engine/core/TypeInfo.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/world/World.h"

namespace engine {

void RigidBody::Describe(TypeBuilder<RigidBody>& type) {
    type.Base<Behaviour>()
        .Field<&RigidBody::mass>("mass", Above(0))
        .Field<&RigidBody::drag>("drag", Between(0, 1))
        .Field<&RigidBody::angularDrag>("angularDrag", Between(0, 1))
        .Field<&RigidBody::useGravity>("useGravity")
        .Field<&RigidBody::isKinematic>("isKinematic")
        .Field<&RigidBody::freezePositionX>("freezePositionX")
        .Field<&RigidBody::freezePositionY>("freezePositionY")
        .Field<&RigidBody::freezePositionZ>("freezePositionZ")
        .Field<&RigidBody::freezeRotationX>("freezeRotationX")
        .Field<&RigidBody::freezeRotationY>("freezeRotationY")
        .Field<&RigidBody::freezeRotationZ>("freezeRotationZ")
        .Field<&RigidBody::_velocity>("velocity")
        .Field<&RigidBody::_angularVelocity>("angularVelocity");
}

// Both setters raise the same flag, so setting one velocity also marks the other as pending, with
// whatever value it holds then.
void RigidBody::SetVelocity(const Vector3& velocity) {
    _velocity = velocity;
    _velocityPending = true;
}

void RigidBody::SetAngularVelocity(const Vector3& velocity) {
    _angularVelocity = velocity;
    _velocityPending = true;
}

// Without a physics world in this world the answer is false.
bool RigidBody::IsSleeping() const {
    const PhysicsWorld* physics = world().FindService<PhysicsWorld>();
    return physics && physics->IsSleeping(*this);
}

void RigidBody::OnEnabled() {
    world().Service<PhysicsWorld>().Track(*this);
}

}  // namespace engine
