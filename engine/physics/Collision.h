// What a collision report tells its receiver about the other party: the other collider, the
// scene object that stands for it (the other body's object when the collider belongs to a
// body, else the collider's own object), the other body, and the contact points of the step.
// Built by the physics world for each delivery and valid for the duration of the handler;
// copy what must outlive it.
#pragma once

#include <vector>

#include "engine/math/Math.h"

namespace engine {

class Collider;
class RigidBody;
class SceneObject;

struct ContactPoint {
    Vector3 point;         // world position, midway between the two surfaces
    Vector3 normal;        // unit world direction from the other collider towards the receiver
    float separation = 0;  // signed distance between the surfaces; negative while they overlap
};

class Collision {
public:
    Collision(Collider& collider, SceneObject& sceneObject, RigidBody* rigidBody)
        : _collider(&collider), _sceneObject(&sceneObject), _rigidBody(rigidBody) {}

    Collider& collider() const { return *_collider; }
    SceneObject& sceneObject() const { return *_sceneObject; }
    /// The other collider's body, or nullptr for a static collider.
    RigidBody* rigidBody() const { return _rigidBody; }
    /// The points of this step, as seen from the receiver; empty for an exit.
    const std::vector<ContactPoint>& Contacts() const { return _contacts; }

private:
    friend class ContactReports;
    Collision() = default;

    Collider* _collider = nullptr;
    SceneObject* _sceneObject = nullptr;
    RigidBody* _rigidBody = nullptr;
    std::vector<ContactPoint> _contacts;
};

}  // namespace engine
