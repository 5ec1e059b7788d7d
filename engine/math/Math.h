// Vectors, quaternions and matrices (glm) with the axis conventions of the runtime:
// +X right, +Y up, +Z forward; Euler angles in degrees, applied Z first, then X, then Y
// (rotation = Ry * Rx * Rz). Everything that turns angles into rotations goes through here.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;
using Color = glm::vec4;

namespace axis {
inline constexpr Vector3 RIGHT{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 UP{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 FORWARD{0.0f, 0.0f, 1.0f};
}  // namespace axis

inline Quaternion IdentityRotation() {
    return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
}

/// Rotation from Euler angles in degrees: about Z, then X, then Y.
Quaternion EulerToRotation(const Vector3& degrees);
/// Euler angles in degrees (each in [0, 360)) that EulerToRotation turns back into `rotation`.
Vector3 RotationToEuler(const Quaternion& rotation);
/// Rotation of `degrees` about `axis` (normalised here).
Quaternion AngleAxis(float degrees, const Vector3& axis);
/// The rotation whose +Z is `forward` and whose +Y is as close to `up` as possible.
/// A zero forward gives identity; an `up` parallel to `forward` picks another up.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = axis::UP);
/// Linear interpolation along the shorter way, normalised.
Quaternion Nlerp(const Quaternion& from, Quaternion to, float t);

/// Translation * rotation * scale.
Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
/// The scale part of `matrix` as seen in the frame of `rotation` (exact without shear).
Vector3 LossyScale(const Matrix4& matrix, const Quaternion& rotation);

bool Approximately(float a, float b, float epsilon = 1e-5f);
bool Approximately(const Vector3& a, const Vector3& b, float epsilon = 1e-5f);
/// True when both rotate every vector the same way (q and -q are the same rotation).
bool SameRotation(const Quaternion& a, const Quaternion& b, float epsilon = 1e-5f);

}  // namespace engine
