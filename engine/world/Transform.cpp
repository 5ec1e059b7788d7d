/*
 * Stores position, rotation and scale relative to the parent and works out world values on demand
 * by walking up the parent chain. World setters convert into the parent's space, store the local
 * result and then call Touch(). Changing parent also brings the object into the parent's scene and
 * updates its activity.
 */
#include "engine/world/Transform.h"

#include <algorithm>

#include "engine/core/TypeInfo.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

namespace engine {

void Transform::Describe(TypeBuilder<Transform>& type) {
    type.Base<Component>()
        .Field<&Transform::_localPosition>("position")
        .Field<&Transform::_localRotation>("rotation")
        .Field<&Transform::_localScale>("scale");
}

Transform& Transform::Root() {
    Transform* t = this;
    while (t->_parent)
        t = t->_parent;
    return *t;
}

// A transform counts as its own child here, which SetParent relies on to refuse an object as its
// own parent.
bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == &ancestor) return true;
    return false;
}

bool Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == _parent) return true;
    // A parent from this transform's own subtree would close a loop, and the walks up to the root
    // would never end.
    if (parent && parent->IsChildOf(*this)) return false;
    // Destruction frees the hierarchy it collected at its start: nothing joins or leaves it.
    if (sceneObject()._destroying || (parent && parent->sceneObject()._destroying)) {
        sceneObject().world().log().Warning(
            "\"" + sceneObject().Name() + "\" cannot change parent: " +
            (sceneObject()._destroying ? "it is" : "the parent is") + " being destroyed");
        return false;
    }

    // Read before relinking: these values are derived through the old parent and could not be
    // recovered afterwards.
    Vector3 worldPosition = Position();
    Quaternion worldRotation = Rotation();
    Vector3 worldScale = LossyScale();

    if (_parent) {
        auto& siblings = _parent->_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    _parent = parent;
    SceneObject& object = sceneObject();
    if (parent) {
        parent->_children.push_back(this);
        Scene& parentScene = parent->sceneObject().scene();
        // Only joining a parent can change the scene; an object that becomes a root stays in the
        // scene it is in.
        if (&parentScene != &object.scene()) object.world().MoveToScene(object, parentScene);
    }

    if (keepWorld) {
        if (parent) {
            Quaternion parentRotation = parent->Rotation();
            Vector3 parentScale = parent->LossyScale();
            // With an unrotated parent at x = 10 and scale 2, a world x of 14 becomes local (14 -
            // 10) / 2 = 2, and a world scale of 1 becomes 0.5.
            _localPosition = parent->InverseTransformPoint(worldPosition);
            _localRotation = glm::normalize(glm::inverse(parentRotation) * worldRotation);
            // On an axis where the parent's scale is zero no local scale can give the old size
            // back, so the world value is kept as it is.
            auto safeDivide = [](float a, float b) { return b == 0.0f ? a : a / b; };
            _localScale = {safeDivide(worldScale.x, parentScale.x),
                           safeDivide(worldScale.y, parentScale.y),
                           safeDivide(worldScale.z, parentScale.z)};
        } else {
            _localPosition = worldPosition;
            _localRotation = worldRotation;
            _localScale = worldScale;
        }
    }
    Touch();
    // Activity follows the new parent.
    bool parentActive = !parent || parent->sceneObject().ActiveInHierarchy();
    // Comes last, so that the links and local values are already final when the activity change is
    // applied.
    std::vector<SceneObject*> changed;
    object.world().RefreshActiveInHierarchy(object, parentActive, changed);
    object.world().ApplyActivityChange(changed);
    return true;
}

Matrix4 Transform::LocalToWorldMatrix() const {
    Matrix4 m = LocalMatrix();
    // Each ancestor multiplies from the left, so a point goes through the nearest transform first
    // and the root last.
    for (const Transform* t = _parent; t; t = t->_parent)
        m = t->LocalMatrix() * m;
    return m;
}

Matrix4 Transform::WorldToLocalMatrix() const {
    return glm::inverse(LocalToWorldMatrix());
}

Vector3 Transform::Position() const {
    if (!_parent) return _localPosition;
    return _parent->TransformPoint(_localPosition);
}

Quaternion Transform::Rotation() const {
    Quaternion q = _localRotation;
    for (const Transform* t = _parent; t; t = t->_parent)
        q = t->_localRotation * q;
    return q;
}

void Transform::SetPosition(const Vector3& position) {
    _localPosition =
        _parent ? _parent->InverseTransformPoint(position) : position;  // into the parent's space
    Touch();
}

void Transform::SetRotation(const Quaternion& rotation) {
    Quaternion local = _parent ? glm::inverse(_parent->Rotation()) * rotation : rotation;
    // Normalized so that rounding in the product, or an input that is not quite unit length, does
    // not build up in the stored rotation.
    _localRotation = glm::normalize(local);
    Touch();
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
    SetPosition(position);
    SetRotation(rotation);
}

Vector3 Transform::LossyScale() const {
    if (!_parent) return _localScale;
    // The qualifier picks the free function; unqualified, the name would find this member.
    return engine::LossyScale(LocalToWorldMatrix(), Rotation());
}

// Each level's scale, rotation and translation applied (or undone) in turn: exact like the
// matrices, without building and inverting a 4x4 per call.
Vector3 Transform::TransformPoint(const Vector3& point) const {
    Vector3 p = point;
    // Scale, then rotation, then translation: with scale 2, no rotation and position x = 5, a
    // point at x = 1 gives 2 * 1 + 5 = 7.
    for (const Transform* t = this; t; t = t->_parent)
        p = t->_localRotation * (t->_localScale * p) + t->_localPosition;
    return p;
}

Vector3 Transform::InverseTransformPoint(const Vector3& point) const {
    // The recursion undoes the root first and this transform last, each in reverse order: (7 - 5)
    // / 2 = 1 takes the point back.
    Vector3 p = _parent ? _parent->InverseTransformPoint(point) : point;
    p = glm::inverse(_localRotation) * (p - _localPosition);
    // A zero scale flattens its axis and loses the coordinate, so 0 is returned instead of
    // dividing by zero.
    auto undo = [](float value, float scale) { return scale == 0.0f ? 0.0f : value / scale; };
    return {undo(p.x, _localScale.x), undo(p.y, _localScale.y), undo(p.z, _localScale.z)};
}

void Transform::Rotate(const Vector3& eulerDegrees) {
    // Multiplying on the right turns about the transform's own axes, not the parent's.
    SetLocalRotation(_localRotation * EulerToRotation(eulerDegrees));
}

}  // namespace engine
