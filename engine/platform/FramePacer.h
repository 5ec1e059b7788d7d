// Paces a windowed loop to a target frame rate and measures the real time between frames.
// Deadlines follow each other by one frame period; a loop that falls more than a period
// behind starts again from now, so a stall is not followed by a burst of short frames.
// A loop that sleeps until each deadline uses Wait; one that is called at the display's
// refresh (the browser's) asks Due whether this call's frame should run.
#pragma once

#include <chrono>

namespace engine {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    /// Seconds since the previous call (0 on the first), for World::Frame.
    double MeasureDelta(Clock::time_point now = Clock::now());
    /// The time until `now` belongs to no frame (the window was out of sight): the next
    /// MeasureDelta counts from `now`.
    void Skip(Clock::time_point now = Clock::now());

    /// When the next frame should begin at `framesPerSecond` (<= 0: now, no pacing).
    Clock::time_point NextDeadline(int framesPerSecond, Clock::time_point now);
    /// Sleeps until NextDeadline.
    void Wait(int framesPerSecond);
    /// For a loop called at the display's refresh: whether a frame runs at this call, so
    /// that frames come at `framesPerSecond` (<= 0: at every call) on a display of any
    /// faster refresh (120 or 144 a second: every second call, or two of every five).
    bool Due(int framesPerSecond, Clock::time_point now = Clock::now());

private:
    Clock::time_point _previous{};
    Clock::time_point _deadline{};
    Clock::time_point _lastCall{};  // Due's previous call
    bool _measured = false;
    bool _paced = false;
    bool _called = false;
};

}  // namespace engine
