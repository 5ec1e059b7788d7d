// Level numbers turned into a difficulty ratio between 0 and 1, and ratios turned into a value
// between a start and an end: a game uses them to let a parameter grow over its designed
// levels and keep varying after the player has gone past the last one. Stateless; everything
// computes in 32-bit floats.
//
// The base ratio of level n out of N, with a = totalLevelRatioAfterFinished: n / N up to the
// last designed level (so exactly 1 at level N); past it a sawtooth of T = N x a + N levels,
// a + (1 - a) x (n mod T) / T, where the remainder keeps the sign of n and is taken of n itself
// (the first levels after N land partway up the first cycle). The result is clamped to 0..1.
//
// A total of 0 or fewer levels has no designed levels to go through: every ratio is 0. So is
// a result that is not a number (a cycle of no length, with a = -1, or a NaN argument), so no
// NaN reaches the values scaled by it.
#pragma once

#include "engine/math/Math.h"
#include "engine/tween/Easing.h"
#include "engine/tween/KeyframeCurve.h"

namespace BriskCore::Managers::Utils {

class LevelDifficultyUtils {
public:
    LevelDifficultyUtils() = delete;

    /// The base ratio (above).
    static float CalculateLevelDifficultyRatio(int currentLevelNumber, int totalNumberOfLevels,
                                               float totalLevelRatioAfterFinished);
    /// The base ratio through `curve` (evaluated at the base ratio), clamped to 0..1.
    static float CalculateLevelDifficultyRatio(int currentLevelNumber, int totalNumberOfLevels,
                                               const engine::KeyframeCurve& curve,
                                               float totalLevelRatioAfterFinished);
    /// The base ratio through `easing` (a named easing or a curve), clamped to 0..1, so easings
    /// that overshoot (elastic, back) still give a ratio.
    static float CalculateLevelDifficultyRatio(int currentLevelNumber, int totalNumberOfLevels,
                                               const engine::Easing& easing,
                                               float totalLevelRatioAfterFinished);

    /// (end - start) x ratio + start; not clamped: a ratio outside 0..1 extrapolates.
    static float ScaleStartEndValueByRatio(float start, float end, float ratio);
    /// startEnd.x + (startEnd.y - startEnd.x) x ratio; not clamped.
    static float ScaleStartEndValueByRatio(const engine::Vector2& startEnd, float ratio);
};

}  // namespace BriskCore::Managers::Utils
