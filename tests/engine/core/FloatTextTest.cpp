#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/core/FloatText.h"

namespace engine {
namespace {

TEST(FloatText, IsTheShortestTextThatReadsBackAsTheSameFloat) {
    struct Case {
        float value;
        const char* text;
    };
    // The exponent has at least two digits, as in printf, so 1e-7 gives 1e-07. One third needs
    // eight digits before it reads back as the same float.
    for (const Case& c :
         {Case{0.0f, "0"}, Case{0.2f, "0.2"}, Case{-1.0f, "-1"}, Case{90.5f, "90.5"},
          Case{1.0f / 3.0f, "0.33333334"}, Case{1e-7f, "1e-07"}})
        EXPECT_EQ(FloatText(c.value), c.text) << c.text;
    for (float value : {0.1f, 123456.79f, std::numeric_limits<float>::min(),
                        std::numeric_limits<float>::max(), -2.5e-20f})
        EXPECT_EQ(std::strtof(FloatText(value).c_str(), nullptr), value) << FloatText(value);
}

// The browser build's library has no floating-point to_chars / from_chars; its stand-ins must
// give what the library gives here.
TEST(FloatText, ThePrintfStandInWritesWhatToCharsWrites) {
    auto library = [](float value) {
        char buffer[32];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, end);
    };
    // to_chars picks plain or exponent form by length, and plain form wins a tie. So 100000
    // becomes 1e+05, five characters against six, while 0.001 stays plain because 1e-03 is just as
    // long. Several values here sit near that switch.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.2f,
                                 90.5f,
                                 1e-4f,
                                 1e-5f,
                                 1234.5f,
                                 100000.0f,
                                 123456.0f,
                                 1e7f,
                                 1.5e10f,
                                 0.001f,
                                 1.0f / 3.0f,
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity()};
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        // Random bit patterns spread over all the exponents and both signs, so very large, very
        // small and denormal floats turn up, which an even spread over a range would hardly
        // produce.
        uint32_t bits = uint32_t(random());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // NaNs are left out because their text can depend on sign and payload. One plain NaN is
        // checked on its own at the end.
        if (!std::isnan(value)) values.push_back(value);
    }
    // Random bits seldom give values of ordinary size, so these add numbers such as positions and
    // angles, where plain form is common.
    std::uniform_real_distribution<float> everyday(-2000.0f, 2000.0f);
    for (int i = 0; i < 20000; ++i)
        values.push_back(everyday(random));
    for (float value : values)
        ASSERT_EQ(detail::FloatTextByPrintf(value), library(value)) << library(value);
    EXPECT_EQ(detail::FloatTextByPrintf(std::nanf("")), "nan");
}

// Recordings write frame deltas as doubles through the same stand-in in the browser build.
TEST(FloatText, ThePrintfStandInWritesDoublesAsToCharsDoes) {
    auto library = [](double value) {
        char buffer[40];
        auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, end);
    };
    // 1e23 has no exact double, so its shortest text depends on correct rounding.
    // 123456789012345680 takes 18 characters in plain form, fewer than 1.2345678901234568e+17, so
    // it stays plain despite its size.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0 / 60.0,
                                  0.1,
                                  1e22,
                                  1e23,
                                  123456789012345680.0,
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::denorm_min(),
                                  -std::numeric_limits<double>::infinity()};
    // The 64-bit generator fills all the bits of a double with one draw.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isnan(value)) values.push_back(value);
    }
    std::uniform_real_distribution<double> deltas(0.0, 0.1);
    for (int i = 0; i < 20000; ++i)
        values.push_back(deltas(random));
    for (double value : values) {
        ASSERT_EQ(detail::FloatTextByPrintf(value), library(value)) << library(value);
        // The public function is held to the same reference, whichever way it is built.
        ASSERT_EQ(DoubleText(value), library(value));
    }
}

TEST(FloatText, TheStrtodStandInReadsWhatFromCharsReads) {
    // Holds all that a caller can see of a parse: the error, how many characters were used, and
    // the value. Since -0 equals 0 in the comparison, the sign of a zero is not checked.
    struct Outcome {
        std::errc error;
        size_t used;
        double value;
        bool operator==(const Outcome&) const = default;
    };
    auto library = [](const std::string& text) {
        double value = -7.0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return Outcome{error, size_t(end - text.data()), value};
    };
    auto standIn = [](const std::string& text) {
        double value = -7.0;
        auto [end, error] =
            detail::FloatFromCharsByStrtod(text.data(), text.data() + text.size(), value);
        return Outcome{error, size_t(end - text.data()), value};
    };
    // Many of these are texts that strtod alone treats differently. It accepts a leading space, a
    // plus sign and hexadecimal, whereas from_chars refuses " 1" and "+1" and reads only the 0 of
    // "0x1p3", using one character. "1e" has no exponent digits, so 1 is read and the e is left
    // over.
    for (const std::string text : {"0",
                                   "-0",
                                   "1.5",
                                   "-2.25e3",
                                   "1e-7",
                                   ".5",
                                   "5.",
                                   "12abc",
                                   "1e",
                                   "1e+",
                                   "inf",
                                   "-inf",
                                   "nan",
                                   "infinity",
                                   "",
                                   "-",
                                   "+1",
                                   " 1",
                                   "- 1",
                                   "-+1",
                                   "0x1p3",
                                   "-0x10",
                                   "1e400",
                                   "1e-400",
                                   "123456789012345678901234567890",
                                   "3.4028235e38",
                                   "0.1 2"}) {
        Outcome expected = library(text), got = standIn(text);
        // NaN is not equal even to itself, so it is tested separately. Both values are then set to
        // 0 so that the comparison below still covers the error and the length.
        if (std::isnan(expected.value)) {
            EXPECT_TRUE(std::isnan(got.value)) << text;
            got.value = expected.value = 0.0;
        }
        EXPECT_EQ(got, expected) << "\"" << text << "\": used " << got.used << " of "
                                 << expected.used << ", value " << got.value << " vs "
                                 << expected.value;
    }
    // The float version must round to the nearest float, which is not the same number as the
    // double nearest to 0.1.
    float single = 0.0f;
    const std::string text = "0.1";
    detail::FloatFromCharsByStrtod(text.data(), text.data() + text.size(), single);
    EXPECT_EQ(single, 0.1f);
}

}  // namespace
}  // namespace engine
