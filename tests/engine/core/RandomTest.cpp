/*
 * Checks the seeded generator's two Range overloads and its repeatability. Integer ranges leave
 * out their upper end, while float ranges may reach both. Fixed seeds make each run draw the same
 * values, so the statistical checks cannot fail now and then.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Random.h"

using engine::Random;

TEST(Random, IntegerRangeExcludesItsUpperEnd) {
    Random random(7);
    std::set<int> seen;
    // Five values are possible, -2 to 2, and 2000 draws are ample for each to turn up.
    for (int i = 0; i < 2000; ++i) {
        int value = random.Range(-2, 3);
        ASSERT_GE(value, -2);
        ASSERT_LT(value, 3);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(random.Range(4, 4), 4);           // empty range
    EXPECT_EQ(random.Range(9, 2), 9);           // reversed: the lower end
    int wide = random.Range(INT_MIN, INT_MAX);  // no overflow across the whole int range
    EXPECT_LT(wide, INT_MAX);
}

TEST(Random, FloatRangeIncludesBothEnds) {
    Random random(3);
    // Each starts at the opposite end, so the draws have to pull them apart.
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 200000; ++i) {
        float value = random.Range(0.0f, 1.0f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_LT(low, 1e-4f);
    EXPECT_GT(high, 1.0f - 1e-4f);
    EXPECT_FLOAT_EQ(random.Range(2.5f, 2.5f), 2.5f);
    float reversed = random.Range(5.0f, 1.0f);
    EXPECT_GE(reversed, 1.0f);
    EXPECT_LE(reversed, 5.0f);
}

TEST(Random, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 50; ++i) {
        int va = a.Range(0, 1000);
        EXPECT_EQ(va, b.Range(0, 1000));
        // One differing draw is enough, since two seeds may agree now and then by chance.
        differs |= va != c.Range(0, 1000);
    }
    EXPECT_TRUE(differs);
}
