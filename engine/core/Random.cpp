#include "engine/core/Random.h"

#include <utility>

namespace engine {

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Computed in 64 bits so ranges wider than INT_MAX do not overflow.
    uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(minInclusive));
    uint64_t pick = std::uniform_int_distribution<uint64_t>(0, span - 1)(_engine);
    return int(int64_t(minInclusive) + int64_t(pick));
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (maxInclusive < minInclusive) std::swap(minInclusive, maxInclusive);
    // 24 bits of a uniform integer mapped onto [0, 1], both ends reachable.
    constexpr uint32_t STEPS = (1u << 24) - 1;
    uint32_t pick = std::uniform_int_distribution<uint32_t>(0, STEPS)(_engine);
    float t = float(pick) / float(STEPS);
    return minInclusive + (maxInclusive - minInclusive) * t;
}

}  // namespace engine
