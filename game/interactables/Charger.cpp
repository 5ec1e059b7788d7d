/*
 * Turns repeated contact reports into a steady flow of charge paid for with cable fragments. Two
 * sides share `_charging` and `_targetChargeable`: OnCollided and HandleCharge set them on each
 * report, while the Charge loop, started on the first frame, polls them and takes the stacks. The
 * reset routine is what ends charging, as no report says that contact is over. FragmentsToFill
 * stands apart and estimates the cable cost from the same durations.
 */
#include "game/interactables/Charger.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeInfo.h"
#include "engine/tween/Tweens.h"
#include "engine/world/World.h"
#include "game/cable/Cable.h"
#include "game/interactables/Chargeable.h"
#include "game/player/PlayerController.h"

void Charger::Describe(engine::TypeBuilder<Charger>& t) {
    t.Base<BasicInteractable>()
        .Field<&Charger::oneChargeStackDuration>("oneChargeStackDuration", engine::AtLeast(0))
        .Unit("seconds")
        .Field<&Charger::stackScaleDuration>("stackScaleDuration", engine::AtLeast(0))
        .Unit("seconds")
        .Field<&Charger::_playerController>("_playerController")
        .Field<&Charger::chargingResetDuration>("chargingResetDuration", engine::AtLeast(0))
        .Unit("seconds")
        .RequiredField<&Charger::cable>("cable")
        .Field<&Charger::chargeAmountByOneStack, 0, Chargeable::MAX_CHARGE>(
            "chargeAmountByOneStack")
        .Field<&Charger::stackStartScale>("stackStartScale")
        .Field<&Charger::currentChargeable>("currentChargeable")
        .Field<&Charger::_charging>("_charging")
        .Field<&Charger::_targetChargeable>("_targetChargeable")
        .Field<&Charger::OnChargingStarted>("OnChargingStarted")
        .Field<&Charger::OnChargingStopped>("OnChargingStopped")
        .Operation<&Charger::StopCharging>("StopCharging");
}

Chargeable* Charger::TargetChargeable() const {
    return _targetChargeable.Get();
}

void Charger::OnFirstFrame() {
    StartRoutine(Charge());
}

void Charger::OnCollided(engine::SceneObject& go) {
    if (!_missing.Require<&Charger::cable>(*this, "OnCollided")) return;
    if (cable->Finished()) {
        // Stops the stacks at once without raising an event; a reset routine already waiting still
        // runs out and calls StopCharging.
        _charging = false;
        return;
    }
    if (Chargeable* phone = go.GetComponentInParent<Chargeable>()) HandleCharge(*phone);
}

void Charger::HandleCharge(Chargeable& chargeable) {
    if (_targetChargeable.Get() != &chargeable) StartCharging(chargeable);
    _charging = true;
    // Only the newest countdown may live, or an older one would stop charging during contact. With
    // the default 0.1 s, reports at 0 and 0.02 s move the stop to 0.12 s.
    if (_resetRoutine) StopRoutine(_resetRoutine);
    _resetRoutine = StartRoutine(ResetChargingState());
}

void Charger::StartCharging(Chargeable& chargeable) {
    if (Chargeable* previous = _targetChargeable.Get()) previous->CollideExitCharger();
    // Stored before the event, so listeners of OnChargingStarted already see the new phone in
    // TargetChargeable().
    _targetChargeable = &chargeable;
    chargeable.CollideWithCharger();
    OnChargingStarted.Invoke();
}

void Charger::StopCharging() {
    if (Chargeable* target = _targetChargeable.Get()) target->CollideExitCharger();
    // Raised before the flag falls, so listeners may still see Charging() as true.
    OnChargingStopped.Invoke();
    _charging = false;
}

// With the defaults, 95 missing units need 95 stacks; the 0.4 s sequence over 0.25 s rounds up to
// 2 stacks per fragment, so the answer is (95 + 1) / 2 = 48.
int Charger::FragmentsToFill(long long missingCharge) const {
    if (missingCharge <= 0) return 0;
    // An amount of 0 counts as 1, which keeps the division below valid.
    long long perStack = std::max(chargeAmountByOneStack, 1);
    long long stacks = (missingCharge + perStack - 1) / perStack;
    // A stack starting just as a sequence ends may find either fragment: taken as the next
    // one, so the figure is never below what the phone takes.
    double sequence = 2.0 * double(stackScaleDuration);
    long long perFragment =
        oneChargeStackDuration > 0.0f
            ? std::max(1LL, (long long)std::ceil(sequence / oneChargeStackDuration))
            : 1;
    // Capped at 2^30 so that the narrowing to int cannot overflow.
    return int(std::min<long long>((stacks + perFragment - 1) / perFragment, 1 << 30));
}

engine::Routine Charger::ResetChargingState() {
    co_await engine::WaitSeconds(chargingResetDuration);
    StopCharging();
}

engine::Routine Charger::Charge() {
    for (;;) {
        if (_charging) {
            ChargeOneStack(_targetChargeable.Get());
            // Runs its full length even if contact breaks and returns meanwhile, so quick touches
            // cannot charge faster than one stack per duration.
            co_await engine::WaitSeconds(oneChargeStackDuration);
        } else {
            co_await engine::NextFrame();
        }
    }
}

void Charger::ChargeOneStack(Chargeable* chargeable) {
    if (!_missing.Require<&Charger::cable>(*this, "ChargeOneStack")) return;
    if (cable->Finished() || !chargeable) return;
    chargeable->Charge(chargeAmountByOneStack);
    // The phone's listeners may have taken the cable or its head away meanwhile.
    if (!cable || cable->FragmentsLinked().empty()) return;
    if (engine::SceneObject* head = cable->FragmentsLinked().front().Get())
        AnimateFragment(head->transform());
}

void Charger::AnimateFragment(engine::Transform& fragment) {
    engine::Tweens& tweens = world().Service<engine::Tweens>();
    // The two steps run one after the other, 0.2 s each by default, and the removal waits for
    // both.
    tweens.Sequence()
        .Append(tweens.Scale(fragment, stackStartScale, stackScaleDuration)
                    .SetEase(engine::Ease::OutBounce))
        .Append(tweens.Scale(fragment, {0.0f, 0.0f, 0.0f}, stackScaleDuration))
        .OnComplete([target = cable] {
            if (target) target->RemoveFragmentFromFirst();
        });
}
