/*
 * Tests the easing functions that turn a fraction of time into a fraction of progress, first each
 * by name and then through Easing, which holds either a named ease or a keyframe curve. Shared end
 * values are checked over one list of eases, single values against hand-worked numbers, and the
 * elastic and bounce shapes by scanning a thousand steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/Ease.h"
#include "engine/tween/Easing.h"

using namespace engine;

namespace {

// Written out by hand: an ease added to the enum is covered by the end-value and name tests only
// once it is listed here.
constexpr Ease ALL[] = {Ease::Linear,   Ease::InSine,     Ease::OutSine,   Ease::InOutSine,
                        Ease::InQuad,   Ease::OutQuad,    Ease::InOutQuad, Ease::InCubic,
                        Ease::OutCubic, Ease::InOutCubic, Ease::InElastic, Ease::OutElastic,
                        Ease::InBounce, Ease::OutBounce,  Ease::InBack,    Ease::OutBack};

TEST(Ease, EveryEasingStartsAtZeroAndEndsAtOne) {
    for (Ease ease : ALL) {
        EXPECT_NEAR(EvaluateEase(ease, 0.0f), 0.0f, 1e-6f) << EaseName(ease);
        EXPECT_NEAR(EvaluateEase(ease, 1.0f), 1.0f, 1e-6f) << EaseName(ease);
        // Outside 0..1 the fraction is clamped, so nothing extrapolates.
        EXPECT_EQ(EvaluateEase(ease, -0.5f), EvaluateEase(ease, 0.0f)) << EaseName(ease);
        EXPECT_EQ(EvaluateEase(ease, 1.5f), EvaluateEase(ease, 1.0f)) << EaseName(ease);
    }
}

TEST(Ease, KnownValues) {
    struct Case {
        Ease ease;
        float t;
        float expected;
    };
    // Worked by hand from the textbook formulas (elastic: amplitude 1, period 0.3; back:
    // overshoot 1.70158; bounce: the four-parabola 7.5625 / 2.75 shape).
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.25f, 0.5f - 0.5f * std::sqrt(0.5f)},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InOutCubic, 0.75f, 0.9375f},
        {Ease::InElastic, 0.5f, -1.0f / 64.0f},
        {Ease::OutElastic, 0.5f, 1.0f + 1.0f / 64.0f},
        {Ease::OutElastic, 0.075f, 1.0f},  // a zero of the sine: on the end value
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},   // the first landing touches 1
        {Ease::OutBounce, 1.5f / 2.75f, 0.75f},  // the top of the first bounce
        {Ease::InBounce, 0.5f, 0.234375f},
        {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},
    };
    // OutElastic at 0.5 is 1 plus the decay 2^-5 times a sine of 0.5, so 1 + 1/64. Each In form
    // mirrors its Out form as 1 - Out(1 - t): InBounce at 0.5 is 1 - 0.765625 = 0.234375.
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateEase(c.ease, c.t), c.expected, 2e-5f)
            << EaseName(c.ease) << " at " << c.t;
}

TEST(Ease, OutElasticOvershootsThenSettles) {
    float highest = 0.0f;
    for (int i = 0; i <= 1000; ++i)
        highest = std::max(highest, EvaluateEase(Ease::OutElastic, i / 1000.0f));
    EXPECT_GT(highest, 1.3f);  // the first swing passes the end by over a third
    // From 0.9 on the decay is at most 2^-9, about 0.00195, which is just inside the allowance of
    // 0.002.
    for (int i = 900; i <= 1000; ++i)
        EXPECT_NEAR(EvaluateEase(Ease::OutElastic, i / 1000.0f), 1.0f, 2e-3f);
}

TEST(Ease, OutBounceStaysAtOrBelowOneAndBounces) {
    int bounces = 0;
    float previous = 0.0f;
    // Starts as rising because the curve climbs from 0. A bounce is counted at the first step down
    // after a climb, just past each touch of 1 near t = 0.364, 0.727 and 0.909. The final arrival
    // at 1 has no step after it and adds none.
    bool rising = true;
    for (int i = 1; i <= 1000; ++i) {
        float value = EvaluateEase(Ease::OutBounce, i / 1000.0f);
        ASSERT_LE(value, 1.0f + 1e-6f) << "at " << i / 1000.0f;
        if (rising && value < previous) ++bounces;  // turned from falling onto the floor
        rising = value >= previous;
        previous = value;
    }
    EXPECT_EQ(bounces, 3);
    EXPECT_EQ(EvaluateEase(Ease::OutBounce, 1.0f), 1.0f);
}

TEST(Ease, NamesRoundTripAndUnknownNamesAreRefused) {
    for (Ease ease : ALL) {
        // The result is checked before it is read, since an unknown name gives an empty optional.
        std::optional<Ease> parsed = EaseFromName(EaseName(ease));
        ASSERT_TRUE(parsed) << EaseName(ease);
        EXPECT_EQ(*parsed, ease);
        EXPECT_NE(EaseNameList().find(EaseName(ease)), std::string_view::npos);
    }
    EXPECT_EQ(EaseFromName("OutQuad"), Ease::OutQuad);
    // Names must match whole and in exact case: a trailing space, a missing part or an extra
    // letter is refused.
    for (std::string_view bad : {"", "outquad", "OutQuad ", "Bounce", "OutQuadX"})
        EXPECT_FALSE(EaseFromName(bad)) << "'" << bad << "'";
}

TEST(Easing, NamedOrCurveEvaluateTheSameWay) {
    Easing byDefault;
    EXPECT_EQ(byDefault, Easing(Ease::OutQuad));
    EXPECT_FLOAT_EQ(byDefault.Evaluate(0.5f), 0.75f);
    // Each key is time, value, in tangent, out tangent. Flat tangents from 0 to 2 put the middle
    // at half the height, 1.0, and the end value of 2 shows that a curve is not limited to 0..1.
    Easing curve(KeyframeCurve({{0, 0, 0, 0}, {1, 2, 0, 0}}));
    EXPECT_TRUE(curve.IsCurve());
    EXPECT_FLOAT_EQ(curve.Evaluate(0.5f), 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 2.0f);  // a curve holds its last value
}

}  // namespace
