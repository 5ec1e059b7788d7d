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

TEST(Math, LookRotationWorldUpTurnsTheAxesAsTheGeneralForm) {
    struct Case {
        const char* name;
        Vector3 forward;
    };
    const Case cases[] = {
        {"along +Z", {0, 0, 1}},
        {"along -Z: yaw 180", {0, 0, -1}},
        {"just left of -Z", {-1e-4f, 0, -1}},
        {"just right of -Z", {1e-4f, 0, -1}},
        {"along +X", {1, 0, 0}},
        {"along -X", {-1, 0, 0}},
        {"diagonal up", {1, 1, 1}},
        {"back, down and left", {-2, -3, -0.5f}},
        {"steep but still tilted", {2e-6f, 1, 0}},
        {"near-vertical down, behind", {0, -1, -3e-6f}},
        {"inside the vertical threshold", {1e-7f, 1, 0}},
        {"straight up", {0, 1, 0}},
        {"straight down, long", {0, -5, 0}},
        {"long", {1e6f, 2e6f, -3e6f}},
        {"short", {1e-8f, -2e-8f, 1e-8f}},
        // The norm's product is of degree four in the lengths: out of float range here.
        {"very long", {3e10f, -1e10f, 2e10f}},
        {"very short", {2e-12f, 1e-12f, -3e-12f}},
        {"zero", {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Quaternion fast = LookRotationWorldUp(c.forward);
        Quaternion general = LookRotation(c.forward, axis::UP);
        EXPECT_NEAR(glm::length(fast), 1.0f, 1e-6f) << c.name;
        // q and -q are the same rotation, so the axes are compared, not the components.
        for (const Vector3& a : {axis::RIGHT, axis::UP, axis::FORWARD})
            EXPECT_TRUE(Approximately(fast * a, general * a, 2e-6f))
                << c.name << ": axis (" << a.x << ", " << a.y << ", " << a.z << ")";
    }
}

TEST(Math, NlerpTakesTheShorterWay) {
    Quaternion a = EulerToRotation({0, 10, 0});
    Quaternion b = -EulerToRotation({0, 50, 0});  // same rotation, opposite sign
    ExpectNear(RotationToEuler(Nlerp(a, b, 0.5f)), {0, 30, 0}, 1e-2f);
    EXPECT_NEAR(glm::length(Nlerp(a, b, 0.3f)), 1.0f, 1e-6f);
}

}  // namespace
