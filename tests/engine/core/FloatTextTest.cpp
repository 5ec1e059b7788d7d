#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "engine/core/FloatText.h"

namespace engine {
namespace {

TEST(FloatText, IsTheShortestTextThatReadsBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* text;
    };
    for (const Case& c :
         {Case{0.0f, "0"}, Case{0.2f, "0.2"}, Case{-1.0f, "-1"}, Case{90.5f, "90.5"},
          Case{1.0f / 3.0f, "0.33333334"}, Case{1e-7f, "1e-07"}})
        EXPECT_EQ(FloatText(c.value), c.text) << c.text;
    for (float value : {0.1f, 123456.79f, std::numeric_limits<float>::min(),
                        std::numeric_limits<float>::max(), -2.5e-20f})
        EXPECT_EQ(std::strtof(FloatText(value).c_str(), nullptr), value) << FloatText(value);
}

}  // namespace
}  // namespace engine
