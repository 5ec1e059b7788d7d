#include "engine/platform/FramePacer.h"

#include <thread>

namespace engine {

double FramePacer::MeasureDelta(Clock::time_point now) {
    double delta = _measured ? std::chrono::duration<double>(now - _previous).count() : 0.0;
    _previous = now;
    _measured = true;
    return delta;
}

void FramePacer::Skip(Clock::time_point now) {
    if (_measured) _previous = now;
}

FramePacer::Clock::time_point FramePacer::NextDeadline(int framesPerSecond, Clock::time_point now) {
    if (framesPerSecond <= 0) {
        // Forgets the old deadline, so pacing starts from the current time when it is turned on
        // again.
        _paced = false;
        return now;
    }
    auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / framesPerSecond));
    // At 50 frames per second the period is 20 ms. With the deadline at 100 and now at 110, the
    // next one is 120, which makes up the delay; with now at 130 the loop is over a period late
    // and the next one is 150.
    if (!_paced || now - _deadline > period) _deadline = now;
    _paced = true;
    _deadline += period;
    return _deadline;
}

bool FramePacer::Due(int framesPerSecond, Clock::time_point now) {
    Clock::duration interval = _called ? now - _lastCall : Clock::duration::zero();
    _lastCall = now;
    _called = true;
    // The display's calls come a little early or late: a frame runs at the call nearest its
    // deadline (less than half a call's interval before it), so a display at the target rate
    // runs one at every call however its calls jitter.
    if (framesPerSecond > 0 && _paced && now + interval / 2 < _deadline) return false;
    NextDeadline(framesPerSecond, now);
    return true;
}

void FramePacer::Wait(int framesPerSecond) {
    Clock::time_point deadline = NextDeadline(framesPerSecond, Clock::now());
    std::this_thread::sleep_until(deadline);
}

}  // namespace engine
