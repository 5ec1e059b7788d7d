#include <gtest/gtest.h>

#include <vector>

#include "game/cable/CatmullRomSpline.h"

namespace {

TEST(CatmullRomSplineTest, WorkedValuesInTheFirstInnerAndLastGap) {
    const std::vector<float> values{0, 2, 3, 7};
    CatmullRomSpline spline(values);
    struct Case {
        float position, expected;
    };
    const Case cases[] = {
        {0.5f, 0.9375f},  // first gap: tangents (2 - 0) / 2 and (3 - 0) / 2
        {1.5f, 2.375f},   // inner gap: (3 - 0) / 2 and (7 - 2) / 2
        {2.5f, 5.0625f},  // last gap: (7 - 2) / 2 and (7 - 3) / 2
        {-1.0f, 0.0f},    // below 0: the first value
        {9.0f, 7.0f},     // above L - 1: the last value
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(spline.GetValue(c.position), c.expected) << c.position;
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_FLOAT_EQ(spline.GetValue(float(i)), values[i]) << "passes through value " << i;
    EXPECT_FLOAT_EQ(CatmullRomSpline::Interpolate(0, 2, 3, 7, 0.5f), 2.375f);
}

TEST(CatmullRomSplineTest, EvenlySpacedValuesBunchInTheEndGaps) {
    const std::vector<float> line{0, 1, 2, 3};
    CatmullRomSpline spline(line);
    EXPECT_FLOAT_EQ(spline.GetValue(0.5f), 7.0f / 16.0f);
    EXPECT_FLOAT_EQ(spline.GetValue(1.5f), 1.5f) << "inner gaps stay even";
    EXPECT_FLOAT_EQ(spline.GetValue(2.5f), 2.0f + 9.0f / 16.0f);
}

TEST(CatmullRomSplineTest, ShortListsStayFinite) {
    EXPECT_EQ(CatmullRomSpline().GetValue(0.5f), 0.0f);
    const std::vector<float> one{4}, two{1, 3};
    EXPECT_EQ(CatmullRomSpline(one).GetValue(0.3f), 4.0f);
    EXPECT_FLOAT_EQ(CatmullRomSpline(two).GetValue(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(CatmullRomSpline(two).GetValue(1.0f), 3.0f);
}

}  // namespace
