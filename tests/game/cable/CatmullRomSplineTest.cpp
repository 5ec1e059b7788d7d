/*
 * Checks a cubic interpolation over a list of floats against values worked out by hand, at the
 * ends, inside gaps and for lists too short to form a curve. The midpoints follow from the two end
 * values and the two tangents of a gap. A last test compares the version that handles several axes
 * at once with the single-axis one, using exact equality rather than a tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "engine/math/Math.h"
#include "game/cable/CatmullRomSpline.h"

namespace {

TEST(CatmullRomSplineTest, WorkedValuesInTheFirstInnerAndLastGap) {
    const std::vector<float> values{0, 2, 3, 7};
    CatmullRomSpline spline(values);
    struct Case {
        float position, expected;
    };
    // At a gap's midpoint the cubic is the mean of its end values plus an eighth of the difference
    // of its tangents. First gap: (0 + 2) / 2 + (1 - 1.5) / 8 = 0.9375.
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
    // The end tangent is half the one-sided difference, 0.5, while the next one is 1, so the
    // midpoint is 0.5 + (0.5 - 1) / 8 = 7/16.
    EXPECT_FLOAT_EQ(spline.GetValue(0.5f), 7.0f / 16.0f);
    EXPECT_FLOAT_EQ(spline.GetValue(1.5f), 1.5f) << "inner gaps stay even";
    EXPECT_FLOAT_EQ(spline.GetValue(2.5f), 2.0f + 9.0f / 16.0f);
}

TEST(CatmullRomSplineTest, ShortListsStayFinite) {
    EXPECT_EQ(CatmullRomSpline().GetValue(0.5f), 0.0f);
    const std::vector<float> one{4}, two{1, 3};
    EXPECT_EQ(CatmullRomSpline(one).GetValue(0.3f), 4.0f);
    // With two values both tangents are (3 - 1) / 2 = 1, so they cancel at the midpoint and leave
    // the mean.
    EXPECT_FLOAT_EQ(CatmullRomSpline(two).GetValue(0.5f), 2.0f);
    EXPECT_FLOAT_EQ(CatmullRomSpline(two).GetValue(1.0f), 3.0f);
}

// The tube takes all three axes' cubics in one call over its points; each lane must be the
// very cubic of that axis alone, bit for bit, whatever the count and the gap (ends included).
TEST(CatmullRomSplineTest, PointsGiveEachAxisItsOwnCubicExactly) {
    const std::vector<float> xs{0.1f, 2.3f, -1.7f, 7.9f, 3.3f}, ys{5, -2, 0.25f, 1e-3f, 9},
        zs{-0.5f, 1e4f, 3, -8.125f, 0};
    for (size_t count : {size_t(1), size_t(2), size_t(3), size_t(5)}) {
        std::vector<engine::Vector4> points;
        for (size_t i = 0; i < count; ++i)
            points.push_back({xs[i], ys[i], zs[i], 0.0f});
        const std::span<const float> axes[3] = {
            std::span(xs).first(count), std::span(ys).first(count), std::span(zs).first(count)};
        // The max keeps gap 0 in the run for a single value, which has no second point to end the
        // gap.
        for (size_t gap = 0; gap + 1 < std::max<size_t>(count, 2); ++gap) {
            SCOPED_TRACE(testing::Message() << count << " values, gap " << gap);
            const auto together = CatmullRomSpline::GapIn<engine::Vector4>(points, gap);
            for (int axis = 0; axis < 3; ++axis) {
                const CatmullRomSpline::Gap alone = CatmullRomSpline(axes[axis]).GapAt(gap);
                EXPECT_EQ(together.p1[axis], alone.p1);
                EXPECT_EQ(together.m1[axis], alone.m1);
                EXPECT_EQ(together.c2[axis], alone.c2);
                EXPECT_EQ(together.c3[axis], alone.c3);
                EXPECT_EQ(together.At(0.37f)[axis], alone.At(0.37f));
            }
        }
    }
}

}  // namespace
