// The physics of one world, backed by Bullet: reached with world.Service<PhysicsWorld>() and
// made the first time a body or collider starts running. It tracks the running RigidBody and
// Collider components and runs one physics step after the fixed ticks of each fixed step:
//
//   1 sync      bodies and colliders that started or stopped running, changed settings or
//               shape, or belong to another body now are rebuilt; poses are taken from the
//               transforms that game code or a parent moved (a body rides on a moving parent)
//   2 simulate  one Bullet step of the fixed delta time; a dynamic body that would move more
//               than half its thinnest side in it is swept and stops at what it would touch
//               first, so a fast body does not pass through a thin collider
//   3 write     dynamic bodies that moved write their pose and velocities back
//   4 contacts  the touching pairs of colliders (a point at negative distance) are compared
//               with the previous step's and reported after the step (ContactReports.h)
//
// Which pairs report: collision reports when neither collider is a trigger and at least one
// belongs to a non-kinematic body; trigger reports when at least one is a trigger and at least
// one belongs to a body, kinematic or not. Colliders of one body never meet each other.
//
// Components are dropped (with what Bullet held for them) when they are destroyed, so nothing
// dangles after destruction, scene unloads or the end of the world.
#pragma once

#include <memory>

#include "engine/math/Math.h"
#include "engine/world/FrameSystem.h"

namespace engine {

class Collider;
class RigidBody;

class PhysicsWorld final : public FrameSystem {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;

    /// World units per second squared; (0, -9.81, 0) by default.
    Vector3 Gravity() const;
    void SetGravity(const Vector3& gravity);

    /// What the last physics step did, for tests, the debug overlay and benchmarks.
    struct StepStats {
        size_t bodies = 0;         // bodies in the simulation
        size_t colliders = 0;      // colliders in the simulation
        size_t touchingPairs = 0;  // pairs of colliders that reported this step
        size_t reports = 0;        // handler calls made
        double syncSeconds = 0, simulateSeconds = 0, contactSeconds = 0, dispatchSeconds = 0;
    };
    const StepStats& LastStep() const;

    /// Components tracked (running or not) and objects the simulation holds right now.
    size_t TrackedBodyCount() const;
    size_t TrackedColliderCount() const;
    size_t SimulatedObjectCount() const;

    bool IsSleeping(const RigidBody& body) const;

    /// Called by bodies and colliders when they start running; they are simulated from the
    /// next physics step on.
    void Track(RigidBody& body);
    void Track(Collider& collider);

    void PhysicsStep(World& world) override;
    void ObjectDestroyed(World& world, Object& object) override;

private:
    class Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
