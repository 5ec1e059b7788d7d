// Bodies: their settings read and applied, their shapes built, their poses and velocities
// taken from the components before the simulation and written back after it.

#include <algorithm>

#include "engine/physics/PhysicsWorldImpl.h"

namespace engine {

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
    // The same fields as last step, which were sound: the same settings, read no further.
    // (Fields with a problem are read in full each time, so that the message names the object
    // as it is now.)
    const BodyFields fields = FieldsOf(component);
    if (body.readClean && fields == body.read) {
        body.rejected.clear();
        if (gravityChanged && !body.rebuild) ApplyTuning(body);
    } else {
        BodySettings settings = ReadSettings(body, fields);
        if (settings != body.applied || gravityChanged) {
            bool reshape =
                settings.kinematic != body.applied.kinematic || settings.mass != body.applied.mass;
            body.applied = settings;
            if (reshape)
                body.rebuild = true;
            else if (!body.rebuild)
                ApplyTuning(body);
        }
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

BodyFields PhysicsWorld::Impl::FieldsOf(const RigidBody& c) {
    return {BitCast<uint32_t>(c.mass),
            BitCast<uint32_t>(c.drag),
            BitCast<uint32_t>(c.angularDrag),
            {c.useGravity, c.isKinematic, c.freezePositionX, c.freezePositionY, c.freezePositionZ,
             c.freezeRotationX, c.freezeRotationY, c.freezeRotationZ}};
}

BodySettings PhysicsWorld::Impl::ReadSettings(PhysicsBody& body, const BodyFields& fields) {
    const RigidBody& c = *body.component;
    body.read = fields;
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
    body.readClean = problems.empty();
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
    SweepFastMotion(entry, *shape);

    // Kinematic bodies need their own group: without one Bullet files them with the static
    // objects, and kinematic-static pairs would never meet. A body without solid shapes meets
    // nothing itself (its triggers do).
    int group = entry.members.empty() ? 0 : entry.kinematic ? GROUP_KINEMATIC : GROUP_DYNAMIC;
    int mask = entry.members.empty() ? 0 : MASK_ALL;
    // Posed before it joins, so the broadphase files it where it is: a body that joined at
    // the origin and was moved after would first pair with everything else made in the step.
    body.setWorldTransform(FrameFromTransform(entry));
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

void PhysicsWorld::Impl::SweepFastMotion(PhysicsBody& entry, const btCollisionShape& shape) {
    // A step that moves a body further than half its thinnest side is swept (a sphere a
    // little smaller than that side, along the motion) and stops where it would first touch
    // something solid, so a fast push cannot carry it through a thin wall between two steps.
    // Slower steps are left to the ordinary contacts; kinematic bodies are moved by their
    // transforms, and a body without solid shapes touches nothing.
    btRigidBody& body = *entry.body;
    if (entry.kinematic || entry.members.empty()) {
        body.setCcdMotionThreshold(0.0f);
        return;
    }
    btVector3 low, high;
    shape.getAabb(btTransform::getIdentity(), low, high);
    btVector3 extent = high - low;
    float thinnest = std::min({extent.x(), extent.y(), extent.z()});
    body.setCcdMotionThreshold(thinnest * 0.5f);
    body.setCcdSweptSphereRadius(thinnest * 0.4f);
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

btTransform PhysicsWorld::Impl::FrameFromTransform(const PhysicsBody& entry) {
    const Transform& transform = entry.component->transform();
    return btTransform(ToBt(transform.Rotation()), ToBt(transform.Position())) * entry.com;
}

void PhysicsWorld::Impl::Teleport(PhysicsBody& entry) {
    const Transform& transform = entry.component->transform();
    const btTransform frame = FrameFromTransform(entry);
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

}  // namespace engine
