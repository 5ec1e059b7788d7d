// The base of the collider components: a shape placed on a scene object, solid or a trigger.
// A collider belongs to the nearest running RigidBody on its object or an ancestor; with none
// it is static. Colliders are behaviours so that they have an enabled flag: a collider takes
// part in the simulation while it is running (enabled and its object active). Switching it off,
// deactivating its object or destroying it while it touches something ends its contacts with
// exit reports at the next physics step.
//
// Fields are read at the start of each physics step; a change of shape, size, centre or trigger
// flag rebuilds what the simulation holds for the collider. Shapes scale with the object.
#pragma once

#include <cstdint>

#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {

class RigidBody;

namespace detail {
struct PhysicsCollider;
}

enum class ColliderShape { Box, Sphere, Capsule, Mesh };

/// What a collider asks the simulation to build, in the collider's local units.
struct ColliderGeometry {
    ColliderShape shape = ColliderShape::Box;
    Vector3 size{1.0f};
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    ObjectHandle mesh;
    uint64_t meshAssignment = 0;

    bool operator==(const ColliderGeometry&) const = default;
};

class Collider : public Behaviour {
public:
    bool isTrigger = false;  // reports overlaps and pushes nothing
    Vector3 center{0.0f};    // centre of the shape in the object's local space

    /// The body this collider belongs to now (the nearest running one up the hierarchy).
    RigidBody* AttachedRigidBody() const;

    void OnEnabled() final;

    static void Describe(TypeBuilder<Collider>& type);

protected:
    Collider() = default;
    virtual ColliderGeometry Geometry() const = 0;

private:
    friend class PhysicsWorld;

    detail::PhysicsCollider* _entry = nullptr;  // the physics world's record, while tracked
};

}  // namespace engine
