#include <gtest/gtest.h>

#include "engine/render/MipChain.h"

namespace engine::detail {
namespace {

struct HalveCase {
    const char* name;
    int width, height;
    std::vector<uint8_t> in;
    int wantWidth, wantHeight;
    std::vector<uint8_t> want;
};

// Each texel is the rounded mean of its 2 x 2 block; sizes halve rounding down (an odd last
// row or column is left out, as GL sizes its levels) but never below 1.
TEST(MipChainTest, HalvesToTheRoundedMeanOfEachBlock) {
    const HalveCase cases[] = {
        {"2x2 rounds half up", 2, 2, {0, 1, 0, 1}, 1, 1, {1}},
        {"2x2 below half", 2, 2, {0, 0, 0, 1}, 1, 1, {0}},
        {"4x2", 4, 2, {0, 0, 255, 255, 0, 0, 255, 255}, 2, 1, {0, 255}},
        {"3x1 drops the odd last column", 3, 1, {10, 20, 40}, 1, 1, {15}},
        {"1x3 keeps one column", 1, 3, {10, 20, 40}, 1, 1, {15}},
        {"1x1 stays", 1, 1, {7}, 1, 1, {7}},
        {"5x3 drops the odd last column and row",
         5,
         3,
         {0, 0, 0, 4, 100, 0, 0, 4, 4, 100, 8, 8, 8, 8, 8},
         2,
         1,
         {0, 3}},
    };
    for (const HalveCase& c : cases) {
        int width = c.width, height = c.height;
        std::vector<uint8_t> out;
        HalveLevel(c.in, width, height, out);
        EXPECT_EQ(width, c.wantWidth) << c.name;
        EXPECT_EQ(height, c.wantHeight) << c.name;
        EXPECT_EQ(out, c.want) << c.name;
    }
}

}  // namespace
}  // namespace engine::detail
