// Vector comparisons for tests that print both vectors when they differ.
#pragma once

#include <gtest/gtest.h>

#include "engine/math/Math.h"

namespace testing_support {

inline void ExpectNear(const engine::Vector3& actual, const engine::Vector3& expected,
                       float epsilon = 1e-4f) {
    EXPECT_TRUE(engine::Approximately(actual, expected, epsilon))
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", "
        << expected.y << ", " << expected.z << ")";
}

}  // namespace testing_support
