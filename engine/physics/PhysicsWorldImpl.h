// The physics world's own records and the parts of it shared by its sources, which are split
// by phase of the step: PhysicsWorld.cpp (tracking, the step, the public face),
// PhysicsWorldBodies.cpp (body settings, shapes and poses), PhysicsWorldColliders.cpp (collider
// shapes and where they live) and PhysicsWorldContacts.cpp (the walk over Bullet's manifolds).
// Only those sources include it.
#pragma once

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/BitCast.h"
#include "engine/physics/BulletShape.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ContactReports.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/world/World.h"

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

/// A body component's setting fields exactly as they were read (floats by their bits, so a
/// NaN equals itself): while they match, reading them again would give the same settings.
struct BodyFields {
    uint32_t mass = 0, drag = 0, angularDrag = 0;
    bool flags[8] = {};  // useGravity, kinematic, freeze x6

    // Bytewise: no padding, and the flags are plain bools.
    bool operator==(const BodyFields& other) const {
        return std::memcmp(this, &other, sizeof(BodyFields)) == 0;
    }
};
static_assert(sizeof(BodyFields) == 3 * sizeof(uint32_t) + 8);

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
    BodyFields read;                        // as last read into `applied`
    bool readClean = false;                 // and they had no problem to report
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

namespace detail::physics {

// Bullet's user index tells which record an object's user pointer holds.
inline constexpr int USER_BODY = 1;
inline constexpr int USER_COLLIDER = 2;

inline constexpr int GROUP_DYNAMIC = btBroadphaseProxy::DefaultFilter;
inline constexpr int GROUP_STATIC = btBroadphaseProxy::StaticFilter;
inline constexpr int GROUP_KINEMATIC = btBroadphaseProxy::KinematicFilter;
inline constexpr int MASK_ALL = btBroadphaseProxy::AllFilter;

inline constexpr float FRICTION = 0.6f;
// The solver leaves resting contacts this deep instead of at distance 0, where rounding would
// flip them between touching and not from one step to the next.
inline constexpr float CONTACT_SLOP = 0.005f;
// Bullet's defaults (0.8 units/s, 1 rad/s) would put slowly rolling bodies to sleep.
inline constexpr float SLEEP_LINEAR = 0.1f;
inline constexpr float SLEEP_ANGULAR = 0.1f;

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

inline bool Near(const Vector3& a, const Vector3& b) {
    return glm::all(
        glm::lessThanEqual(glm::abs(a - b), Vector3(1e-5f) * glm::max(Vector3(1.0f), glm::abs(a))));
}

inline bool Near(const btTransform& a, const btTransform& b) {
    return Near(FromBt(a.getOrigin()), FromBt(b.getOrigin())) &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-6f;
}

inline bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

inline std::string Describe(const Component& component) {
    return component.Type().name + " on \"" + component.sceneObject().Name() + "\"";
}

inline PhysicsBody* OwnerOf(const btCollisionObject* object) {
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

/// Bullet's world, except that sleeping bodies are not integrated ahead. Bullet damps and
/// predicts every dynamic body each step, asleep or not; a sleeping body has no velocity
/// (Bullet zeroes it every step it sleeps), so for it that work only rewrote its predicted pose
/// with its own, which nothing reads until it wakes and is predicted again.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || body->getActivationState() == ISLAND_SLEEPING)
                continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

inline double Seconds(std::chrono::steady_clock::time_point from,
                      std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

}  // namespace detail::physics

// Only the physics world's own sources include this header: its names are brought in once here.
using detail::BodyFields;
using detail::BodySettings;
using detail::PhysicsBody;
using detail::PhysicsCollider;
using detail::Placement;
using namespace detail::physics;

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
    DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &configuration};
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
    void Resync(PhysicsCollider& collider, const Transform& transform,
                const ColliderGeometry& geometry, bool trigger, Vector3 center);
    void FinishBody(PhysicsBody& body);
    void WriteBack();
    void CollectContacts();

    static BodyFields FieldsOf(const RigidBody& component);
    BodySettings ReadSettings(PhysicsBody& body, const BodyFields& fields);
    void ApplyTuning(PhysicsBody& body);
    void Rebuild(PhysicsBody& body);
    void SweepFastMotion(PhysicsBody& body, const btCollisionShape& shape);
    void Teleport(PhysicsBody& body);
    /// The simulated frame that puts `body` where its transform is.
    static btTransform FrameFromTransform(const PhysicsBody& body);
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

}  // namespace engine
