#include <gtest/gtest.h>

#include "engine/platform/FramePacer.h"

namespace engine {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(FramePacerTest, DeadlinesStepByOnePeriodAndAStallStartsAgainFromNow) {
    FramePacer pacer;
    const Clock::time_point start{};
    const auto period =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 50));
    EXPECT_EQ(pacer.NextDeadline(50, start), start + period);
    // A frame that finished early still waits for its own slot, not one measured from now.
    EXPECT_EQ(pacer.NextDeadline(50, start + period + 1ms), start + 2 * period);
    // Far behind: no burst of short frames to catch up.
    Clock::time_point late = start + 10 * period;
    EXPECT_EQ(pacer.NextDeadline(50, late), late + period);
    EXPECT_EQ(pacer.NextDeadline(-1, late), late) << "uncapped";
}

TEST(FramePacerTest, MeasuresTheTimeBetweenCalls) {
    FramePacer pacer;
    const Clock::time_point start{};
    EXPECT_EQ(pacer.MeasureDelta(start), 0.0);
    EXPECT_NEAR(pacer.MeasureDelta(start + 20ms), 0.02, 1e-9);
    EXPECT_NEAR(pacer.MeasureDelta(start + 50ms), 0.03, 1e-9);
}

}  // namespace
}  // namespace engine
