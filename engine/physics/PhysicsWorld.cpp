#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/mesh/Mesh.h"
#include "engine/physics/BulletShape.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactReports.h"
#include "engine/physics/RigidBody.h"

namespace engine {

namespace detail {

/// The transforms from one transform up to (not including) a stop, with the change counts they
/// had: while it matches, nothing on the way has moved, been re-parented or rescaled.
class ChainStamp {
public:
    bool Matches(const Transform& from, const Transform* stop) const {
        if (!_valid) return false;
        size_t i = 0;
        for (const Transform* t = &from; t != stop; t = t->Parent(), ++i) {
            if (!t) return false;  // the stop is no longer above
            if (i == _links.size() || _links[i].transform != t ||
                _links[i].changes != t->ChangeCount())
                return false;
        }
        return i == _links.size();
    }
    void Take(const Transform& from, const Transform* stop) {
        _links.clear();
        for (const Transform* t = &from; t && t != stop; t = t->Parent())
            _links.push_back({t, t->ChangeCount()});
        _valid = true;
    }

private:
    struct Link {
        const Transform* transform;  // compared only, never followed
        uint64_t changes;
    };
    std::vector<Link> _links;
    bool _valid = false;
};

/// Where a running collider's shape lives in the simulation.
enum class Placement : uint8_t {
    None,      // nowhere (not running yet, or nothing to build)
    Member,    // a part of its body's shape (solid convex shapes on a body)
    Attached,  // its own object moved with its body (triggers and meshes on a body)
    Static,    // its own fixed object (no body)
};

struct PhysicsBody;

struct PhysicsCollider {
    Collider* component;
    uint64_t id;
    size_t slot;
    Placement placement = Placement::None;
    PhysicsBody* owner = nullptr;
    std::unique_ptr<BulletShape> shape;
    ColliderGeometry geometry;  // as last read (the shape may be older when that was refused)
    uint64_t meshChanges = 0;   // the mesh's change count when the shape copied it
    Vector3 scale{1.0f};
    Vector3 center{0.0f};
    bool trigger = false;
    std::unique_ptr<btCollisionObject> object;        // Attached and Static
    btTransform offset = btTransform::getIdentity();  // in the owner object's frame; Static: world
    ChainStamp stamp;  // up to the owner's transform; Static: up to the root
    bool refresh = true;
    std::string rejected;  // the last error logged for it, so that it is logged once
    ContactReports::Receivers receivers;
};

struct BodySettings {
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool kinematic = false;
    bool freeze[6] = {};  // position x y z, rotation x y z

    bool operator==(const BodySettings&) const = default;
};

struct PhysicsBody {
    RigidBody* component;
    uint64_t id;
    size_t slot;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    bool live = false;     // running and simulated
    bool inWorld = false;  // in Bullet's world (out of it while it is rebuilt)
    bool kinematic = false;
    bool placed = false;  // has had a pose since it was last built
    BodySettings applied;
    std::vector<PhysicsCollider*> members;  // in the order of the compound's children
    std::vector<PhysicsCollider*> attached;
    bool rebuild = true;
    bool teleport = true;
    btTransform com = btTransform::getIdentity();  // the simulated frame in the object's frame
    btTransform written;                           // the frame last written to the transform
    ChainStamp stamp;
    std::string rejected;
};

}  // namespace detail

using detail::BodySettings;
using detail::PhysicsBody;
using detail::PhysicsCollider;
using detail::Placement;

namespace {

// Bullet's user index tells which record an object's user pointer holds.
constexpr int USER_BODY = 1;
constexpr int USER_COLLIDER = 2;

constexpr int GROUP_DYNAMIC = btBroadphaseProxy::DefaultFilter;
constexpr int GROUP_STATIC = btBroadphaseProxy::StaticFilter;
constexpr int GROUP_KINEMATIC = btBroadphaseProxy::KinematicFilter;
constexpr int MASK_ALL = btBroadphaseProxy::AllFilter;

constexpr float FRICTION = 0.6f;
// The solver leaves resting contacts this deep instead of at distance 0, where rounding would
// flip them between touching and not from one step to the next.
constexpr float CONTACT_SLOP = 0.005f;
// Bullet's defaults (0.8 units/s, 1 rad/s) would put slowly rolling bodies to sleep.
constexpr float SLEEP_LINEAR = 0.1f;
constexpr float SLEEP_ANGULAR = 0.1f;

btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

bool Near(const Vector3& a, const Vector3& b) {
    return glm::all(
        glm::lessThanEqual(glm::abs(a - b), Vector3(1e-5f) * glm::max(Vector3(1.0f), glm::abs(a))));
}

bool Near(const btTransform& a, const btTransform& b) {
    return Near(FromBt(a.getOrigin()), FromBt(b.getOrigin())) &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-6f;
}

bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

std::string Describe(const Component& component) {
    return component.Type().name + " on \"" + component.sceneObject().Name() + "\"";
}

PhysicsBody* OwnerOf(const btCollisionObject* object) {
    if (object->getUserIndex() == USER_BODY)
        return static_cast<PhysicsBody*>(object->getUserPointer());
    if (object->getUserIndex() == USER_COLLIDER)
        return static_cast<PhysicsCollider*>(object->getUserPointer())->owner;
    return nullptr;
}

/// Pairs pass when their groups and masks agree, except two parts of the same body.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        PhysicsBody* ownerA = OwnerOf(static_cast<const btCollisionObject*>(a->m_clientObject));
        PhysicsBody* ownerB = OwnerOf(static_cast<const btCollisionObject*>(b->m_clientObject));
        return !ownerA || ownerA != ownerB;
    }
};

/// Wakes the bodies whose bounds meet a box: a body resting on something that moves or goes
/// away must not stay asleep in mid-air.
struct WakeInBox final : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* body = btRigidBody::upcast(static_cast<btCollisionObject*>(proxy->m_clientObject));
        if (body && !body->isStaticOrKinematicObject()) body->activate(true);
        return true;
    }
};

double Seconds(std::chrono::steady_clock::time_point from,
               std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace

class PhysicsWorld::Impl {
public:
    explicit Impl(World& world);
    ~Impl();

    void Track(RigidBody& component);
    void Track(Collider& component);
    void Drop(PhysicsBody& body);
    void Drop(PhysicsCollider& collider);

    void Step(float h);

    World& world;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    PairFilter filter;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
    btEmptyShape emptyShape;

    std::vector<std::unique_ptr<PhysicsBody>> bodies;
    std::vector<std::unique_ptr<PhysicsCollider>> colliders;
    uint64_t nextId = 1;
    bool bodiesChanged = false;  // a body started or stopped: colliders look for theirs again
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool gravityChanged = false;
    ContactReports reports;
    StepStats stats;

private:
    void Sync();
    void SyncBody(PhysicsBody& body);
    void SyncCollider(PhysicsCollider& collider, bool lookForOwner);
    void FinishBody(PhysicsBody& body);
    void WriteBack();
    void CollectContacts();

    BodySettings ReadSettings(PhysicsBody& body);
    void ApplyTuning(PhysicsBody& body);
    void Rebuild(PhysicsBody& body);
    void Teleport(PhysicsBody& body);
    void PlaceAttached(PhysicsBody& body);
    void TakeOut(PhysicsBody& body);
    void ClearShape(PhysicsBody& body);
    void Unplace(PhysicsBody& body);

    PhysicsBody* ResolveOwner(const Collider& collider);
    void Attach(PhysicsCollider& collider, Placement placement, PhysicsBody* owner);
    void Detach(PhysicsCollider& collider);
    void MoveStatic(PhysicsCollider& collider);
    void RefreshPairs(btCollisionObject& object);
    void Reject(std::string& last, const std::string& message);

    void Remove(btCollisionObject& object);
    void WakeAround(const btCollisionObject& object);
    static const Transform* StopOf(const PhysicsCollider& collider);
    static btTransform OffsetInBody(const Transform& transform, const Vector3& center,
                                    const PhysicsBody& owner);
    static PhysicsCollider* ColliderAt(const btCollisionObject& object, int index);
    static bool IsReported(const PhysicsCollider& a, const PhysicsCollider& b,
                           ContactReports::Kind& kind);
};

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
    for (auto& body : bodies)
        if (body->inWorld) dynamics.removeRigidBody(body->body.get());
}

// Tracking ------------------------------------------------------------------------------

void PhysicsWorld::Impl::Track(RigidBody& component) {
    if (component._entry) return;
    auto entry = std::make_unique<PhysicsBody>();
    entry->component = &component;
    entry->id = nextId++;
    entry->slot = bodies.size();
    entry->compound = std::make_unique<btCompoundShape>();
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &emptyShape);
    info.m_friction = FRICTION;
    info.m_linearSleepingThreshold = SLEEP_LINEAR;
    info.m_angularSleepingThreshold = SLEEP_ANGULAR;
    entry->body = std::make_unique<btRigidBody>(info);
    entry->body->setUserPointer(entry.get());
    entry->body->setUserIndex(USER_BODY);
    entry->body->setFlags(entry->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    component._entry = entry.get();
    bodies.push_back(std::move(entry));
}

void PhysicsWorld::Impl::Track(Collider& component) {
    if (component._entry) return;
    auto entry = std::make_unique<PhysicsCollider>();
    entry->component = &component;
    entry->id = nextId++;
    entry->slot = colliders.size();
    component._entry = entry.get();
    colliders.push_back(std::move(entry));
}

template <class T>
static void EraseSlot(std::vector<std::unique_ptr<T>>& list, T& entry) {
    size_t slot = entry.slot;
    if (slot != list.size() - 1) {
        list[slot] = std::move(list.back());
        list[slot]->slot = slot;
    }
    list.pop_back();
}

void PhysicsWorld::Impl::Drop(PhysicsBody& body) {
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
    auto t0 = std::chrono::steady_clock::now();
    Sync();
    auto t1 = std::chrono::steady_clock::now();
    dynamics.stepSimulation(h, 1, h);
    WriteBack();
    auto t2 = std::chrono::steady_clock::now();
    CollectContacts();
    auto t3 = std::chrono::steady_clock::now();
    reports.Dispatch(world.log());
    auto t4 = std::chrono::steady_clock::now();

    stats.bodies = 0;
    for (auto& body : bodies)
        stats.bodies += body->live;
    stats.colliders = 0;
    for (auto& collider : colliders)
        stats.colliders += collider->placement != Placement::None;
    stats.touchingPairs = reports.TouchingPairCount();
    stats.reports = reports.ReportCount();
    stats.syncSeconds = Seconds(t0, t1);
    stats.simulateSeconds = Seconds(t1, t2);
    stats.contactSeconds = Seconds(t2, t3);
    stats.dispatchSeconds = Seconds(t3, t4);
}

void PhysicsWorld::Impl::Sync() {
    // Records are walked by index and only this pass changes them (no game code runs here).
    for (size_t i = 0; i < bodies.size(); ++i)
        SyncBody(*bodies[i]);
    bool lookForOwner = bodiesChanged;
    bodiesChanged = false;
    for (size_t i = 0; i < colliders.size(); ++i)
        SyncCollider(*colliders[i], lookForOwner);
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]->live) FinishBody(*bodies[i]);
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i]->live) PlaceAttached(*bodies[i]);
    gravityChanged = false;
}

void PhysicsWorld::Impl::SyncBody(PhysicsBody& body) {
    RigidBody& component = *body.component;
    if (!component.IsRunning()) {
        if (body.live) Unplace(body);
        return;
    }
    if (!body.live) {
        body.live = true;
        body.rebuild = true;
        bodiesChanged = true;
    }
    BodySettings settings = ReadSettings(body);
    if (settings != body.applied || gravityChanged) {
        bool reshape =
            settings.kinematic != body.applied.kinematic || settings.mass != body.applied.mass;
        body.applied = settings;
        if (reshape)
            body.rebuild = true;
        else if (!body.rebuild)
            ApplyTuning(body);
    }
    const Transform& transform = component.transform();
    if (!body.stamp.Matches(transform, nullptr)) {
        body.teleport = true;
        // Offsets below the body do not change with it, but the scale of its object may have.
        for (PhysicsCollider* member : body.members)
            member->refresh = true;
        for (PhysicsCollider* part : body.attached)
            part->refresh = true;
    }
}

BodySettings PhysicsWorld::Impl::ReadSettings(PhysicsBody& body) {
    const RigidBody& c = *body.component;
    BodySettings s = body.applied;
    s.useGravity = c.useGravity;
    s.kinematic = c.isKinematic;
    bool freeze[6] = {c.freezePositionX, c.freezePositionY, c.freezePositionZ,
                      c.freezeRotationX, c.freezeRotationY, c.freezeRotationZ};
    std::copy(std::begin(freeze), std::end(freeze), s.freeze);

    std::string problems;
    auto note = [&](const std::string& problem) {
        problems += (problems.empty() ? "" : "; ") + problem;
    };
    if (std::isfinite(c.mass) && c.mass > 0.0f)
        s.mass = c.mass;
    else if (!c.isKinematic)
        note("mass must be positive, got " + std::to_string(c.mass) + ", keeping " +
             std::to_string(s.mass));
    auto damping = [&](float value, float& into, const char* name) {
        if (std::isfinite(value) && value >= 0.0f && value <= 1.0f)
            into = value;
        else
            note(std::string(name) + " must be within 0..1, got " + std::to_string(value) +
                 ", keeping " + std::to_string(into));
    };
    damping(c.drag, s.drag, "drag");
    damping(c.angularDrag, s.angularDrag, "angularDrag");
    if (!problems.empty())
        Reject(body.rejected, Describe(c) + ": " + problems);
    else
        body.rejected.clear();
    return s;
}

void PhysicsWorld::Impl::Reject(std::string& last, const std::string& message) {
    if (message == last) return;
    last = message;
    world.log().Error(message);
}

void PhysicsWorld::Impl::ApplyTuning(PhysicsBody& entry) {
    btRigidBody& body = *entry.body;
    const BodySettings& s = entry.applied;
    body.setDamping(s.drag, s.angularDrag);
    body.setLinearFactor(btVector3(!s.freeze[0], !s.freeze[1], !s.freeze[2]));
    body.setAngularFactor(btVector3(!s.freeze[3], !s.freeze[4], !s.freeze[5]));
    bool pulled = s.useGravity && !entry.kinematic;
    body.setGravity(pulled ? ToBt(gravity) : btVector3(0, 0, 0));
    if (!entry.kinematic) body.activate(true);
}

void PhysicsWorld::Impl::SyncCollider(PhysicsCollider& c, bool lookForOwner) {
    Collider& component = *c.component;
    if (!component.IsRunning()) {
        if (c.placement != Placement::None) Detach(c);
        c.refresh = true;
        return;
    }
    const Transform& transform = component.transform();
    ColliderGeometry geometry = component.Geometry();
    bool trigger = component.isTrigger;
    Vector3 center = component.center;
    bool moved = c.refresh || !c.stamp.Matches(transform, StopOf(c));
    if (!moved && !lookForOwner && geometry == c.geometry && trigger == c.trigger &&
        center == c.center)
        return;

    if (!Finite(center)) {
        Reject(c.rejected,
               Describe(component) + ": center must be finite; it keeps its previous one");
        center = c.center;
    }
    PhysicsBody* owner = ResolveOwner(component);
    Vector3 scale = transform.LossyScale();

    // The shape: kept, refitted in place, or replaced by a new one.
    std::unique_ptr<detail::BulletShape> replacement;
    bool removeShape = false, refitted = false;
    bool rescaled = !Near(scale, c.scale);
    if (!c.shape || geometry != c.geometry || rescaled) {
        const Mesh* mesh = geometry.shape == ColliderShape::Mesh
                               ? dynamic_cast<const Mesh*>(detail::ResolveHandle(geometry.mesh))
                               : nullptr;
        bool meshShape = c.shape && c.shape->IsMesh() && geometry.shape == ColliderShape::Mesh;
        if (meshShape && geometry == c.geometry) {
            c.shape->Rescale(scale);  // not assigned again: the copy it has is kept
            refitted = true;
        } else if (meshShape && mesh && geometry.mesh == c.geometry.mesh &&
                   mesh->Version() == c.meshChanges && !rescaled) {
            // The same mesh assigned again, unchanged: nothing to do.
        } else if (meshShape && mesh && c.shape->Refit(*mesh, scale)) {
            refitted = true;
            c.meshChanges = mesh->Version();
        } else {
            std::string error;
            replacement = detail::BulletShape::Build(geometry, scale, mesh, error);
            if (!error.empty()) {
                Reject(c.rejected, Describe(component) + ": " + error +
                                       (c.shape ? "; it keeps its previous shape"
                                                : "; it collides with nothing"));
            } else {
                c.rejected.clear();
                if (!replacement)
                    removeShape = true;
                else if (mesh)
                    c.meshChanges = mesh->Version();
            }
        }
    }
    c.geometry = geometry;
    c.scale = scale;
    c.center = center;

    if (replacement || removeShape) {
        if (c.placement != Placement::None) Detach(c);
        c.shape = std::move(replacement);
    }
    if (!c.shape) {
        if (c.placement != Placement::None) Detach(c);
        c.trigger = trigger;
        c.refresh = false;
        c.stamp.Take(transform, nullptr);
        return;
    }

    Placement placement = !owner                           ? Placement::Static
                          : (trigger || c.shape->IsMesh()) ? Placement::Attached
                                                           : Placement::Member;
    btTransform offset;
    if (owner) {
        offset = OffsetInBody(transform, center, *owner);
    } else {
        offset.setOrigin(ToBt(transform.TransformPoint(center)));
        offset.setRotation(ToBt(transform.Rotation()));
    }
    if (placement != c.placement || owner != c.owner || trigger != c.trigger) {
        if (c.placement != Placement::None) Detach(c);
        c.trigger = trigger;
        c.offset = offset;
        Attach(c, placement, owner);
    } else if (!Near(offset, c.offset)) {
        c.offset = offset;
        if (placement == Placement::Member) {
            TakeOut(*owner);
            owner->rebuild = true;
        } else if (placement == Placement::Static) {
            MoveStatic(c);
        }
    }
    if (refitted && c.object) RefreshPairs(*c.object);
    c.refresh = false;
    c.stamp.Take(transform, StopOf(c));
}

const Transform* PhysicsWorld::Impl::StopOf(const PhysicsCollider& collider) {
    return collider.owner ? &collider.owner->component->transform() : nullptr;
}

PhysicsBody* PhysicsWorld::Impl::ResolveOwner(const Collider& collider) {
    for (const Transform* t = &collider.transform(); t; t = t->Parent())
        for (const auto& component : t->sceneObject().Components())
            if (auto* body = dynamic_cast<RigidBody*>(component.get()); body && body->IsRunning()) {
                // A body that started running without being seen yet joins at the next step.
                if (!body->_entry || !body->_entry->live) {
                    Track(*body);
                    bodiesChanged = true;
                    continue;
                }
                return body->_entry;
            }
    return nullptr;
}

btTransform PhysicsWorld::Impl::OffsetInBody(const Transform& transform, const Vector3& center,
                                             const PhysicsBody& owner) {
    // Composed from the local placements below the body, so it is exact whatever the body's
    // world pose; the body object's own scale comes last (the simulated frame has none).
    const Transform& bodyTransform = owner.component->transform();
    Vector3 p = center;
    Quaternion q = IdentityRotation();
    for (const Transform* link = &transform; link != &bodyTransform; link = link->Parent()) {
        p = link->LocalPosition() + link->LocalRotation() * (link->LocalScale() * p);
        q = link->LocalRotation() * q;
    }
    p *= bodyTransform.LossyScale();
    return btTransform(ToBt(glm::normalize(q)), ToBt(p));
}

void PhysicsWorld::Impl::Attach(PhysicsCollider& c, Placement placement, PhysicsBody* owner) {
    c.placement = placement;
    c.owner = placement == Placement::Static ? nullptr : owner;
    if (placement == Placement::Member) {
        owner->members.push_back(&c);
        TakeOut(*owner);
        owner->rebuild = true;
        return;
    }
    c.object = std::make_unique<btCollisionObject>();
    btCollisionObject& object = *c.object;
    object.setCollisionShape(&c.shape->Shape());
    object.setUserPointer(&c);
    object.setUserIndex(USER_COLLIDER);
    object.setFriction(FRICTION);
    int response = c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (placement == Placement::Attached) {
        // Moved by hand with its body every step, so always awake.
        object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | response);
        object.setWorldTransform(owner->body->getWorldTransform() * owner->com.inverse() *
                                 c.offset);
        dynamics.addCollisionObject(&object, GROUP_KINEMATIC, MASK_ALL);
        object.forceActivationState(DISABLE_DEACTIVATION);
        owner->attached.push_back(&c);
    } else {
        object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | response);
        object.setWorldTransform(c.offset);
        dynamics.addCollisionObject(&object, GROUP_STATIC, MASK_ALL ^ GROUP_STATIC);
        // Asleep like Bullet's own static bodies, so sleeping bodies resting on it stay asleep.
        object.forceActivationState(ISLAND_SLEEPING);
        WakeAround(object);
    }
}

void PhysicsWorld::Impl::Detach(PhysicsCollider& c) {
    switch (c.placement) {
        case Placement::None:
            break;
        case Placement::Member: {
            PhysicsBody& owner = *c.owner;
            TakeOut(owner);
            ClearShape(owner);  // the compound must not keep this shape
            std::erase(owner.members, &c);
            owner.rebuild = true;
            break;
        }
        case Placement::Attached:
            Remove(*c.object);
            c.object.reset();
            std::erase(c.owner->attached, &c);
            break;
        case Placement::Static:
            Remove(*c.object);
            c.object.reset();
            break;
    }
    c.placement = Placement::None;
    c.owner = nullptr;
    c.refresh = true;
}

void PhysicsWorld::Impl::MoveStatic(PhysicsCollider& c) {
    btCollisionObject& object = *c.object;
    WakeAround(object);
    object.setWorldTransform(c.offset);
    dynamics.updateSingleAabb(&object);
    WakeAround(object);
}

void PhysicsWorld::Impl::RefreshPairs(btCollisionObject& object) {
    // A refitted mesh: contact caches of its pairs are stale.
    broadphase.getOverlappingPairCache()->cleanProxyFromPairs(object.getBroadphaseHandle(),
                                                              &dispatcher);
    dynamics.updateSingleAabb(&object);
    WakeAround(object);
}

void PhysicsWorld::Impl::Remove(btCollisionObject& object) {
    WakeAround(object);
    dynamics.removeCollisionObject(&object);
}

void PhysicsWorld::Impl::WakeAround(const btCollisionObject& object) {
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy) return;
    WakeInBox wake;
    broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, wake);
}

// Bodies --------------------------------------------------------------------------------

void PhysicsWorld::Impl::TakeOut(PhysicsBody& body) {
    if (!body.inWorld) return;
    Remove(*body.body);
    body.inWorld = false;
}

void PhysicsWorld::Impl::ClearShape(PhysicsBody& body) {
    body.body->setCollisionShape(&emptyShape);
    while (body.compound->getNumChildShapes() > 0)
        body.compound->removeChildShapeByIndex(body.compound->getNumChildShapes() - 1);
}

void PhysicsWorld::Impl::Unplace(PhysicsBody& body) {
    TakeOut(body);
    ClearShape(body);
    for (PhysicsCollider* member : body.members) {
        member->placement = Placement::None;
        member->owner = nullptr;
        member->refresh = true;
    }
    body.members.clear();
    for (PhysicsCollider* part : body.attached) {
        Remove(*part->object);
        part->object.reset();
        part->placement = Placement::None;
        part->owner = nullptr;
        part->refresh = true;
    }
    body.attached.clear();
    body.live = false;
    bodiesChanged = true;
}

void PhysicsWorld::Impl::Rebuild(PhysicsBody& entry) {
    TakeOut(entry);
    ClearShape(entry);
    btRigidBody& body = *entry.body;

    btCollisionShape* shape = &emptyShape;
    entry.com = btTransform::getIdentity();
    if (entry.members.size() == 1) {
        // One shape: the simulated frame is the shape's own, no compound needed.
        entry.com = entry.members[0]->offset;
        shape = &entry.members[0]->shape->Shape();
    } else if (entry.members.size() > 1) {
        // Several: the centre of mass is their centroid weighted by volume.
        btVector3 centre(0, 0, 0);
        float total = 0.0f;
        for (PhysicsCollider* member : entry.members)
            total += member->shape->Volume();
        for (PhysicsCollider* member : entry.members) {
            float weight =
                total > 0.0f ? member->shape->Volume() / total : 1.0f / float(entry.members.size());
            centre += member->offset.getOrigin() * weight;
        }
        entry.com.setOrigin(centre);
        btTransform toCentre = entry.com.inverse();
        for (PhysicsCollider* member : entry.members)
            entry.compound->addChildShape(toCentre * member->offset, &member->shape->Shape());
        shape = entry.compound.get();
    }
    body.setCollisionShape(shape);

    entry.kinematic = entry.applied.kinematic;
    int flags = body.getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    body.setCollisionFlags(flags);
    if (entry.kinematic) {
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        float mass = entry.applied.mass;
        btVector3 inertia(mass / 6.0f, mass / 6.0f,
                          mass / 6.0f);  // a unit cube's, for a body without shapes
        if (shape != &emptyShape) shape->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
    }
    body.updateInertiaTensor();
    ApplyTuning(entry);

    // Kinematic bodies need their own group: without one Bullet files them with the static
    // objects, and kinematic-static pairs would never meet. A body without solid shapes meets
    // nothing itself (its triggers do).
    int group = entry.members.empty() ? 0 : entry.kinematic ? GROUP_KINEMATIC : GROUP_DYNAMIC;
    int mask = entry.members.empty() ? 0 : MASK_ALL;
    dynamics.addRigidBody(&body, group, mask);
    entry.inWorld = true;
    if (entry.kinematic) {
        body.forceActivationState(
            DISABLE_DEACTIVATION);  // a sleeping kinematic body reports nothing
    } else {
        body.forceActivationState(ACTIVE_TAG);
        body.setDeactivationTime(0.0f);
    }
    entry.placed = false;
    entry.component->_velocityPending = true;  // the rebuilt body takes the component's velocities
}

void PhysicsWorld::Impl::FinishBody(PhysicsBody& entry) {
    if (entry.rebuild) {
        Rebuild(entry);
        entry.rebuild = false;
        entry.teleport = true;
    }
    if (entry.teleport) {
        Teleport(entry);
        entry.teleport = false;
    }
    RigidBody& component = *entry.component;
    btRigidBody& body = *entry.body;
    if (component._velocityPending && !entry.kinematic) {
        const bool* f = entry.applied.freeze;
        Vector3 v = component._velocity, w = component._angularVelocity;
        if (!Finite(v) || !Finite(w)) {
            Reject(entry.rejected,
                   Describe(component) + ": velocities must be finite; keeping the simulated ones");
        } else {
            body.setLinearVelocity(btVector3(f[0] ? 0 : v.x, f[1] ? 0 : v.y, f[2] ? 0 : v.z));
            body.setAngularVelocity(btVector3(f[3] ? 0 : w.x, f[4] ? 0 : w.y, f[5] ? 0 : w.z));
            body.activate(true);
        }
    }
    component._velocityPending = false;  // velocities given to a kinematic body are ignored
    if (component._wakeRequested) {
        if (!entry.kinematic) body.activate(true);
        component._wakeRequested = false;
    }
}

void PhysicsWorld::Impl::Teleport(PhysicsBody& entry) {
    const Transform& transform = entry.component->transform();
    btTransform objectPose(ToBt(transform.Rotation()), ToBt(transform.Position()));
    btTransform frame = objectPose * entry.com;
    btRigidBody& body = *entry.body;
    body.setWorldTransform(frame);
    // A kinematic body keeps its previous pose as the interpolation pose, from which Bullet
    // works out the velocity it pushes with; a first pose must not look like a jump.
    if (!entry.kinematic || !entry.placed) body.setInterpolationWorldTransform(frame);
    if (!entry.kinematic) body.activate(true);
    entry.placed = true;
    entry.written = frame;
    entry.stamp.Take(transform, nullptr);
}

void PhysicsWorld::Impl::PlaceAttached(PhysicsBody& entry) {
    if (entry.attached.empty()) return;
    btTransform frame = entry.body->getWorldTransform() * entry.com.inverse();
    for (PhysicsCollider* part : entry.attached)
        part->object->setWorldTransform(frame * part->offset);
}

void PhysicsWorld::Impl::WriteBack() {
    for (auto& entry : bodies) {
        if (!entry->live || !entry->inWorld || entry->kinematic) continue;
        btRigidBody& body = *entry->body;
        if (!body.isActive()) continue;
        RigidBody& component = *entry->component;
        component._velocity = FromBt(body.getLinearVelocity());
        component._angularVelocity = FromBt(body.getAngularVelocity());
        const btTransform& frame = body.getWorldTransform();
        if (frame == entry->written) continue;
        btTransform objectPose = frame * entry->com.inverse();
        Transform& transform = component.transform();
        const bool* f = entry->applied.freeze;
        // Fully frozen rotation is left as the transform has it, free of rounding drift.
        if (f[3] && f[4] && f[5])
            transform.SetPosition(FromBt(objectPose.getOrigin()));
        else
            transform.SetPositionAndRotation(FromBt(objectPose.getOrigin()),
                                             FromBt(objectPose.getRotation()));
        entry->written = frame;
        entry->stamp.Take(transform, nullptr);
    }
}

// Contacts ------------------------------------------------------------------------------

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
        return ContactReports::Party{c.id, c.component, c.owner ? c.owner->component : nullptr,
                                     &c.receivers};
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
        if (collider->_entry) _impl->Drop(*collider->_entry);
    } else if (auto* body = dynamic_cast<RigidBody*>(&object)) {
        if (body->_entry) _impl->Drop(*body->_entry);
    }
}

}  // namespace engine
