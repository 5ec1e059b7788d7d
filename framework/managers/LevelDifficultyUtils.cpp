/*
 * Computes difficulty ratios and scales values by them. The curve and easing variants feed the
 * clamped base ratio into their function and clamp the outcome again, while the scaling functions
 * take the ratio as it comes.
 */
#include "framework/managers/LevelDifficultyUtils.h"

#include <cmath>

namespace BriskCore::Managers::Utils {

namespace {
// Written so that NaN gives 0 as well.
float ClampRatio(float r) {
    // The test is negated because comparisons with NaN are false: testing for r <= 0 would let NaN
    // through to the next line, which would return it.
    if (!(r > 0.0f)) return 0.0f;
    return r > 1.0f ? 1.0f : r;
}
}  // namespace

float LevelDifficultyUtils::CalculateLevelDifficultyRatio(int currentLevelNumber,
                                                          int totalNumberOfLevels,
                                                          float totalLevelRatioAfterFinished) {
    if (totalNumberOfLevels <= 0) return 0.0f;
    const float n = float(currentLevelNumber);
    const float total = float(totalNumberOfLevels);
    const float a = totalLevelRatioAfterFinished;
    float r = n / total;
    if (r > 1.0f) {
        // With 10 levels and a = 0.5 the cycle is 15 levels long: level 11 gives 0.5 + 0.5 x 11 /
        // 15, about 0.87, level 14 about 0.97, and level 15 starts over at 0.5.
        const float cycle = total * a + total;
        r = a + (1.0f - a) * std::fmod(n, cycle) / cycle;
    }
    return ClampRatio(r);
}

float LevelDifficultyUtils::CalculateLevelDifficultyRatio(int currentLevelNumber,
                                                          int totalNumberOfLevels,
                                                          const engine::KeyframeCurve& curve,
                                                          float totalLevelRatioAfterFinished) {
    // Tested here too, because the base ratio of 0 would otherwise go through the curve, which may
    // give something else at 0.
    if (totalNumberOfLevels <= 0) return 0.0f;
    float base = CalculateLevelDifficultyRatio(currentLevelNumber, totalNumberOfLevels,
                                               totalLevelRatioAfterFinished);
    return ClampRatio(curve.Evaluate(base));
}

float LevelDifficultyUtils::CalculateLevelDifficultyRatio(int currentLevelNumber,
                                                          int totalNumberOfLevels,
                                                          const engine::Easing& easing,
                                                          float totalLevelRatioAfterFinished) {
    if (totalNumberOfLevels <= 0) return 0.0f;
    float base = CalculateLevelDifficultyRatio(currentLevelNumber, totalNumberOfLevels,
                                               totalLevelRatioAfterFinished);
    return ClampRatio(easing.Evaluate(base));
}

float LevelDifficultyUtils::ScaleStartEndValueByRatio(float start, float end, float ratio) {
    // An end below the start makes the value fall as the ratio grows: 10 to 4 at ratio 0.5 gives
    // 7.
    return (end - start) * ratio + start;
}

float LevelDifficultyUtils::ScaleStartEndValueByRatio(const engine::Vector2& startEnd,
                                                      float ratio) {
    return startEnd.x + (startEnd.y - startEnd.x) * ratio;
}

}  // namespace BriskCore::Managers::Utils
