/*
 * Converts between Euler angles, quaternions and matrices, and compares the results within a
 * tolerance. EulerToRotation and RotationToEuler share one axis order, so a change to either needs
 * the matching change in the other.
 */
#include "engine/math/Math.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace engine {

Quaternion EulerToRotation(const Vector3& degrees) {
    Vector3 r = glm::radians(degrees);
    Quaternion qx = glm::angleAxis(r.x, axis::RIGHT);
    Quaternion qy = glm::angleAxis(r.y, axis::UP);
    Quaternion qz = glm::angleAxis(r.z, axis::FORWARD);
    // The rightmost factor acts first on a vector: Z, then X, then Y.
    return qy * qx * qz;
}

static float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    // fmod keeps the sign, so -90 becomes 270. A tiny negative such as -1e-8 rounds to exactly 360
    // when added, which the next line turns into 0.
    if (wrapped < 0.0f) wrapped += 360.0f;
    if (wrapped >= 360.0f) wrapped -= 360.0f;
    return wrapped;
}

Vector3 RotationToEuler(const Quaternion& rotation) {
    // For R = Ry * Rx * Rz: m12 = -sin x, m02 / m22 = tan y, m10 / m11 = tan z (row, column).
    glm::mat3 m = glm::mat3_cast(glm::normalize(rotation));
    auto at = [&](int row, int column) { return m[column][row]; };
    // Rounding can push the value just past 1, where asin gives NaN.
    float sinX = glm::clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y, z;
    if (std::abs(sinX) < 0.99999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {
        // Gimbal lock: Y and Z turn about the same axis; put it all in Y.
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0.0f;
    }
    Vector3 degrees = glm::degrees(Vector3(x, y, z));
    return {WrapDegrees(degrees.x), WrapDegrees(degrees.y), WrapDegrees(degrees.z)};
}

// The axis may have any length except nearly zero, which has no direction and gives no rotation.
Quaternion AngleAxis(float degrees, const Vector3& axisVector) {
    float length = glm::length(axisVector);
    if (length < 1e-12f) return IdentityRotation();
    return glm::angleAxis(glm::radians(degrees), axisVector / length);
}

Quaternion LookRotation(const Vector3& forward, const Vector3& up) {
    float length = glm::length(forward);
    if (length < 1e-12f) return IdentityRotation();
    Vector3 f = forward / length;
    Vector3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Up is parallel to forward: any perpendicular will do, prefer the world axes.
        r = glm::cross(std::abs(f.y) < 0.9f ? axis::UP : axis::FORWARD, f);
    }
    // The cross product shrinks as `up` nears `forward`, so it needs scaling to unit length. The
    // next cross product, of two perpendicular unit vectors, does not.
    r = glm::normalize(r);
    Vector3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

// Scaling the rotation's columns applies scale first, then rotation, then the move.
Matrix4 TRS(const Vector3& position, const Quaternion& rotation, const Vector3& scale) {
    Matrix4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = Vector4(position, 1.0f);
    return m;
}

// Undoing the rotation leaves the scale on the diagonal, with its signs. Any shear sits off the
// diagonal and is ignored.
Vector3 LossyScale(const Matrix4& matrix, const Quaternion& rotation) {
    glm::mat3 unrotated = glm::mat3_cast(glm::inverse(rotation)) * glm::mat3(matrix);
    return {unrotated[0][0], unrotated[1][1], unrotated[2][2]};
}

bool Approximately(float a, float b, float epsilon) {
    return std::abs(a - b) <= epsilon;
}

bool Approximately(const Vector3& a, const Vector3& b, float epsilon) {
    return Approximately(a.x, b.x, epsilon) && Approximately(a.y, b.y, epsilon) &&
           Approximately(a.z, b.z, epsilon);
}

bool SameRotation(const Quaternion& a, const Quaternion& b, float epsilon) {
    // q and -q are the same rotation, hence the inner abs. Rotations 90 degrees apart give a dot
    // of cos 45 = 0.707, which is 0.293 away from 1.
    return std::abs(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))) - 1.0f) <= epsilon;
}

}  // namespace engine
