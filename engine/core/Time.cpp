/*
 * Advances real and game time once per frame, then grants fixed steps until fixed time catches up.
 * BeginFrame has to run before the BeginFixedStep loop, because it moves game time and resets the
 * step count.
 */
#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr float MIN_FIXED_STEP = 0.0001f;
}  // namespace

void Time::SetTimeScale(float scale) {
    // NaN compares false with both bounds, so the clamp below would let it through.
    if (std::isnan(scale)) {
        _log.Warning("Time: the time scale must be a number; keeping " +
                     std::to_string(_timeScale));
        return;
    }
    _timeScale = std::clamp(scale, 0.0f, MAX_TIME_SCALE);
}

void Time::SetFixedDeltaTime(float seconds) {
    if (std::isnan(seconds)) return;
    _fixedDeltaTime = std::max(seconds, MIN_FIXED_STEP);
}

void Time::SetMaximumDeltaTime(float seconds) {
    if (std::isnan(seconds) || seconds <= 0.0f) return;
    _maximumDeltaTime = seconds;
}

void Time::BeginFrame(double realDelta) {
    if (!(realDelta >= 0.0)) realDelta = 0.0;  // also catches NaN
    _realDeltaTime = std::min(realDelta, double(_maximumDeltaTime));
    _deltaTime = _realDeltaTime * _timeScale;
    _realTime += _realDeltaTime;
    _gameTime += _deltaTime;
    _fixedStepsThisFrame = 0;
}

bool Time::BeginFixedStep() {
    double step = _fixedDeltaTime;
    // With step 0.02, fixed time 0.04 and game time 0.0599999, the epsilon lets the step run this
    // frame.
    if (_fixedTime + step > _gameTime + TIME_EPSILON) {
        _inFixedStep = false;
        return false;
    }
    if (_fixedStepsThisFrame >= _maxFixedSteps) {
        _fixedTime = _gameTime;  // drop the backlog
        _inFixedStep = false;
        return false;
    }
    ++_fixedStepsThisFrame;
    _fixedTime += step;
    _inFixedStep = true;
    return true;
}

}  // namespace engine
