// The game's way to ask for haptic feedback: a shared data asset (assets/data/HapticSystem.json)
// that the phones call and event hooks bind to. On top of the world's Haptics it adds the
// player's on/off setting, kept only in the preferences store under "Haptics_Active" (a
// missing key counts as on), and a throttle that drops a request arriving no more than
// `minRequestDuration` seconds of game time after the last one played. Dropped requests
// are not queued and do not move the throttle, so a steady stream plays one haptic a little
// more often than every `minRequestDuration` seconds.
//
// It reaches the world through DataAsset::world(); with no world every request is dropped
// and the setting reads as on.
#pragma once

#include <functional>

#include "engine/data/DataAsset.h"
#include "engine/platform/HapticsBackend.h"

class HapticSystem : public engine::DataAsset {
public:
    static constexpr const char* HAPTICS_ACTIVE_KEY_PREF = "Haptics_Active";

    /// Minimum game time between two played requests, in seconds.
    float minRequestDuration = 0.1f;

    /// Read from the preferences store every time: true when it holds 1 (or nothing).
    bool HapticsActive() const;
    /// Stores 1 for on, 0 for off.
    void SetHapticsActive(bool active);

    void TriggerDefault();
    void TriggerVibrate();
    void TriggerSelection();
    void TriggerSuccess();
    void TriggerWarning();
    void TriggerFailure();
    void TriggerLightImpact();
    void TriggerMediumImpact();
    void TriggerHeavyImpact();
    /// The pattern of a haptic type, Selection (0) to None (7). None passes the gate like any
    /// request (and so moves the throttle) but plays nothing. A value outside 0..7 (an editor
    /// binding with a bad number) is refused with a warning and changes nothing.
    void Haptic(engine::HapticPattern type);

    /// The gate: runs `hapticFunc` (when it has one) and notes the time when
    /// CanTriggerHaptic() allows it; otherwise drops the request.
    void HandleHapticTrigger(const std::function<void()>& hapticFunc);
    /// Haptics are on and more than `minRequestDuration` of game time has passed since the
    /// last played request (the last played time starts at 0).
    bool CanTriggerHaptic() const;

    static void Describe(engine::TypeBuilder<HapticSystem>& t);

private:
    void Request(engine::HapticPattern pattern);

    // Game time of the last played request, seconds; not saved, 0 at the start of a run.
    double _lastRequestTime = 0.0;
};
