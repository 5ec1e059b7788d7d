// The placement of a scene object: parent, ordered children, local position / rotation /
// scale, and the world placement derived from them. Every scene object has exactly one, as
// its first component. World values are computed from the chain of parents on demand.
#pragma once

#include <vector>

#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {

class Transform final : public Component {
public:
    Transform* Parent() const { return _parent; }
    const std::vector<Transform*>& Children() const { return _children; }
    size_t ChildCount() const { return _children.size(); }
    Transform* Child(size_t index) const { return _children.at(index); }
    Transform& Root();
    /// True when `ancestor` is this transform or one of its parents.
    bool IsChildOf(const Transform& ancestor) const;

    /// Re-parents (none makes a root object of its scene). With keepWorld the world
    /// placement stays as it was; otherwise the local values do. A parent in another scene
    /// brings this object (and its children) into that scene. Refused (with no change) when
    /// `parent` is this transform or one of its descendants, and (with a warning) while this
    /// object or the new parent is being destroyed.
    bool SetParent(Transform* parent, bool keepWorld = true);

    const Vector3& LocalPosition() const { return _localPosition; }
    const Quaternion& LocalRotation() const { return _localRotation; }
    const Vector3& LocalScale() const { return _localScale; }
    // Inline: walks that place many objects a frame (the cable) keep their state in registers.
    void SetLocalPosition(const Vector3& position) {
        _localPosition = position;
        Touch();
    }
    void SetLocalRotation(const Quaternion& rotation) {
        _localRotation = glm::normalize(rotation);
        Touch();
    }
    void SetLocalScale(const Vector3& scale) {
        _localScale = scale;
        Touch();
    }
    Vector3 LocalEulerAngles() const { return RotationToEuler(_localRotation); }
    void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(EulerToRotation(degrees)); }

    Vector3 Position() const;
    Quaternion Rotation() const;
    void SetPosition(const Vector3& position);
    void SetRotation(const Quaternion& rotation);
    Vector3 EulerAngles() const { return RotationToEuler(Rotation()); }
    void SetEulerAngles(const Vector3& degrees) { SetRotation(EulerToRotation(degrees)); }
    void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);
    /// The world scale, exact for scales along the object's own axes (no shear).
    Vector3 LossyScale() const;

    Matrix4 LocalToWorldMatrix() const;
    Matrix4 WorldToLocalMatrix() const;
    Matrix4 LocalMatrix() const { return TRS(_localPosition, _localRotation, _localScale); }

    Vector3 Right() const { return Rotation() * axis::RIGHT; }
    Vector3 Up() const { return Rotation() * axis::UP; }
    Vector3 Forward() const { return Rotation() * axis::FORWARD; }

    Vector3 TransformPoint(const Vector3& point) const;
    Vector3 InverseTransformPoint(const Vector3& point) const;

    void Translate(const Vector3& delta) { SetPosition(Position() + delta); }
    void Rotate(const Vector3& eulerDegrees);  // about the local axes

    /// Grows on every change of this transform's local values or parent; systems that mirror
    /// transforms (physics) compare it with what they saw last.
    uint64_t ChangeCount() const { return _changes; }

    static void Describe(TypeBuilder<Transform>& type);

private:
    friend class SceneObject;
    friend class World;

    void Touch() { ++_changes; }

    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vector3 _localPosition{0.0f};
    Quaternion _localRotation = IdentityRotation();
    Vector3 _localScale{1.0f};
    uint64_t _changes = 0;
};

}  // namespace engine
