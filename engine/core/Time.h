// The frame clock. Real delta is measured (or given by a headless driver) and capped at
// MaximumDeltaTime; scaled delta = real delta x time scale; game time is the sum of scaled
// deltas. Fixed steps run in game time: while fixed time + step <= game time, at most
// MaxFixedStepsPerFrame per frame (when the cap is hit the backlog is dropped, not carried).
// While a fixed step runs, DeltaTime() and GameTime() report the fixed step and fixed time.
#pragma once

#include <cstdint>

namespace engine {

class Log;

/// How near two times may be and still count as one: delays arrive as floats and clocks are
/// sums of per-frame steps, so a time that is due can land a hair short of the value asked
/// for. One microsecond is far below any frame or step and far above the drift of a run. Every
/// "is it due yet" comparison of the runtime (fixed steps, routine waits, delayed destruction,
/// tweens, input scripts) uses it.
inline constexpr double TIME_EPSILON = 1e-6;

class Time {
public:
    /// The largest time scale kept.
    static constexpr float MAX_TIME_SCALE = 100.0f;

    explicit Time(Log& log) : _log(log) {}

    float DeltaTime() const { return _inFixedStep ? _fixedDeltaTime : float(_deltaTime); }
    float UnscaledDeltaTime() const { return float(_realDeltaTime); }
    double GameTime() const { return _inFixedStep ? _fixedTime : _gameTime; }
    /// The frame's game time, also while a fixed step runs: delays asked for anywhere in a
    /// frame (delayed destruction, routine waits) count from it, the clock they are checked
    /// against.
    double FrameGameTime() const { return _gameTime; }
    double RealTime() const { return _realTime; }
    double FixedTime() const { return _fixedTime; }
    /// Frames begun since start; the first frame is frame 1.
    int64_t FrameCount() const { return _frameCount; }

    float TimeScale() const { return _timeScale; }
    /// Kept within 0..MAX_TIME_SCALE; a value that is not a number is refused with a warning.
    void SetTimeScale(float scale);

    float FixedDeltaTime() const { return _fixedDeltaTime; }
    /// Kept at 0.0001 s or more, so no frame can loop without end.
    void SetFixedDeltaTime(float seconds);

    float MaximumDeltaTime() const { return _maximumDeltaTime; }
    void SetMaximumDeltaTime(float seconds);

    int MaxFixedStepsPerFrame() const { return _maxFixedSteps; }
    void SetMaxFixedStepsPerFrame(int steps) { _maxFixedSteps = steps < 1 ? 1 : steps; }

    /// Frames per second the windowed loop paces itself to; -1 is uncapped.
    int TargetFrameRate() const { return _targetFrameRate; }
    void SetTargetFrameRate(int fps) { _targetFrameRate = fps <= 0 ? -1 : fps; }

    // Driven by the world's frame: the frame count moves first, so everything a frame does
    // (its scene work included) sees the number of the frame in progress.
    void BeginFrameCount() { ++_frameCount; }
    void BeginFrame(double realDelta);
    /// Starts the next fixed step if one is due; false when the frame has none left.
    bool BeginFixedStep();
    void EndFixedSteps() { _inFixedStep = false; }

private:
    Log& _log;
    double _realDeltaTime = 0.0;
    double _deltaTime = 0.0;
    double _gameTime = 0.0;
    double _realTime = 0.0;
    double _fixedTime = 0.0;
    int64_t _frameCount = 0;
    int _fixedStepsThisFrame = 0;
    bool _inFixedStep = false;

    float _timeScale = 1.0f;
    float _fixedDeltaTime = 0.02f;
    float _maximumDeltaTime = 1.0f / 3.0f;
    int _maxFixedSteps = 8;
    int _targetFrameRate = -1;
};

}  // namespace engine
