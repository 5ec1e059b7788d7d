/*
 * Takes charge in integer units and carries a phone through to its full state. Charge is the way
 * in: it caps the sum, advances the image and, at capacity, hands over to PerformCharged or, on
 * the level-end phone, to the win and then the tip-over or the celebration. `_charged` then
 * refuses further charge and new bolt spawners. CollideWithCharger and CollideExitCharger work as
 * a pair beside this, moving the body with opposing tweens. Effects spread over time run as
 * routines, which check their references again after a wait.
 */
#include "game/interactables/Chargeable.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/core/TypeInfo.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"
#include "game/feedback/HapticSystem.h"
#include "game/flow/GameStateManager.h"

void Chargeable::Describe(engine::TypeBuilder<Chargeable>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&Chargeable::levelEndCanvas>("levelEndCanvas")
        .RequiredField<&Chargeable::levelEndFullCharge>("levelEndFullCharge")
        .RequiredField<&Chargeable::_hapticSystem>("_hapticSystem")
        .RequiredField<&Chargeable::boltEffect>("boltEffect")
        .RequiredField<&Chargeable::phoneGameObj>("phoneGameObj")
        .RequiredField<&Chargeable::_collider>("_collider")
        .Field<&Chargeable::levelEndPhone>("levelEndPhone")
        .RequiredField<&Chargeable::chargeImg>("chargeImg")
        .Field<&Chargeable::maxCharge, 1, MAX_CHARGE>("maxCharge")
        .Field<&Chargeable::currentCharge, 0, MAX_CHARGE>("currentCharge")
        .Field<&Chargeable::_chargeStart>("_chargeStart")
        .Field<&Chargeable::_charged>("_charged")
        .Field<&Chargeable::OnCharged>("OnCharged")
        .Field<&Chargeable::ChargedHaptic>("ChargedHaptic")
        .Field<&Chargeable::OnCharging>("OnCharging")
        .Field<&Chargeable::OnUnplugged>("OnUnplugged")
        .Operation<&Chargeable::Charge>("Charge")
        .Operation<&Chargeable::SetChargeAmount>("SetChargeAmount")
        .Operation<&Chargeable::UpdateCurrentCharge>("UpdateCurrentCharge")
        .Operation<&Chargeable::CollideWithCharger>("CollideWithCharger")
        .Operation<&Chargeable::CollideExitCharger>("CollideExitCharger")
        .Operation<&Chargeable::PerformCharged>("PerformCharged")
        .Operation<&Chargeable::LevelEndPhoneAnimation>("LevelEndPhoneAnimation")
        .Operation<&Chargeable::BoltEffects>("BoltEffects")
        .Operation<&Chargeable::BoltEffectStop>("BoltEffectStop")
        .Operation<&Chargeable::StayForHaptic>("StayForHaptic");
}

namespace {
// 100 charge units fill an image, whatever the phone's capacity.
constexpr float FILL_UNITS = 100.0f;
constexpr float PUSH_BACK_Z = 0.4f;
constexpr float PUSH_SECONDS = 0.1f;
constexpr float TIP_OVER_DEGREES = 90.0f;
constexpr float TIP_OVER_SECONDS = 0.9f;
constexpr double CELEBRATION_STEP_SECONDS = 0.7;
// Shorter than CELEBRATION_STEP_SECONDS by 0.05 s, so the first camera shake is over before the
// second begins.
constexpr float SHAKE_SECONDS = 0.65f;
constexpr float SHAKE_STRENGTH = 0.1f;
constexpr double BOLT_SECONDS = 0.2;
constexpr float BOLT_SPREAD = 0.2f;
constexpr float BOLT_HEIGHT = 0.7f;
constexpr double HAPTIC_DELAY_SECONDS = 0.6;
}  // namespace

void Chargeable::Charge(int amount) {
    if (_charged) return;
    // Checked before any change, so a phone without its image is left as it was.
    if (!_missing.Require<&Chargeable::chargeImg>(*this, "Charge")) return;
    // Summed wide and kept at the capacity: event-hook arguments and code may pass any int,
    // not only the charges files keep.
    int64_t charge = int64_t(currentCharge) + amount;
    // With a capacity of 100, a charge of 95 plus 10 makes 105 and is stored as 100. A negative
    // amount lowers the charge, and the sum may pass below zero; INT_MIN is the only lower bound,
    // there to keep the narrowing to int in range.
    currentCharge = charge >= maxCharge ? maxCharge : int(std::max<int64_t>(charge, INT_MIN));
    // Advances from whatever the image shows rather than being computed from currentCharge, so the
    // starting fill has to be set on the image itself. An amount of 1 adds 0.01.
    chargeImg->SetFillAmount(chargeImg->FillAmount() + float(amount) / FILL_UNITS);
    if (currentCharge >= maxCharge) {
        if (levelEndPhone) {
            // Without a manager the win is skipped, but the phone still becomes charged and plays
            // its ending.
            if (GameStateManager* manager = GameStateManager::Find(world())) manager->Win();
            _charged = true;
            // The charge was just capped at maxCharge, so this really tests the capacity: a phone
            // that holds 60 tips over, one that holds 100 celebrates.
            if (currentCharge < 100)
                LevelEndPhoneAnimation();
            else
                StartRoutine(LevelEndAnimations());
            // Leaves before the OnCharging below: the celebration raises that event itself, in its
            // own rhythm, and the tip-over does not raise it.
            return;
        }
        PerformCharged();
    }
    OnCharging.Invoke();
}

// Without a collider it returns before any change, so the phone is not marked full and OnCharged
// stays silent. Switching the collider off ends the plug's contact reports, which in turn lets the
// charger's reset routine run out and call CollideExitCharger.
void Chargeable::PerformCharged() {
    if (!_missing.Require<&Chargeable::_collider>(*this, "PerformCharged")) return;
    _collider->SetEnabled(false);
    // Set before the event, so a listener of OnCharged that calls Charge or BoltEffects is already
    // refused.
    _charged = true;
    OnCharged.Invoke();
}

void Chargeable::CollideWithCharger() {
    if (levelEndPhone) return;
    if (!_missing.Require<&Chargeable::phoneGameObj>(*this, "CollideWithCharger")) return;
    // Ends the opposite tween first, so that two tweens do not drive the same local z. Before the
    // first come-front there is none to end, hence the test of both handles.
    if (phoneComeFront && phoneGoBack) phoneComeFront.Kill(true);
    phoneGoBack = world()
                      .Service<engine::Tweens>()
                      .LocalMoveZ(*phoneGameObj, PUSH_BACK_Z, PUSH_SECONDS)
                      .SetEase(engine::Ease::Linear);
}

void Chargeable::CollideExitCharger() {
    // On the level-end phone the whole exit is skipped, OnUnplugged included.
    if (levelEndPhone) return;
    // A missing body skips only the movement; OnUnplugged below is still raised.
    if (_missing.Require<&Chargeable::phoneGameObj>(*this, "CollideExitCharger")) {
        if (phoneComeFront && phoneGoBack) phoneGoBack.Kill(true);
        phoneComeFront = world()
                             .Service<engine::Tweens>()
                             .LocalMoveZ(*phoneGameObj, 0.0f, PUSH_SECONDS)
                             .SetEase(engine::Ease::Linear);
    }
    // Last: a listener may destroy the phone.
    OnUnplugged.Invoke();
}

void Chargeable::LevelEndPhoneAnimation() {
    engine::Transform* parent = transform().Parent();
    if (!parent) {
        _missing.ErrorOnce(*this, "LevelEndPhoneAnimation.parent",
                           "the phone has no parent to tip over; LevelEndPhoneAnimation does "
                           "nothing");
        return;
    }
    // The parent is turned, not the phone, so the pivot is the parent's origin and everything else
    // under that parent tips along.
    world()
        .Service<engine::Tweens>()
        .LocalRotate(*parent, {TIP_OVER_DEGREES, 0.0f, 0.0f}, TIP_OVER_SECONDS,
                     engine::RotateMode::LocalAxisAdd)
        .SetEase(engine::Ease::InCubic);
}

engine::Routine Chargeable::LevelEndAnimations() {
    const char* operation = "LevelEndAnimations";
    // All three references are checked before the first step, so an incomplete setup gives no
    // celebration at all, rather than half of one: neither OnCharging nor OnCharged is raised.
    if (!_missing.Require<&Chargeable::levelEndCanvas>(*this, operation) ||
        !_missing.Require<&Chargeable::levelEndFullCharge>(*this, operation) ||
        !_missing.Require<&Chargeable::_hapticSystem>(*this, operation))
        co_return;
    OnCharging.Invoke();
    // Tested again because a listener of the OnCharging just raised may have destroyed either
    // object.
    if (levelEndCanvas) levelEndCanvas->SetActive(false);
    if (levelEndFullCharge) levelEndFullCharge->SetActive(true);
    ShakeMainCamera();
    RequestWarningHaptic();
    co_await engine::WaitSeconds(CELEBRATION_STEP_SECONDS);
    OnCharging.Invoke();
    ShakeMainCamera();
    RequestWarningHaptic();
    co_await engine::WaitSeconds(CELEBRATION_STEP_SECONDS);
    OnCharged.Invoke();
}

void Chargeable::ShakeMainCamera() {
    engine::Camera* camera = engine::Camera::Main(world());
    if (!camera) {
        _missing.ErrorOnce(*this, "ShakeMainCamera",
                           "no main camera to shake; the celebration goes on without it");
        return;
    }
    world()
        .Service<engine::Tweens>()
        .ShakePosition(camera->transform(), SHAKE_SECONDS,
                       {SHAKE_STRENGTH, SHAKE_STRENGTH, SHAKE_STRENGTH}, 10, 90.0f, false, true)
        .SetEase(engine::Ease::Linear);
}

void Chargeable::RequestWarningHaptic() {
    // A listener of OnCharging may have destroyed the asset since the routine began.
    if (_missing.Require<&Chargeable::_hapticSystem>(*this, "LevelEndAnimations"))
        _hapticSystem->TriggerWarning();
}

void Chargeable::BoltEffects() {
    // A repeated call while the spawner is on is refused, so it starts no second stream of bolts.
    if (_chargeStart || _charged) return;
    if (!_missing.Require<&Chargeable::boltEffect>(*this, "BoltEffects")) return;
    // Must come before the start: EffectSpawner loops on this flag, and a routine whose first step
    // ran at once would find it false and end.
    _chargeStart = true;
    StartRoutine(EffectSpawner());
}

engine::Routine Chargeable::EffectSpawner() {
    // BoltEffectStop only clears the flag, so the routine notices at its next pass, up to 0.2 s
    // later. Becoming full does not clear it: bolts go on until BoltEffectStop is called.
    while (_chargeStart) {
        // Looked up on every pass, since the template may have been destroyed during the wait.
        if (!_missing.Require<&Chargeable::boltEffect>(*this, "EffectSpawner")) co_return;
        engine::Vector3 p = transform().LocalPosition();
        float r = world().random().Range(-BOLT_SPREAD, BOLT_SPREAD);
        engine::Ref<engine::SceneObject> bolt = world().Instantiate(
            *boltEffect, transform().Position(), engine::IdentityRotation(), &transform());
        if (bolt) bolt->transform().SetLocalPosition({p.x + r, p.y + BOLT_HEIGHT, p.z});
        co_await engine::WaitSeconds(BOLT_SECONDS);
    }
}

void Chargeable::StayForHaptic() {
    // Each call starts a routine of its own, so two calls within 0.6 s give two haptics.
    StartRoutine(HapticNumerator());
}

engine::Routine Chargeable::HapticNumerator() {
    co_await engine::WaitSeconds(HAPTIC_DELAY_SECONDS);
    // Checked after the wait, not before, because the reference may have gone in those 0.6 s.
    if (_missing.Require<&Chargeable::_hapticSystem>(*this, "StayForHaptic"))
        _hapticSystem->TriggerHeavyImpact();
}
