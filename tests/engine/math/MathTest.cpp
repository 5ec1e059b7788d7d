#include <gtest/gtest.h>

#include "engine/math/Math.h"
#include "support/MathExpect.h"

using namespace engine;

namespace {

using testing_support::ExpectNear;

TEST(Math, EulerAnglesTurnAxesTheRuntimeWay) {
    struct Case {
        Vector3 euler;
        Vector3 input;
        Vector3 expected;
    };
    const Case cases[] = {
        {{0, 90, 0}, axis::FORWARD, axis::RIGHT},  // yaw right turns forward to +X
        {{90, 0, 0}, axis::FORWARD, -axis::UP},    // pitch down turns forward to -Y
        {{0, 0, 90}, axis::RIGHT, axis::UP},       // roll turns right to +Y
        // Z first, then X, then Y: roll then yaw.
        {{0, 90, 90}, axis::RIGHT, axis::UP},
        {{90, 90, 0}, axis::FORWARD, -axis::UP},
        {{0, 90, 90}, axis::UP, axis::FORWARD},  // roll takes up to -X, yaw takes -X to +Z
    };
    for (const Case& c : cases)
        ExpectNear(EulerToRotation(c.euler) * c.input, c.expected);
}

TEST(Math, EulerRoundTrip) {
    const Vector3 angles[] = {{10, 20, 30}, {0, 270, 0}, {350, 45, 120}, {80, 10, 200}};
    for (const Vector3& a : angles) {
        Quaternion q = EulerToRotation(a);
        EXPECT_TRUE(SameRotation(EulerToRotation(RotationToEuler(q)), q));
        ExpectNear(RotationToEuler(q), a, 1e-2f);
    }
    // Gimbal lock keeps the rotation even though the angles differ.
    Quaternion locked = EulerToRotation({90, 30, 40});
    EXPECT_TRUE(SameRotation(EulerToRotation(RotationToEuler(locked)), locked, 1e-4f));
}

TEST(Math, LookRotation) {
    Quaternion q = LookRotation({1, 0, 0}, axis::UP);
    ExpectNear(q * axis::FORWARD, {1, 0, 0});
    ExpectNear(q * axis::UP, axis::UP);
    Quaternion tilted = LookRotation({0, 0, 1}, {1, 1, 0});
    ExpectNear(tilted * axis::UP, glm::normalize(Vector3(1, 1, 0)));
    EXPECT_TRUE(SameRotation(LookRotation({0, 0, 0}), IdentityRotation()));
    ExpectNear(LookRotation({0, 1, 0}, axis::UP) * axis::FORWARD,
               {0, 1, 0});  // up parallel to forward
}

TEST(Math, NlerpTakesTheShorterWay) {
    Quaternion a = EulerToRotation({0, 10, 0});
    Quaternion b = -EulerToRotation({0, 50, 0});  // same rotation, opposite sign
    ExpectNear(RotationToEuler(Nlerp(a, b, 0.5f)), {0, 30, 0}, 1e-2f);
    EXPECT_NEAR(glm::length(Nlerp(a, b, 0.3f)), 1.0f, 1e-6f);
}

}  // namespace
