#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

// The browser calls the loop at the display's refresh. Ten seconds of calls at `hertz`, a
// little early or late: frames run at the target rate (at every call when the display is no
// faster), evenly spread over the calls.
TEST(FramePacerTest, ADisplayOfAnyRefreshRunsFramesAtTheTargetRate) {
    struct Case {
        double hertz;
        int target;
        double framesPerSecond;
    };
    const Case cases[] = {{60, 60, 60}, {90, 60, 60}, {120, 60, 60}, {144, 60, 60},  {240, 60, 60},
                          {75, 60, 60}, {50, 60, 50}, {120, 30, 30}, {144, -1, 144}, {60, -1, 60}};
    for (const Case& c : cases) {
        FramePacer pacer;
        // Calls from one frame to the next: the whole number or two around the ratio.
        double ratio = c.target > 0 ? std::max(c.hertz / c.target, 1.0) : 1.0;
        int frames = 0, last = 0;
        const int calls = int(10 * c.hertz);
        for (int i = 0; i < calls; ++i) {
            double jitter = (i % 3 - 1) * 0.0005;  // half a millisecond either way
            auto at =
                Clock::time_point{} + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(i / c.hertz + jitter));
            if (!pacer.Due(c.target, at)) continue;
            if (frames++ > 0) {
                EXPECT_GE(i - last, std::floor(ratio)) << c.hertz << " Hz, call " << i;
                EXPECT_LE(i - last, std::ceil(ratio)) << c.hertz << " Hz, call " << i;
            }
            last = i;
        }
        EXPECT_NEAR(frames / 10.0, c.framesPerSecond, 0.2)
            << c.hertz << " Hz display, target " << c.target;
    }
}

TEST(FramePacerTest, MeasuresTheTimeBetweenCalls) {
    FramePacer pacer;
    const Clock::time_point start{};
    EXPECT_EQ(pacer.MeasureDelta(start), 0.0);
    EXPECT_NEAR(pacer.MeasureDelta(start + 20ms), 0.02, 1e-9);
    EXPECT_NEAR(pacer.MeasureDelta(start + 50ms), 0.03, 1e-9);

    // Time away (a hidden page) is no frame's: the next delta counts from the skip.
    pacer.Skip(start + 5s);
    EXPECT_NEAR(pacer.MeasureDelta(start + 5s + 16ms), 0.016, 1e-9);
}

}  // namespace
}  // namespace engine
