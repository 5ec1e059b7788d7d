/*
 * Records the contact callbacks a probe receives as a list of reports, and builds the objects that
 * cause them. Both Note overloads append in call order, stamping each report with the current
 * fixed step. The queries then scan that list, while the fixture's helpers assemble colliders and
 * bodies for a scene.
 */
#include "PhysicsFixture.h"

#include <cmath>

namespace physics_test {

using namespace engine;

int ContactProbe::Step() const {
    // Rounds because the quotient of two times can fall just short of a whole number: 2.9999 would
    // truncate to step 2, not 3.
    return int(std::lround(world().time().FixedTime() / world().time().FixedDeltaTime()));
}

void ContactProbe::Note(const std::string& event, const Collision& c) {
    reports.push_back({event, c.collider().sceneObject().Name(), c.sceneObject().Name(),
                       c.rigidBody(), c.Contacts(), Step()});
}

void ContactProbe::Note(const std::string& event, Collider& c) {
    // A trigger report has no contact points, and both names come from the collider's own object,
    // even when its body sits on a parent.
    reports.push_back(
        {event, c.sceneObject().Name(), c.sceneObject().Name(), c.AttachedRigidBody(), {}, Step()});
}

int ContactProbe::Count(const std::string& event) const {
    int n = 0;
    for (const Report& r : reports)
        n += r.event == event;
    return n;
}

// Matches only at position 0, so "Trigger" counts TriggerEnter, TriggerStay and TriggerExit alike.
int ContactProbe::CountKind(const std::string& prefix) const {
    int n = 0;
    for (const Report& r : reports)
        n += r.event.rfind(prefix, 0) == 0;
    return n;
}

// Null when nothing matches. The result points into reports, so copy what you need before further
// steps append to it.
const Report* ContactProbe::First(const std::string& event) const {
    for (const Report& r : reports)
        if (r.event == event) return &r;
    return nullptr;
}

std::vector<std::string> ContactProbe::EventsAt(int step) const {
    std::vector<std::string> events;
    for (const Report& r : reports)
        if (r.step == step) events.push_back(r.event + " " + r.otherCollider);
    return events;
}

SceneObject& PhysicsFixture::Object(const std::string& name, Vector3 position) {
    SceneObject& object = Create(name);
    object.transform().SetPosition(position);
    return object;
}

BoxCollider& PhysicsFixture::AddBox(SceneObject& object, Vector3 size, bool trigger) {
    auto& box = *object.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return box;
}

SphereCollider& PhysicsFixture::AddSphere(SceneObject& object, float radius, bool trigger) {
    auto& sphere = *object.AddComponent<SphereCollider>();
    sphere.radius = radius;
    sphere.isTrigger = trigger;
    return sphere;
}

RigidBody& PhysicsFixture::AddBody(SceneObject& object, bool kinematic, bool gravity) {
    auto& body = *object.AddComponent<RigidBody>();
    body.isKinematic = kinematic;
    body.useGravity = gravity;
    return body;
}

SceneObject& PhysicsFixture::Ground() {
    SceneObject& ground = Object("Ground", {0, -0.5f, 0});
    // Height 1 centred at y = -0.5 puts the top at y = 0, so a sphere of radius 0.5 rests at y =
    // 0.5.
    AddBox(ground, {20, 1, 20});
    return ground;
}

}  // namespace physics_test
