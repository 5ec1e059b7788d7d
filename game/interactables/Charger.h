// The charger on the plug: turns cable into phone charge. Contact comes as a report in every
// physics step, not as a start and an end, so each report with a phone keeps charging on and
// restarts a reset routine that stops charging `chargingResetDuration` seconds after the
// last report. A stack loop, running for the component's life, takes one stack per
// `oneChargeStackDuration` while charging: the phone gets `chargeAmountByOneStack` at once,
// and the plug-end fragment bounces down to `stackStartScale` (OutBounce) and shrinks to
// nothing (the default easing); when that sequence completes, whatever fragment is at the
// head then is removed. A new target phone is pushed back and raises OnChargingStarted; the
// old one comes forward. Charging stops (the phone comes forward, OnChargingStopped) when
// the reports end; the target is kept, so touching it again resumes quietly.
//
// A sequence whose fragment was removed before it finished (by an earlier sequence on the
// same fragment) is killed without completion by the tween layer, so it removes nothing.
// With the defaults (a stack every 0.25 s, sequences of 0.4 s) the next stack finds the same
// fragment at the head, and a lasting contact consumes one fragment per two stacks.
//
// A target phone destroyed since it was taken is skipped: no stack charges or consumes for it.
#pragma once

#include "engine/core/EventHook.h"
#include "engine/core/Routine.h"
#include "engine/math/Math.h"
#include "game/common/MissingReferences.h"
#include "game/interactables/BasicInteractable.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine
class Cable;
class Chargeable;
class PlayerController;

class Charger : public BasicInteractable {
public:
    /// Wait after each stack, scaled seconds (0 or more); read after the stack.
    float oneChargeStackDuration = 0.25f;
    /// Each of the two scale steps of a consumed fragment, seconds.
    float stackScaleDuration = 0.2f;
    /// Delay after the last contact report before charging stops, scaled seconds.
    float chargingResetDuration = 0.1f;
    /// The plug's cable.
    engine::Ref<Cable> cable;
    /// Charge added per stack, 0..Chargeable::MAX_CHARGE in files.
    int chargeAmountByOneStack = 1;
    /// Scale a consumed fragment bounces to before it shrinks.
    engine::Vector3 stackStartScale{0.5f, 0.5f, 0.5f};
    /// No operation reads or sets it.
    engine::Ref<Chargeable> currentChargeable;
    /// Raised each time the charger takes a new target phone.
    engine::EventHook<> OnChargingStarted;
    /// Raised each time charging stops for lack of contact.
    engine::EventHook<> OnChargingStopped;

    bool Charging() const { return _charging; }
    /// The fragments a lasting contact takes to add `missingCharge` to a phone: a stack per
    /// chargeAmountByOneStack, and one fragment for as many stacks as start while a consumed
    /// fragment's two scale steps last (two with the defaults).
    int FragmentsToFill(long long missingCharge) const;
    /// The phone being charged, kept after charging stops; nullptr before the first.
    Chargeable* TargetChargeable() const;

    void OnFirstFrame() override;
    /// Each report with a phone (a Chargeable on go or above) keeps charging it.
    void OnCollided(engine::SceneObject& go) override;
    /// Switches to the phone when it is not the target, charging on, reset routine restarted.
    void HandleCharge(Chargeable& chargeable);
    /// The old target comes forward, the new one is pushed back, OnChargingStarted.
    void StartCharging(Chargeable& chargeable);
    /// The target comes forward, OnChargingStopped, charging off.
    void StopCharging();
    /// Waits chargingResetDuration, then StopCharging.
    engine::Routine ResetChargingState();
    /// The stack loop: a stack and a wait of oneChargeStackDuration while charging, else a
    /// check every frame.
    engine::Routine Charge();
    /// Charges the phone and sends the plug-end fragment through its consumed animation.
    void ChargeOneStack(Chargeable* chargeable);
    /// Bounce down, shrink away, then remove the head fragment.
    void AnimateFragment(engine::Transform& fragment);

    static void Describe(engine::TypeBuilder<Charger>& t);

private:
    /// No operation reads it.
    engine::Ref<PlayerController> _playerController;
    bool _charging = false;
    engine::RoutineHandle _resetRoutine;  // the reset routine started last
    engine::Ref<Chargeable> _targetChargeable;
    MissingReferences _missing;
};
