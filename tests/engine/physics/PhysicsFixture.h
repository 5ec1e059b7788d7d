// What the physics tests share: a behaviour that writes down every contact report it gets, and
// a fixture that builds bodies and colliders in a few words.
#pragma once

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "support/WorldFixture.h"

namespace physics_test {

struct Report {
    std::string event;          // "CollisionEnter", "TriggerExit", ...
    std::string otherCollider;  // name of the other collider's object
    std::string otherObject;    // collisions: the scene object the report names
    engine::RigidBody* otherBody = nullptr;
    std::vector<engine::ContactPoint> contacts;
    int step = 0;  // the fixed step it came in, counted from 1
};

class ContactProbe : public engine::Behaviour {
public:
    std::vector<Report> reports;

    void OnCollisionEnter(const engine::Collision& c) override { Note("CollisionEnter", c); }
    void OnCollisionStay(const engine::Collision& c) override { Note("CollisionStay", c); }
    void OnCollisionExit(const engine::Collision& c) override { Note("CollisionExit", c); }
    void OnTriggerEnter(engine::Collider& c) override { Note("TriggerEnter", c); }
    void OnTriggerStay(engine::Collider& c) override { Note("TriggerStay", c); }
    void OnTriggerExit(engine::Collider& c) override { Note("TriggerExit", c); }

    int Count(const std::string& event) const;
    /// Reports of any event whose name starts with `prefix` ("Collision", "Trigger", "").
    int CountKind(const std::string& prefix) const;
    const Report* First(const std::string& event) const;
    std::vector<std::string> EventsAt(int step) const;

private:
    int Step() const;
    void Note(const std::string& event, const engine::Collision& c);
    void Note(const std::string& event, engine::Collider& c);
};

class PhysicsFixture : public testing_support::WorldFixture {
protected:
    engine::PhysicsWorld& physics() { return world().Service<engine::PhysicsWorld>(); }

    engine::SceneObject& Object(const std::string& name, engine::Vector3 position);
    engine::BoxCollider& AddBox(engine::SceneObject& object, engine::Vector3 size,
                                bool trigger = false);
    engine::SphereCollider& AddSphere(engine::SceneObject& object, float radius,
                                      bool trigger = false);
    engine::RigidBody& AddBody(engine::SceneObject& object, bool kinematic = false,
                               bool gravity = true);
    ContactProbe& Probe(engine::SceneObject& object) {
        return *object.AddComponent<ContactProbe>();
    }

    /// A static box 20 x 1 x 20 whose top face is at y = 0.
    engine::SceneObject& Ground();
};

}  // namespace physics_test
