// The whole screen as a drag pad: turns the movement of the primary pointer (button 0, the
// first touch) since the previous frame into two axes, Horizontal and Vertical, each -1..1.
// The reference point moves to the pointer at the end of every drag frame, so a finger held
// still gives 0 on both axes. Both axes are measured in screen widths, so a movement of one
// screen width gives the same magnitude across or up the screen on any aspect ratio.
// The movement is taken over the last REFERENCE_FRAME_SECONDS of real time, not over the last
// frame, so a drag steers the same at any frame rate: at 60 frames a second that is the
// movement since the previous frame, a longer frame counts the share of its movement that
// falls in that time, and shorter frames are summed until they cover it.
// InputProvider copies the axes into PlayerInputData every frame; it runs after this type
// (execution order), so it reads this frame's values.
#pragma once

#include <array>

#include "engine/math/Math.h"
#include "engine/world/Component.h"

class ScreenSpaceJoytick : public engine::Behaviour {
public:
    /// The span the axes measure the movement over, seconds: one frame at 60 frames a
    /// second, the rate screenThresholdRatio and minThreshold are set for.
    static constexpr float REFERENCE_FRAME_SECONDS = 1.0f / 60.0f;

    /// Fraction of the screen width one frame's movement must cover to reach an axis of 1.
    float screenThresholdRatio = 0.5f;
    /// Dead zone: an axis whose magnitude is at most this reads 0.
    float minThreshold = 0.02f;
    /// Smoothing uses the real frame delta instead of the scaled one.
    bool useUnscaledDeltaTime = false;
    /// The axes approach the per-frame values at the lerp speeds instead of taking them.
    bool useSmoothInput = false;
    /// Interpolation rate per second of the horizontal axis (smoothing only).
    float xLerpSpeed = 5.0f;
    /// Interpolation rate per second of the vertical axis (smoothing only).
    float yLerpSpeed = 5.0f;
    /// Write both axes to the log every frame: "hor : <h> , ver : <v>".
    bool debug = false;

    float Horizontal() const { return _horizontal; }
    float Vertical() const { return _vertical; }
    /// The real frame delta with useUnscaledDeltaTime, the scaled one otherwise, seconds.
    float DeltaTime() const;

    /// Reads the screen size, once: both divisors are the screen width.
    void Setup();
    /// One sampling step: press, release, drag, dead zone, log.
    void UpdateAllData();
    void HandleMouseDown();
    void HandleMouseUp();
    void HandleMouseDrag();
    float ScaleInActualRatio(float value) const { return value / screenThresholdRatio; }
    void UpdateStartPositionX();
    void UpdateStartPositionY();

    void OnFirstFrame() override { Setup(); }
    void Tick() override { UpdateAllData(); }

    static void Describe(engine::TypeBuilder<ScreenSpaceJoytick>& t);

private:
    // The pointer where this drag's earlier frames left it, with the real delta of the frame
    // that took each: enough to reach one reference frame back at up to 1,920 frames a second
    // (faster, the movement is measured over what they cover).
    struct Sample {
        engine::Vector2 at;  // normalised, as _startX and _startY
        float seconds;
    };
    static constexpr int HISTORY = 32;

    /// Where the pointer was REFERENCE_FRAME_SECONDS ago, on the line between the samples
    /// around that moment; where the drag began when it is younger.
    engine::Vector2 OneReferenceFrameAgo(engine::Vector2 now) const;
    void RememberSample(engine::Vector2 at);

    float _horizontal = 0.0f;
    float _vertical = 0.0f;
    float _screenXSize = 0.0f;  // pixels: divides pointer x
    float _screenYSize = 0.0f;  // pixels: divides pointer y (the screen width too)
    bool _dragging = false;     // a press began while running and has not been released
    float _startX = 0.0f;       // normalised pointer x at the previous sample
    float _startY = 0.0f;
    std::array<Sample, HISTORY> _history{};  // a ring, newest at _historyNewest
    int _historyNewest = 0;
    int _historySize = 0;
};
