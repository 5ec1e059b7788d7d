// Contacts: the walk over Bullet's manifolds after the simulation, which hands the touching
// pairs to ContactReports for the diff against the previous step and the dispatch.

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

PhysicsCollider* PhysicsWorld::Impl::ColliderAt(const btCollisionObject& object, int index) {
    if (object.getUserIndex() == USER_COLLIDER)
        return static_cast<PhysicsCollider*>(object.getUserPointer());
    if (object.getUserIndex() != USER_BODY) return nullptr;
    auto& members = static_cast<PhysicsBody*>(object.getUserPointer())->members;
    // A compound's points carry the index of the child they touch.
    if (members.size() == 1) return members[0];
    return index >= 0 && size_t(index) < members.size() ? members[size_t(index)] : nullptr;
}

bool PhysicsWorld::Impl::IsReported(const PhysicsCollider& a, const PhysicsCollider& b,
                                    ContactReports::Kind& kind) {
    if (a.trigger || b.trigger) {
        kind = ContactReports::Kind::Trigger;
        return a.owner || b.owner;
    }
    kind = ContactReports::Kind::Collision;
    return (a.owner && !a.owner->kinematic) || (b.owner && !b.owner->kinematic);
}

void PhysicsWorld::Impl::CollectContacts() {
    // A manifold lives while the bounds overlap and may hold points at positive distance:
    // only a point at negative distance makes a pair touch.
    auto party = [](PhysicsCollider& c) {
        return c.owner ? ContactReports::Party{c.id, c.component, c.owner->component, c.owner->id,
                                               &c.receivers}
                       : ContactReports::Party{c.id, c.component, nullptr, 0, &c.receivers};
    };
    int count = dispatcher.getNumManifolds();
    for (int i = 0; i < count; ++i) {
        const btPersistentManifold& manifold = *dispatcher.getManifoldByIndexInternal(i);
        int points = manifold.getNumContacts();
        const PhysicsCollider *overlapA = nullptr, *overlapB = nullptr;
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& point = manifold.getContactPoint(j);
            if (point.getDistance() >= 0.0f) continue;
            PhysicsCollider* a = ColliderAt(*manifold.getBody0(), point.m_index0);
            PhysicsCollider* b = ColliderAt(*manifold.getBody1(), point.m_index1);
            ContactReports::Kind kind;
            if (!a || !b || !IsReported(*a, *b, kind)) continue;
            if (kind == ContactReports::Kind::Trigger) {
                // An overlap needs no points: one per pair is enough (the points of a
                // compound's children may name other pairs).
                if (a == overlapA && b == overlapB) continue;
                overlapA = a;
                overlapB = b;
                reports.Add(kind, party(*a), party(*b), {});
                continue;
            }
            ContactPoint contact{
                FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f),
                FromBt(point.m_normalWorldOnB), point.getDistance()};
            reports.Add(kind, party(*a), party(*b), contact);
        }
    }
    reports.EndStep();
}

}  // namespace engine
