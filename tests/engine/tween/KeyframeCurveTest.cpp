#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/tween/KeyframeCurve.h"

using namespace engine;

namespace {

TEST(KeyframeCurve, HermiteSegmentsBetweenKeys) {
    struct Case {
        const char* what;
        std::vector<Keyframe> keys;
        float time;
        float expected;
    };
    const Case cases[] = {
        // Flat tangents: smoothstep 3s^2 - 2s^3.
        {"flat", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.25f, 0.15625f},
        {"flat", {{0, 0, 0, 0}, {1, 1, 0, 0}}, 0.5f, 0.5f},
        // Tangents of the chord make a straight line.
        {"line", {{0, 0, 1, 1}, {1, 1, 1, 1}}, 0.3f, 0.3f},
        // Tangents are per unit of time, so a 2 s segment scales them: a hill of height 0.5.
        {"hill", {{0, 0, 0, 1}, {2, 0, -1, 0}}, 1.0f, 0.5f},
        // The out tangent of a key shapes only the segment after it, the in tangent the one
        // before: key 1 leaves flat but arrives along slope 2.
        {"three keys, first", {{0, 0, 0, 0}, {1, 1, 2, 0}, {3, 0, 0, 0}}, 0.5f, 0.25f},
        {"three keys, second", {{0, 0, 0, 0}, {1, 1, 2, 0}, {3, 0, 0, 0}}, 2.0f, 0.5f},
        {"on a key", {{0, 0, 0, 0}, {1, 1, 2, 0}, {3, 0, 0, 0}}, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(KeyframeCurve(c.keys).Evaluate(c.time), c.expected, 1e-6f)
            << c.what << " at " << c.time;
}

TEST(KeyframeCurve, ClampedOutsideItsKeys) {
    KeyframeCurve curve({{0.2f, 3, 5, 5}, {0.8f, -1, 5, 5}});
    EXPECT_EQ(curve.Evaluate(0.0f), 3.0f);
    EXPECT_EQ(curve.Evaluate(-100.0f), 3.0f);
    EXPECT_EQ(curve.Evaluate(1.0f), -1.0f);
    EXPECT_EQ(curve.Evaluate(std::numeric_limits<float>::quiet_NaN()), 3.0f);
    EXPECT_EQ(KeyframeCurve().Evaluate(0.5f), 0.0f);
    EXPECT_EQ(KeyframeCurve({{0.5f, 7, 1, 1}}).Evaluate(0.0f), 7.0f);
    EXPECT_EQ(KeyframeCurve({{0.5f, 7, 1, 1}}).Evaluate(0.9f), 7.0f);
}

TEST(KeyframeCurve, KeysAreSortedByTime) {
    KeyframeCurve curve({{1, 1, 0, 0}, {0, 0, 0, 0}});
    EXPECT_EQ(curve.Keys().front().time, 0.0f);
    EXPECT_NEAR(curve.Evaluate(0.25f), 0.15625f, 1e-6f);
    EXPECT_FLOAT_EQ(KeyframeCurve::Linear().Evaluate(0.3f), 0.3f);
}

TEST(KeyframeCurve, CheckNamesTheFirstBadKey) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(KeyframeCurve::Check({{0, 0, 0, 0}, {1, 1, 0, 0}}), "");
    EXPECT_EQ(KeyframeCurve::Check({{0, 0, 0, 0}, {1, nan, 0, 0}}),
              "keys[1].value is not a finite number");
    EXPECT_EQ(KeyframeCurve::Check({{inf, 0, 0, 0}}), "keys[0].time is not a finite number");
    EXPECT_EQ(KeyframeCurve::Check({{0, 0, 0, 0}, {1, 0, nan, inf}}),
              "keys[1].inTangent is not a finite number");
    EXPECT_EQ(KeyframeCurve::Check({{0, 0, 0, -inf}}), "keys[0].outTangent is not a finite number");
}

}  // namespace
