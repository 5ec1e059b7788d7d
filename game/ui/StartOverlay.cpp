/*
 * Holds the follower at speed 0 from the first frame until a press. OnFirstFrame saves the speed
 * and the hand's resting place, Tick sweeps the hand while it waits, and Start ends the wait for
 * good through `_started`.
 */
#include "game/ui/StartOverlay.h"

#include <cmath>
#include <numbers>

#include "engine/core/TypeInfo.h"
#include "engine/spline/TrackFollower.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

void StartOverlay::Describe(engine::TypeBuilder<StartOverlay>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&StartOverlay::overlay>("overlay")
        .Field<&StartOverlay::hand>("hand")
        .RequiredField<&StartOverlay::follower>("follower")
        .Field<&StartOverlay::sweep>("sweep")
        .Field<&StartOverlay::sweepsPerSecond>("sweepsPerSecond", engine::AtLeast(0));
}

void StartOverlay::OnFirstFrame() {
    if (!_missing.Require<&StartOverlay::follower>(*this, "OnFirstFrame") ||
        !_missing.Require<&StartOverlay::overlay>(*this, "OnFirstFrame"))
        return;
    // Saved before the next line zeroes it, or Start would give back 0.
    _speed = follower->speed;
    follower->speed = 0.0f;
    overlay->SetActive(true);
    if (hand) _handPlace = hand->transform().LocalPosition();
    // A press already down as the level comes up (a finger held through the load) starts it.
    if (world().pointer().Held()) Start();
}

void StartOverlay::Tick() {
    if (_started || !follower || !overlay) return;
    if (world().pointer().WentDown()) {
        Start();
        return;
    }
    // Unscaled, so the hand keeps sweeping at a time scale of 0.
    _elapsed += world().time().UnscaledDeltaTime();
    if (!hand) return;
    // At 0.8 sweeps per second a full cycle takes 1.25 s: with `sweep` 90 the hand is at +90 after
    // 0.3125 s.
    float phase = std::sin(2.0f * std::numbers::pi_v<float> * sweepsPerSecond * _elapsed);
    hand->transform().SetLocalPosition(_handPlace + engine::Vector3(sweep * phase, 0, 0));
}

// Uses both references unchecked; each caller tests them first.
void StartOverlay::Start() {
    _started = true;
    follower->speed = _speed;
    overlay->SetActive(false);
}
