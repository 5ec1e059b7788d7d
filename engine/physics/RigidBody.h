// A body simulated by the world's physics (engine/physics/PhysicsWorld.h). Colliders on its
// object and on its descendants belong to it, up to the next body below. It is a behaviour
// for its lifecycle: it takes part in the simulation while it is running (enabled and its
// object active); a body that is not running is out of the simulation and its colliders
// belong to the next running body above, or are static.
//
// Settings are plain fields, read at the start of each physics step. Velocities go through
// SetVelocity / SetAngularVelocity, which wake the body; after each step they read what the
// simulation made of them. Dynamic bodies write their pose to their transform after each step;
// kinematic bodies are moved only through their transform and ignore velocities.
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {

namespace detail {
struct PhysicsBody;
}

class RigidBody final : public Behaviour {
public:
    float mass = 1.0f;             // kg, positive; ignored while kinematic
    float drag = 0.0f;             // fraction of linear speed lost per second, 0..1
    float angularDrag = 0.05f;     // fraction of angular speed lost per second, 0..1
    bool useGravity = true;        // the world's gravity pulls the body
    bool isKinematic = false;      // moved only through its transform; velocities are ignored
    bool freezePositionX = false;  // the simulation does not move it along world X
    bool freezePositionY = false;  // ... along world Y
    bool freezePositionZ = false;  // ... along world Z
    bool freezeRotationX = false;  // the simulation does not turn it about world X
    bool freezeRotationY = false;  // ... about world Y
    bool freezeRotationZ = false;  // ... about world Z

    /// World units per second.
    const Vector3& Velocity() const { return _velocity; }
    void SetVelocity(const Vector3& velocity);
    /// Radians per second about the world axes.
    void SetAngularVelocity(const Vector3& velocity);

    void SetFreezeRotation(bool frozen) {
        freezeRotationX = freezeRotationY = freezeRotationZ = frozen;
    }

    /// At rest and skipped by the simulation until something touches, moves or pushes it.
    bool IsSleeping() const;
    void WakeUp() { _wakeRequested = true; }

    void OnEnabled() override;

    static void Describe(TypeBuilder<RigidBody>& type);

private:
    friend class PhysicsWorld;

    Vector3 _velocity{0.0f};
    Vector3 _angularVelocity{0.0f};
    bool _velocityPending = true;  // set by game code since the last step
    bool _wakeRequested = false;
    detail::PhysicsBody* _entry = nullptr;  // the physics world's record, while tracked
};

}  // namespace engine
