/*
 * Samples the pointer once per Tick and converts its movement since the last sample into two
 * clamped axes. Setup must come first, because the divisors it stores start at 0. After that each
 * step handles press, release and drag in turn, then zeroes small values; the start point and the
 * dragging flag carry over between frames.
 */
#include "game/player/ScreenSpaceJoytick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FloatText.h"
#include "engine/world/World.h"

namespace {
float Lerp(float a, float b, float t) {
    // Clamping t stops a long frame from overshooting: speed 5 with a 0.3 s delta gives 1.5, which
    // becomes 1 and lands on b.
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
}  // namespace

float ScreenSpaceJoytick::DeltaTime() const {
    const engine::Time& time = world().time();
    return useUnscaledDeltaTime ? time.UnscaledDeltaTime() : time.DeltaTime();
}

void ScreenSpaceJoytick::Setup() {
    const engine::Pointer& pointer = world().pointer();
    float width = float(pointer.ScreenWidth());
    float height = float(pointer.ScreenHeight());
    _screenXSize = width;
    // The width again, written as the height over the aspect so both axes share one unit.
    _screenYSize = height / (height / width);
}

void ScreenSpaceJoytick::UpdateAllData() {
    // Press runs before drag so that the start point is already fresh and the press frame itself
    // measures no movement.
    HandleMouseDown();
    HandleMouseUp();
    HandleMouseDrag();
    if (std::abs(_horizontal) <= minThreshold) _horizontal = 0.0f;
    if (std::abs(_vertical) <= minThreshold) _vertical = 0.0f;
    if (debug)
        world().log().Info("hor : " + engine::FloatText(_horizontal) +
                           " , ver : " + engine::FloatText(_vertical));
}

void ScreenSpaceJoytick::HandleMouseDown() {
    if (!world().pointer().WentDown()) return;
    _dragging = true;
    UpdateStartPositionX();
    UpdateStartPositionY();
}

void ScreenSpaceJoytick::HandleMouseUp() {
    if (!world().pointer().WentUp()) return;
    _horizontal = 0.0f;
    _dragging = false;
    _vertical = 0.0f;
}

void ScreenSpaceJoytick::HandleMouseDrag() {
    const engine::Pointer& pointer = world().pointer();
    if (!_dragging || !pointer.Held()) return;
    engine::Vector2 at = pointer.Position();
    // On a screen 1080 pixels wide, 54 pixels to the right are 0.05 of the width, and 0.05 / 0.5
    // gives 0.1.
    float rawX = ScaleInActualRatio(at.x / _screenXSize - _startX);
    float rawY = ScaleInActualRatio(at.y / _screenYSize - _startY);
    if (useSmoothInput) {
        _horizontal = Lerp(_horizontal, rawX, xLerpSpeed * DeltaTime());
        _vertical = Lerp(_vertical, rawY, yLerpSpeed * DeltaTime());
    } else {
        _horizontal = rawX;
        _vertical = rawY;
    }
    _horizontal = std::clamp(_horizontal, -1.0f, 1.0f);
    _vertical = std::clamp(_vertical, -1.0f, 1.0f);
    UpdateStartPositionX();
    UpdateStartPositionY();
}

void ScreenSpaceJoytick::UpdateStartPositionX() {
    _startX = world().pointer().Position().x / _screenXSize;
}

void ScreenSpaceJoytick::UpdateStartPositionY() {
    _startY = world().pointer().Position().y / _screenYSize;
}
