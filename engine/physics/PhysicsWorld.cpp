/*
 * Runs one world's physics through a heap record per tracked body or collider, linked to its
 * component by _entry. Track only creates the record; a body joins the Bullet world in a later
 * Sync. Each step syncs the records, simulates, writes poses back and collects contacts, and
 * dispatches reports last, so handlers see the new poses. The flags bodiesChanged and
 * gravityChanged carry changes made between steps into the next Sync. Destroying a component takes
 * its record out of the simulation and the list.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/core/SafePoint.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

PhysicsWorld::Impl::Impl(World& w) : world(w) {
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    // Sleeping objects keep their bounds; the ones this world moves by hand are updated here.
    dynamics.setForceUpdateAllAabbs(false);
    dynamics.getSolverInfo().m_linearSlop = CONTACT_SLOP;
}

PhysicsWorld::Impl::~Impl() {
    // Components are normally gone by now (each dropped its record); any that are left are not
    // touched: the world may have freed them without telling its systems.
    for (auto& collider : colliders)
        if (collider->object && collider->object->getBroadphaseHandle())
            dynamics.removeCollisionObject(collider->object.get());
    // Bullet holds raw pointers to the bodies, so those still in its world come out before their
    // records are freed.
    for (auto& body : bodies)
        if (body->inWorld) dynamics.removeRigidBody(body->body.get());
}

// Tracking ------------------------------------------------------------------------------

void PhysicsWorld::Impl::Track(RigidBody& component) {
    if (component._entry) return;
    auto entry = std::make_unique<PhysicsBody>();
    entry->component = &component;
    entry->id = nextId++;
    // The index this record is about to get, by which EraseSlot finds it without a search.
    entry->slot = bodies.size();
    entry->compound = std::make_unique<btCompoundShape>();
    // The mass and empty shape are placeholders; Rebuild sets the real ones before the body is
    // added.
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &emptyShape);
    info.m_friction = FRICTION;
    info.m_linearSleepingThreshold = SLEEP_LINEAR;
    info.m_angularSleepingThreshold = SLEEP_ANGULAR;
    entry->body = std::make_unique<btRigidBody>(info);
    // Stays valid as the list grows, because the vector moves the unique_ptr and not the record.
    entry->body->setUserPointer(entry.get());
    entry->body->setUserIndex(USER_BODY);
    // Stops Bullet from giving the body the world's gravity on joining; ApplyTuning sets it per
    // body, zero without useGravity.
    entry->body->setFlags(entry->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    component._entry = entry.get();
    bodies.push_back(std::move(entry));
}

void PhysicsWorld::Impl::Track(Collider& component) {
    if (component._entry) return;
    auto entry = std::make_unique<PhysicsCollider>();
    entry->component = &component;
    // Bodies and colliders draw from one counter, so their ids never coincide.
    entry->id = nextId++;
    entry->slot = colliders.size();
    component._entry = entry.get();
    colliders.push_back(std::move(entry));
}

// Removes a record in constant time without keeping the list's order: of five records, dropping
// slot 1 moves the one in slot 4 there, sets its slot to 1 and leaves four.
template <class T>
static void EraseSlot(std::vector<std::unique_ptr<T>>& list, T& entry) {
    size_t slot = entry.slot;
    // Contact pairs of a dispatch in progress still point at a dropped collider's record.
    std::unique_ptr<T> dropped = std::move(list[slot]);
    // For the last record list.back() is the pointer just moved out, so refilling the slot would
    // dereference null.
    if (slot != list.size() - 1) {
        list[slot] = std::move(list.back());
        list[slot]->slot = slot;
    }
    list.pop_back();
    FreeAtSafePoint(std::move(dropped));
}

void PhysicsWorld::Impl::Drop(PhysicsBody& body) {
    // Needs the record intact: it releases the member and attached colliders, which then look for
    // an owner again.
    Unplace(body);
    body.component->_entry = nullptr;
    EraseSlot(bodies, body);
}

void PhysicsWorld::Impl::Drop(PhysicsCollider& collider) {
    Detach(collider);
    collider.component->_entry = nullptr;
    EraseSlot(colliders, collider);
}

// The step ------------------------------------------------------------------------------

void PhysicsWorld::Impl::Step(float h) {
    DispatchScope dispatch;  // the contact reports' handlers run in it
    auto t0 = std::chrono::steady_clock::now();
    Sync();
    auto t1 = std::chrono::steady_clock::now();
    // With the fixed step equal to h and one substep at most, Bullet neither splits the step nor
    // saves up time.
    dynamics.stepSimulation(h, 1, h);
    WriteBack();
    auto t2 = std::chrono::steady_clock::now();
    CollectContacts();
    auto t3 = std::chrono::steady_clock::now();
    reports.Dispatch(world.log());
    auto t4 = std::chrono::steady_clock::now();

    // Counted after the dispatch, so records dropped by handlers are already left out.
    stats.bodies = 0;
    for (auto& body : bodies)
        stats.bodies += body->live;
    stats.colliders = 0;
    for (auto& collider : colliders)
        stats.colliders += collider->placement != Placement::None;
    stats.touchingPairs = reports.TouchingPairCount();
    stats.reports = reports.ReportCount();
    stats.syncSeconds = Seconds(t0, t1);
    // Includes WriteBack, since t2 is taken after it.
    stats.simulateSeconds = Seconds(t1, t2);
    stats.contactSeconds = Seconds(t2, t3);
    stats.dispatchSeconds = Seconds(t3, t4);
}

void PhysicsWorld::Impl::Sync() {
    // Records are walked by index and only this pass changes them (no game code runs here).
    for (size_t i = 0; i < bodies.size(); ++i)
        SyncBody(*bodies[i]);
    // Read after the body pass, so colliders react in this same step to bodies that just started
    // or stopped.
    bool lookForOwner = bodiesChanged;
    bodiesChanged = false;
    for (size_t i = 0; i < colliders.size(); ++i)
        SyncCollider(*colliders[i], lookForOwner);
    // A body's attached parts follow it once it is finished; no other body's finishing moves it.
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]->live) {
            FinishBody(*bodies[i]);
            PlaceAttached(*bodies[i]);
        }
    // Cleared only once SyncBody has seen it for each body.
    gravityChanged = false;
}

// PhysicsWorld --------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : _impl(std::make_unique<Impl>(world)) {}

PhysicsWorld::~PhysicsWorld() = default;

Vector3 PhysicsWorld::Gravity() const {
    return _impl->gravity;
}

void PhysicsWorld::SetGravity(const Vector3& gravity) {
    if (!Finite(gravity)) {
        _impl->world.log().Error("Physics gravity must be finite; keeping the previous value");
        return;
    }
    // The next Sync applies the new value, which also wakes sleeping non-kinematic bodies.
    _impl->gravity = gravity;
    _impl->gravityChanged = true;
}

const PhysicsWorld::StepStats& PhysicsWorld::LastStep() const {
    return _impl->stats;
}

size_t PhysicsWorld::TrackedBodyCount() const {
    return _impl->bodies.size();
}

size_t PhysicsWorld::TrackedColliderCount() const {
    return _impl->colliders.size();
}

size_t PhysicsWorld::SimulatedObjectCount() const {
    return size_t(_impl->dynamics.getNumCollisionObjects());
}

bool PhysicsWorld::IsSleeping(const RigidBody& body) const {
    const PhysicsBody* entry = body._entry;
    return entry && entry->inWorld && !entry->kinematic &&
           entry->body->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::Track(RigidBody& body) {
    _impl->Track(body);
    _impl->bodiesChanged = true;
}

void PhysicsWorld::Track(Collider& collider) {
    _impl->Track(collider);
}

void PhysicsWorld::PhysicsStep(World& world) {
    _impl->Step(world.time().FixedDeltaTime());
}

void PhysicsWorld::ObjectDestroyed(World& world, Object& object) {
    if (auto* collider = dynamic_cast<Collider*>(&object)) {
        if (!collider->_entry) return;
        // Its partners hear of it while it still exists; then its record goes.
        _impl->reports.ColliderDestroyed(collider->_entry->id, world.log());
        // Checked again because the partners' handlers may already have caused the record to be
        // dropped.
        if (collider->_entry) _impl->Drop(*collider->_entry);
    } else if (auto* body = dynamic_cast<RigidBody*>(&object)) {
        if (body->_entry) _impl->Drop(*body->_entry);
    }
}

}  // namespace engine
