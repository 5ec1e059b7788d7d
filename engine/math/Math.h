// Vectors, quaternions and matrices (glm) with the axis conventions of the runtime:
// +X right, +Y up, +Z forward; Euler angles in degrees, applied Z first, then X, then Y
// (rotation = Ry * Rx * Rz). Everything that turns angles into rotations goes through here.
#pragma once

#include <cmath>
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
/// A rotation left unnormalised, with its norm: for callers that fold the normalisation into
/// their own arithmetic instead of waiting for a division.
struct ScaledRotation {
    Quaternion unscaled;
    float norm;  // |unscaled|: the unit rotation is unscaled / norm
};

/// LookRotationWorldUp before its division by the norm.
inline ScaledRotation LookRotationWorldUpScaled(const Vector3& forward) {
    float horizontalSquared = forward.x * forward.x + forward.z * forward.z;
    float length = std::sqrt(horizontalSquared + forward.y * forward.y);
    float horizontal = std::sqrt(horizontalSquared);
    // LookRotation's own thresholds: no direction, and a forward too close to up to take
    // the right axis from (there the general form picks another up).
    if (length < 1e-12f) return {IdentityRotation(), 1.0f};
    if (horizontal < 1e-6f * length) return {LookRotation(forward, axis::UP), 1.0f};
    // Yaw about Y then pitch about X: q = (cy cx, cy sx, sy cx, -sy sx). Each half angle comes
    // from its full angle's unnormalised (cos, sin) as (|v| + cos, sin), or as (sin, |v| - cos)
    // when cos < 0, which is the same direction up to sign with no cancellation.
    bool front = forward.z >= 0.0f;
    float yawCos = front ? horizontal + forward.z : forward.x;
    float yawSin = front ? forward.x : horizontal - forward.z;
    // Pitch is within +-90 degrees: no cancellation. Halved (exactly) so that the norm below
    // needs no factor after its square root.
    float pitchCos = 0.5f * (length + horizontal);
    float pitchSin = -0.5f * forward.y;
    // yawCos^2 + yawSin^2 = 2h(h + |z|) and pitchCos^2 + pitchSin^2 = L(L + h) / 2: the norm
    // is sqrt(h L (h + |z|)(L + h)), one square root and no sums of squares. The product is
    // of degree four in the lengths and leaves the float range for very short or very long
    // forwards; there the two factors are rooted apart.
    float yawHalf = horizontal * (horizontal + std::abs(forward.z));
    float pitchHalf = length * (length + horizontal);
    float both = yawHalf * pitchHalf;
    float norm = both >= 1e-36f && both <= 1e36f ? std::sqrt(both)
                                                 : std::sqrt(yawHalf) * std::sqrt(pitchHalf);
    return {Quaternion(yawCos * pitchCos, yawCos * pitchSin, yawSin * pitchCos, -yawSin * pitchSin),
            norm};
}

/// LookRotation(forward, axis::UP), the same within float rounding, built from the yaw and
/// pitch half angles instead of a matrix: fewer square roots and no data-dependent branches
/// for the common case. Forward (anti)parallel to up goes through LookRotation.
inline Quaternion LookRotationWorldUp(const Vector3& forward) {
    ScaledRotation look = LookRotationWorldUpScaled(forward);
    return look.unscaled * (1.0f / look.norm);
}

/// Linear interpolation along the shorter way, normalised.
inline Quaternion Nlerp(const Quaternion& from, Quaternion to, float t) {
    if (glm::dot(from, to) < 0.0f) to = -to;
    Quaternion mixed(from.w + (to.w - from.w) * t, from.x + (to.x - from.x) * t,
                     from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t);
    float length = glm::length(mixed);
    return length < 1e-12f ? IdentityRotation() : mixed / length;
}

/// Translation * rotation * scale.
Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale);
/// The scale part of `matrix` as seen in the frame of `rotation` (exact without shear).
Vector3 LossyScale(const Matrix4& matrix, const Quaternion& rotation);

bool Approximately(float a, float b, float epsilon = 1e-5f);
bool Approximately(const Vector3& a, const Vector3& b, float epsilon = 1e-5f);
/// True when both rotate every vector the same way (q and -q are the same rotation).
bool SameRotation(const Quaternion& a, const Quaternion& b, float epsilon = 1e-5f);

}  // namespace engine
