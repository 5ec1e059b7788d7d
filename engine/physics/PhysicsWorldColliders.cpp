// Colliders: their shapes kept, refitted or rebuilt, and where each lives in the simulation
// (a part of its body, its own object moved with a body, or a fixed object).

#include <algorithm>

#include "engine/mesh/Mesh.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

// Runs for a collider with the values it has now and stops early when they equal the ones last
// taken. lookForOwner skips that shortcut, because a body that starts or stops can change the
// owner without any transform moving.
void PhysicsWorld::Impl::SyncCollider(PhysicsCollider& c, bool lookForOwner) {
    Collider& component = *c.component;
    if (!component.IsRunning()) {
        if (c.placement != Placement::None) Detach(c);
        // Left set while stopped, so the first sync after the collider runs again takes the full
        // path even if nothing has moved since.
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
    Resync(c, transform, geometry, trigger, center);
}

// The rest of a collider's sync, once it has changed: apart, so that the check most colliders
// pass in most steps stays small.
void PhysicsWorld::Impl::Resync(PhysicsCollider& c, const Transform& transform,
                                const ColliderGeometry& geometry, bool trigger, Vector3 center) {
    Collider& component = *c.component;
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
    // Near allows 1e-5 times the larger of 1 and the new scale, so at scale 2 a change up to
    // 0.00002 does not rebuild the shape.
    bool rescaled = !Near(scale, c.scale);
    if (!c.shape || geometry != c.geometry || rescaled) {
        const Mesh* mesh = geometry.shape == ColliderShape::Mesh
                               ? dynamic_cast<const Mesh*>(detail::ResolveHandle(geometry.mesh))
                               : nullptr;
        bool meshShape = c.shape && c.shape->IsMesh() && geometry.shape == ColliderShape::Mesh;
        // With equal geometry and a shape present, only the scale can have brought us here.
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
            // Three outcomes: an error keeps the old shape, if there is one; null without an error
            // means there is nothing to build, so the old shape goes; otherwise the new one
            // replaces it.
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
    // Stored even when the build was refused, so the check in SyncCollider does not bring the same
    // bad values back here every step.
    c.geometry = geometry;
    c.scale = scale;
    c.center = center;

    // Detach must come before the assignment, which destroys the old shape while a collision
    // object or the body's compound may still point to it. It also resets the placement to None,
    // so the new shape is attached below.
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
    // The trigger flag is tested on its own because a static collider keeps its placement when it
    // changes, yet the object's response flags are set only in Attach. Trigger and offset are
    // stored first since Attach reads them.
    if (placement != c.placement || owner != c.owner || trigger != c.trigger) {
        if (c.placement != Placement::None) Detach(c);
        c.trigger = trigger;
        c.offset = offset;
        Attach(c, placement, owner);
    } else if (!Near(offset, c.offset)) {
        // Enough for an attached collider, whose object is placed from this offset with its body
        // every step. A member's offset is part of the body's shape, so the body has to be
        // rebuilt.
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
    // Taken last, because StopOf depends on the owner that Attach or Detach has just set.
    c.stamp.Take(transform, StopOf(c));
}

const Transform* PhysicsWorld::Impl::StopOf(const PhysicsCollider& collider) {
    return collider.owner ? &collider.owner->component->transform() : nullptr;
}

// The nearest running body wins, starting at the collider's own object: with bodies on both parent
// and grandparent, the parent's is taken.
PhysicsBody* PhysicsWorld::Impl::ResolveOwner(const Collider& collider) {
    for (const Transform* t = &collider.transform(); t; t = t->Parent())
        for (const auto& component : t->sceneObject().Components())
            if (auto* body = dynamic_cast<RigidBody*>(component.get()); body && body->IsRunning()) {
                // A body that started running without being seen yet joins at the next step.
                if (!body->_entry || !body->_entry->live) {
                    Track(*body);
                    bodiesChanged = true;
                    // The search goes on upward, so until then the collider may belong to a body
                    // higher up, or to none.
                    continue;
                }
                return body->_entry;
            }
    return nullptr;
}

// The owner's transform must be the collider's own or one of its ancestors, or the walk would run
// past the root.
btTransform PhysicsWorld::Impl::OffsetInBody(const Transform& transform, const Vector3& center,
                                             const PhysicsBody& owner) {
    // Composed from the local placements below the body, so it is exact whatever the body's
    // world pose; the body object's own scale comes last (the simulated frame has none).
    const Transform& bodyTransform = owner.component->transform();
    Vector3 p = center;
    Quaternion q = IdentityRotation();
    for (const Transform* link = &transform; link != &bodyTransform; link = link->Parent()) {
        // Scale, then rotate, then move: center (1,0,0) with scale 2, a quarter turn about z and
        // position (0,3,0) becomes (2,0,0), (0,2,0), then (0,5,0).
        p = link->LocalPosition() + link->LocalRotation() * (link->LocalScale() * p);
        q = link->LocalRotation() * q;
    }
    p *= bodyTransform.LossyScale();
    return btTransform(ToBt(glm::normalize(q)), ToBt(p));
}

// Expects a collider that is detached, with its shape, trigger and offset already set; owner may
// be null only for Static.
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
    // Pointer and index are set before the object joins the world, because PairFilter reads them
    // through OwnerOf to refuse pairs within one body.
    object.setUserPointer(&c);
    object.setUserIndex(USER_COLLIDER);
    object.setFriction(FRICTION);
    int response = c.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (placement == Placement::Attached) {
        // Moved by hand with its body every step, so always awake.
        object.setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | response);
        // The body's frame is the object's frame times com, so the inverse leads back to the
        // object. Without rotation, a body at (0,6,0) with com (0,1,0) and offset (1,0,0) puts the
        // collider at (1,5,0).
        object.setWorldTransform(owner->body->getWorldTransform() * owner->com.inverse() *
                                 c.offset);
        dynamics.addCollisionObject(&object, GROUP_KINEMATIC, MASK_ALL);
        object.forceActivationState(DISABLE_DEACTIVATION);
        owner->attached.push_back(&c);
    } else {
        object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | response);
        object.setWorldTransform(c.offset);
        // Taking the static bit out of the mask keeps fixed objects from pairing with each other.
        dynamics.addCollisionObject(&object, GROUP_STATIC, MASK_ALL ^ GROUP_STATIC);
        // Asleep like Bullet's own static bodies, so sleeping bodies resting on it stay asleep.
        object.forceActivationState(ISLAND_SLEEPING);
        WakeAround(object);
    }
}

// Undoes Attach but leaves c.shape alive for the caller to keep or replace. Owner and refresh are
// reset for each placement, so the next sync places the collider anew.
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
            // Bullet's world holds a plain pointer, so the object leaves it before being
            // destroyed.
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

// Wakes twice, since WakeAround reads the stored bounds: first the bodies at the old place, which
// may lose their support, then, once the bounds are updated, those at the new one.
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
    // Must precede the removal, which destroys the proxy whose bounds are read.
    WakeAround(object);
    dynamics.removeCollisionObject(&object);
}

// Works on bounds rather than exact shapes, so a near neighbour that does not touch may wake too.
// An object outside the world has no proxy and wakes nothing.
void PhysicsWorld::Impl::WakeAround(const btCollisionObject& object) {
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    if (!proxy) return;
    WakeInBox wake;
    broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, wake);
}

}  // namespace engine
