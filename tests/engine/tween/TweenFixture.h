// A world fixture with the world's tween engine at hand, and comparisons of vectors that say
// what differed.
#pragma once

#include <gtest/gtest.h>

#include "engine/tween/Tweens.h"
#include "support/WorldFixture.h"

namespace testing_support {

class TweenFixture : public WorldFixture {
protected:
    engine::Tweens& tweens() { return world().Service<engine::Tweens>(); }
    engine::Transform& Make(const char* name = "Target") { return Create(name).transform(); }
};

inline ::testing::AssertionResult Near(const engine::Vector3& actual,
                                       const engine::Vector3& expected, float epsilon = 1e-4f) {
    if (engine::Approximately(actual, expected, epsilon)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x
           << ", " << expected.y << ", " << expected.z << ")";
}

}  // namespace testing_support
