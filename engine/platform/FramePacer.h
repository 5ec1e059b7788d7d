// Paces a windowed loop to a target frame rate and measures the real time between frames.
// Deadlines follow each other by one frame period; a loop that falls more than a period
// behind starts again from now, so a stall is not followed by a burst of short frames.
#pragma once

#include <chrono>

namespace engine {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    /// Seconds since the previous call (0 on the first), for World::Frame.
    double MeasureDelta(Clock::time_point now = Clock::now());

    /// When the next frame should begin at `framesPerSecond` (<= 0: now, no pacing).
    Clock::time_point NextDeadline(int framesPerSecond, Clock::time_point now);
    /// Sleeps until NextDeadline.
    void Wait(int framesPerSecond);

private:
    Clock::time_point _previous{};
    Clock::time_point _deadline{};
    bool _measured = false;
    bool _paced = false;
};

}  // namespace engine
