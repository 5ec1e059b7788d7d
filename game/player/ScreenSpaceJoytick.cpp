/*
 * Turns pointer positions into two axis values, once per tick. UpdateAllData handles press,
 * release and drag in that order, then applies the dead zone. A drag compares the pointer's
 * position now with the one a reference frame earlier, which is interpolated from a ring of past
 * samples. Positions are stored divided by the screen width, so Setup has to run before the first
 * drag.
 */
#include "game/player/ScreenSpaceJoytick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FloatText.h"
#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"
#include "game/player/InputOrder.h"

void ScreenSpaceJoytick::Describe(engine::TypeBuilder<ScreenSpaceJoytick>& t) {
    t.Base<engine::Behaviour>()
        .ExecutionOrder(input_order::JOYSTICK)
        .Field<&ScreenSpaceJoytick::screenThresholdRatio>("screenThresholdRatio", engine::Above(0))
        .Field<&ScreenSpaceJoytick::minThreshold>("minThreshold", engine::Between(0, 1))
        .Field<&ScreenSpaceJoytick::useUnscaledDeltaTime>("useUnscaledDeltaTime")
        .Field<&ScreenSpaceJoytick::useSmoothInput>("useSmoothInput")
        .Field<&ScreenSpaceJoytick::xLerpSpeed>("xLerpSpeed", engine::AtLeast(0))
        .Unit("per second")
        .Field<&ScreenSpaceJoytick::yLerpSpeed>("yLerpSpeed", engine::AtLeast(0))
        .Unit("per second")
        .Field<&ScreenSpaceJoytick::_horizontal>("_horizontal", engine::Between(-1, 1))
        .Field<&ScreenSpaceJoytick::_vertical>("_vertical", engine::Between(-1, 1))
        .Field<&ScreenSpaceJoytick::_screenXSize>("_screenXSize", engine::AtLeast(0))
        .Field<&ScreenSpaceJoytick::_screenYSize>("_screenYSize", engine::AtLeast(0))
        .Field<&ScreenSpaceJoytick::_dragging>("_dragging")
        .Field<&ScreenSpaceJoytick::_startX>("_startX")
        .Field<&ScreenSpaceJoytick::_startY>("_startY")
        .Field<&ScreenSpaceJoytick::debug>("debug");
}

namespace {
float Lerp(float a, float b, float t) {
    // Clamping t stops a long frame from overshooting: a speed of 5 with a delta of 0.3 s gives
    // 1.5, which becomes 1 and lands exactly on b.
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}
}  // namespace

float ScreenSpaceJoytick::DeltaTime() const {
    // Only the smoothing rate uses this choice; the sample history is timed in unscaled seconds
    // whatever the flag says.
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
    // Press comes before release so that a click begun and ended within one frame leaves _dragging
    // false and both axes at 0.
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
    _historySize = 0;  // a fresh drag: nothing before the press counts
    UpdateStartPositionX();
    UpdateStartPositionY();
}

void ScreenSpaceJoytick::HandleMouseUp() {
    if (!world().pointer().WentUp()) return;
    // Release zeroes the axes at once, even with smoothing on.
    _horizontal = 0.0f;
    _dragging = false;
    _vertical = 0.0f;
}

void ScreenSpaceJoytick::HandleMouseDrag() {
    const engine::Pointer& pointer = world().pointer();
    if (!_dragging || !pointer.Held()) return;
    engine::Vector2 at = pointer.Position();
    engine::Vector2 now{at.x / _screenXSize, at.y / _screenYSize};
    // On the press frame the history is empty, so this returns now and the raw movement is 0.
    engine::Vector2 from = OneReferenceFrameAgo(now);
    float rawX = ScaleInActualRatio(now.x - from.x);
    float rawY = ScaleInActualRatio(now.y - from.y);
    if (useSmoothInput) {
        _horizontal = Lerp(_horizontal, rawX, xLerpSpeed * DeltaTime());
        _vertical = Lerp(_vertical, rawY, yLerpSpeed * DeltaTime());
    } else {
        _horizontal = rawX;
        _vertical = rawY;
    }
    // Raw values can pass 1: with a ratio of 0.5, crossing 0.6 of the width gives 1.2, clamped to
    // 1.
    _horizontal = std::clamp(_horizontal, -1.0f, 1.0f);
    _vertical = std::clamp(_vertical, -1.0f, 1.0f);
    UpdateStartPositionX();
    UpdateStartPositionY();
    // Stored only after the measurement; stored earlier, the newest sample would be the current
    // position itself.
    RememberSample({_startX, _startY});
}

engine::Vector2 ScreenSpaceJoytick::OneReferenceFrameAgo(engine::Vector2 now) const {
    engine::Vector2 newer = now;
    float newerAge = 0.0f;
    // The newest sample was taken last frame, so its age is this frame's delta. Adding a sample's
    // own seconds then gives the age of the one before it. At 30 frames a second the first age is
    // 1/30, the share is 0.5, and the result lies halfway between that sample and now. The divisor
    // stays positive, because newerAge is below the reference length whenever age reaches it.
    float age = world().time().UnscaledDeltaTime();  // of the newest sample
    for (int k = 0; k < _historySize; ++k) {
        // Adding HISTORY keeps the index from going negative: newest 0 and k 1 give slot 31.
        const Sample& older = _history[size_t((_historyNewest - k + HISTORY) % HISTORY)];
        if (age >= REFERENCE_FRAME_SECONDS) {
            // Measured back from the older sample, so a frame of exactly the reference length
            // gives that sample bit for bit.
            float share = (age - REFERENCE_FRAME_SECONDS) / (age - newerAge);
            return older.at + (newer - older.at) * share;
        }
        newer = older.at;
        newerAge = age;
        age += older.seconds;
    }
    return newer;
}

void ScreenSpaceJoytick::RememberSample(engine::Vector2 at) {
    // Once 32 samples are held, each new one overwrites the oldest.
    _historyNewest = (_historyNewest + 1) % HISTORY;
    _history[size_t(_historyNewest)] = {at, world().time().UnscaledDeltaTime()};
    _historySize = std::min(_historySize + 1, HISTORY);
}

void ScreenSpaceJoytick::UpdateStartPositionX() {
    _startX = world().pointer().Position().x / _screenXSize;
}

void ScreenSpaceJoytick::UpdateStartPositionY() {
    _startY = world().pointer().Position().y / _screenYSize;
}
