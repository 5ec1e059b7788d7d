#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/core/BitCast.h"

namespace engine {
namespace {

// The physics world compares body settings by their bits, so -0 and 0 (and NaNs) must differ
// as the library's bit_cast makes them differ.
TEST(BitCast, TheCopyStandInGivesTheLibrarysBits) {
    const float values[] = {0.0f,
                            -0.0f,
                            1.0f,
                            -2.5f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::infinity(),
                            std::nanf("")};
    for (float value : values) {
        EXPECT_EQ(detail::BitCastByCopy<uint32_t>(value), std::bit_cast<uint32_t>(value));
        EXPECT_EQ(BitCast<uint32_t>(value), std::bit_cast<uint32_t>(value));
    }
    EXPECT_EQ(BitCast<uint32_t>(1.0f), 0x3f800000u);
    EXPECT_NE(BitCast<uint32_t>(0.0f), BitCast<uint32_t>(-0.0f));
    EXPECT_EQ(detail::BitCastByCopy<double>(std::bit_cast<uint64_t>(0.25)), 0.25);
}

}  // namespace
}  // namespace engine
