/*
 * Passes every haptic request through one gate. The Trigger methods and Haptic choose a pattern,
 * Request wraps its playing in a function, and HandleHapticTrigger runs that function at once or
 * not at all. The one state kept here is the time of the last request let through; the on/off
 * setting is read from the preferences on each request, so a change counts from the next one.
 */
#include "game/feedback/HapticSystem.h"

#include <cmath>
#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/platform/Haptics.h"
#include "engine/world/World.h"

using engine::HapticPattern;
using engine::World;

void HapticSystem::Describe(engine::TypeBuilder<HapticSystem>& t) {
    t.Base<engine::DataAsset>()
        .Field<&HapticSystem::minRequestDuration>("minRequestDuration", engine::AtLeast(0))
        .Unit("seconds")
        .Operation<&HapticSystem::TriggerDefault>("TriggerDefault")
        .Operation<&HapticSystem::TriggerVibrate>("TriggerVibrate")
        .Operation<&HapticSystem::TriggerSelection>("TriggerSelection")
        .Operation<&HapticSystem::TriggerSuccess>("TriggerSuccess")
        .Operation<&HapticSystem::TriggerWarning>("TriggerWarning")
        .Operation<&HapticSystem::TriggerFailure>("TriggerFailure")
        .Operation<&HapticSystem::TriggerLightImpact>("TriggerLightImpact")
        .Operation<&HapticSystem::TriggerMediumImpact>("TriggerMediumImpact")
        .Operation<&HapticSystem::TriggerHeavyImpact>("TriggerHeavyImpact")
        .Operation<&HapticSystem::Haptic>("Haptic")
        .Operation<&HapticSystem::SetHapticsActive>("SetHapticsActive");
}

bool HapticSystem::HapticsActive() const {
    World* world = this->world();
    // Any stored number other than 1 reads as off.
    return !world || world->prefs().GetInt(HAPTICS_ACTIVE_KEY_PREF, 1) == 1;
}

void HapticSystem::SetHapticsActive(bool active) {
    // Without a world there is nowhere to store the setting, and the call has no effect.
    if (World* world = this->world())
        world->prefs().SetInt(HAPTICS_ACTIVE_KEY_PREF, active ? 1 : 0);
}

void HapticSystem::TriggerDefault() {
    Request(HapticPattern::Default);
}
void HapticSystem::TriggerVibrate() {
    Request(HapticPattern::Vibrate);
}
void HapticSystem::TriggerSelection() {
    Request(HapticPattern::Selection);
}
void HapticSystem::TriggerSuccess() {
    Request(HapticPattern::Success);
}
void HapticSystem::TriggerWarning() {
    Request(HapticPattern::Warning);
}
void HapticSystem::TriggerFailure() {
    Request(HapticPattern::Failure);
}
void HapticSystem::TriggerLightImpact() {
    Request(HapticPattern::LightImpact);
}
void HapticSystem::TriggerMediumImpact() {
    Request(HapticPattern::MediumImpact);
}
void HapticSystem::TriggerHeavyImpact() {
    Request(HapticPattern::HeavyImpact);
}

void HapticSystem::Haptic(HapticPattern type) {
    // Compared as a number because an enum filled from data can hold a value that no enumerator
    // has.
    int number = int(type);
    if (number < int(HapticPattern::Selection) || number > int(HapticPattern::None)) {
        if (World* world = this->world())
            world->log().Warning("HapticSystem.Haptic: " + std::to_string(number) +
                                 " is not a haptic type (0 to 7)");
        return;
    }
    Request(type);
}

void HapticSystem::Request(HapticPattern pattern) {
    // Capturing `this` is fine here because the gate calls the function before it returns and does
    // not keep it.
    HandleHapticTrigger([this, pattern] {
        if (World* world = this->world()) world->Service<engine::Haptics>().Play(pattern);
    });
}

void HapticSystem::HandleHapticTrigger(const std::function<void()>& hapticFunc) {
    if (!CanTriggerHaptic()) return;
    if (hapticFunc) hapticFunc();
    // The world can be used without a check because CanTriggerHaptic refuses when there is none.
    // The time is noted even when `hapticFunc` is empty.
    _lastRequestTime = world()->time().GameTime();
}

bool HapticSystem::CanTriggerHaptic() const {
    World* world = this->world();
    if (!world || !HapticsActive()) return false;
    // The absolute value matters when game time starts over while this asset keeps its old time:
    // going from 50 s back to 0 gives 50 and passes, where a signed difference would block
    // requests until the clock caught up. The comparison is strict, so even with a minimum of 0 a
    // second request at the same game time is dropped. With 0.1, after one played at 1.00 a
    // request at 1.05 is dropped and one at 1.12 plays.
    return std::abs(world->time().GameTime() - _lastRequestTime) > double(minRequestDuration);
}
