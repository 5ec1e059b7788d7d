#include <gtest/gtest.h>

#include <limits>

#include "framework/managers/LevelDifficultyUtils.h"

using BriskCore::Managers::Utils::LevelDifficultyUtils;
using namespace engine;

namespace {

TEST(LevelDifficultyUtils, RatioRisesOverTheDesignedLevelsThenCycles) {
    struct Case {
        int level;
        int total;
        float afterFinished;
        float expected;
    };
    const Case cases[] = {
        // Ten designed levels, cycles of 15 starting from 0.5 afterwards.
        {1, 10, 0.5f, 0.1f},
        {5, 10, 0.5f, 0.5f},
        {10, 10, 0.5f, 1.0f},           // exactly 1 at the last designed level, not in the cycle
        {11, 10, 0.5f, 13.0f / 15.0f},  // partway up: the remainder is of 11, not of 11 - 10
        {14, 10, 0.5f, 29.0f / 30.0f},
        {15, 10, 0.5f, 0.5f},
        {16, 10, 0.5f, 8.0f / 15.0f},
        {29, 10, 0.5f, 29.0f / 30.0f},
        {30, 10, 0.5f, 0.5f},
        // With 0 after the end the cycle is the designed length and restarts from the bottom.
        {12, 10, 0.0f, 0.2f},
        {25, 10, 0.0f, 0.5f},
        // Before the first level.
        {0, 10, 0.5f, 0.0f},
        {-3, 10, 0.5f, 0.0f},
        // No designed levels at all.
        {5, 0, 0.5f, 0.0f},
        {5, -4, 0.5f, 0.0f},
        // A cycle of no length would divide by zero: 0, never NaN.
        {11, 10, -1.0f, 0.0f},
        {11, 10, std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        float ratio =
            LevelDifficultyUtils::CalculateLevelDifficultyRatio(c.level, c.total, c.afterFinished);
        EXPECT_FLOAT_EQ(ratio, c.expected)
            << "level " << c.level << " of " << c.total << ", after " << c.afterFinished;
    }
}

TEST(LevelDifficultyUtils, CurveAndEasingFormsShapeTheRatioAndClampIt) {
    KeyframeCurve doubling(
        {{0, 0, 2, 2}, {1, 2, 2, 2}});  // a straight line to 2: overshoots past 0.5
    struct Case {
        const char* what;
        Easing easing;
        int level;
        float expected;
    };
    const Case cases[] = {
        {"InQuad", Ease::InQuad, 5, 0.25f},
        {"OutBack past 1", Ease::OutBack, 8, 1.0f},
        {"InBack below 0", Ease::InBack, 2, 0.0f},
        {"OutElastic past 1", Ease::OutElastic, 2, 1.0f},
        {"curve", doubling, 2, 0.4f},
        {"curve past 1", doubling, 7, 1.0f},
        {"after the end", Ease::InQuad, 11, (13.0f / 15.0f) * (13.0f / 15.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(
            LevelDifficultyUtils::CalculateLevelDifficultyRatio(c.level, 10, c.easing, 0.5f),
            c.expected)
            << c.what;
        if (const KeyframeCurve* curve = c.easing.Curve()) {
            EXPECT_FLOAT_EQ(
                LevelDifficultyUtils::CalculateLevelDifficultyRatio(c.level, 10, *curve, 0.5f),
                c.expected)
                << c.what << " (curve form)";
        }
    }
    // With no designed levels the shaped ratio is 0 too, whatever the curve gives at 0.
    KeyframeCurve high({{0, 0.7f, 0, 0}});
    EXPECT_EQ(LevelDifficultyUtils::CalculateLevelDifficultyRatio(3, 0, high, 0.5f), 0.0f);
    EXPECT_EQ(LevelDifficultyUtils::CalculateLevelDifficultyRatio(3, 0, Easing(high), 0.5f), 0.0f);
}

TEST(LevelDifficultyUtils, ScalingBetweenStartAndEndExtrapolates) {
    EXPECT_FLOAT_EQ(LevelDifficultyUtils::ScaleStartEndValueByRatio(2, 6, 0.25f), 3.0f);
    EXPECT_FLOAT_EQ(LevelDifficultyUtils::ScaleStartEndValueByRatio(2, 6, 1.5f), 8.0f);
    EXPECT_FLOAT_EQ(LevelDifficultyUtils::ScaleStartEndValueByRatio(2, 6, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(LevelDifficultyUtils::ScaleStartEndValueByRatio(Vector2(2, 6), 0.25f), 3.0f);
    EXPECT_FLOAT_EQ(LevelDifficultyUtils::ScaleStartEndValueByRatio(Vector2(2, 6), 1.5f), 8.0f);
    EXPECT_FLOAT_EQ(LevelDifficultyUtils::ScaleStartEndValueByRatio(Vector2(6, 2), 0.25f), 5.0f);
}

}  // namespace
