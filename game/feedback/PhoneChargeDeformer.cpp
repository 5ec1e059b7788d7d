/*
 * Connects a phone's charging hooks to deformers and tweens. OnEnabled subscribes two methods:
 * AnimateChargeDeformer answers each charge step and AnimateMagnetDeformer answers the full
 * charge. The first keeps a routine and a tween handle between calls so that quick steps extend or
 * skip work instead of stacking it; the second is a chain, with the magnet tween started when the
 * jump completes.
 */
#include "game/feedback/PhoneChargeDeformer.h"

#include "engine/core/TypeInfo.h"
#include "engine/deform/MagnetDeformer.h"
#include "engine/tween/Tweens.h"
#include "engine/world/World.h"
#include "game/interactables/Chargeable.h"

void PhoneChargeDeformer::Describe(engine::TypeBuilder<PhoneChargeDeformer>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&PhoneChargeDeformer::chargeDeformer>("chargeDeformer")
        .RequiredField<&PhoneChargeDeformer::magnetDeformer>("magnetDeformer")
        .RequiredField<&PhoneChargeDeformer::chargeable>("chargeable")
        .Field<&PhoneChargeDeformer::magnetDeformerMaxFactor>("magnetDeformerMaxFactor")
        .Field<&PhoneChargeDeformer::magnetDeformerTweenDuration>("magnetDeformerTweenDuration",
                                                                  engine::AtLeast(0))
        .Unit("seconds")
        .Operation<&PhoneChargeDeformer::AnimateChargeDeformer>("AnimateChargeDeformer")
        .Operation<&PhoneChargeDeformer::ToggleDeformer>("ToggleDeformer")
        .Operation<&PhoneChargeDeformer::AnimateMagnetDeformer>("AnimateMagnetDeformer");
}

namespace {
constexpr double DEFORMER_ON_SECONDS = 0.3;
const engine::Vector3 PUNCH{0.0f, 2.0f, 0.0f};
constexpr float PUNCH_SECONDS = 0.4f;
constexpr int PUNCH_VIBRATO = 10;
constexpr float PUNCH_ELASTICITY = 1.0f;
constexpr float JUMP_POWER = 2.0f;
constexpr float JUMP_SECONDS = 0.2f;
}  // namespace

void PhoneChargeDeformer::OnEnabled() {
    // With no phone set nothing is subscribed and `_listenedTo` stays empty, so OnDisabled has
    // nothing to undo.
    if (!_missing.Require<&PhoneChargeDeformer::chargeable>(*this, "OnEnabled")) return;
    _listenedTo = chargeable;
    chargeable->OnCharging.AddListener<&PhoneChargeDeformer::AnimateChargeDeformer>(this);
    chargeable->OnCharged.AddListener<&PhoneChargeDeformer::AnimateMagnetDeformer>(this);
}

void PhoneChargeDeformer::OnDisabled() {
    // The phone may have been destroyed first, and its listeners with it; then there is nothing to
    // remove.
    if (Chargeable* phone = _listenedTo.Get()) {
        phone->OnCharging.RemoveListener<&PhoneChargeDeformer::AnimateChargeDeformer>(this);
        phone->OnCharged.RemoveListener<&PhoneChargeDeformer::AnimateMagnetDeformer>(this);
    }
    _listenedTo.Reset();
}

void PhoneChargeDeformer::AnimateChargeDeformer() {
    // The pending reset has to stop before a new one starts, or it would switch the deformer off
    // too early. With steps at 0 s and 0.2 s, the first reset would fire at 0.3 s; restarted, it
    // fires at 0.5 s.
    if (_resetRoutine) StopRoutine(_resetRoutine);
    ToggleDeformer(true);
    _resetRoutine = StartRoutine(ResetDeformer());
    // Two punches would drive the same scale at once. Since one lasts 0.4 s, a step 0.2 s after a
    // punch began renews the deformer's time but adds no punch.
    if (punchTween.IsAlive()) return;
    punchTween = world()
                     .Service<engine::Tweens>()
                     .PunchScale(transform(), PUNCH, PUNCH_SECONDS, PUNCH_VIBRATO, PUNCH_ELASTICITY)
                     .SetEase(engine::Ease::Linear);
}

void PhoneChargeDeformer::ToggleDeformer(bool active) {
    // An unset deformer stops just the switching: the caller's reset routine and punch still run.
    if (!_missing.Require<&PhoneChargeDeformer::chargeDeformer>(*this, "ToggleDeformer")) return;
    chargeDeformer->SetEnabled(active);
}

engine::Routine PhoneChargeDeformer::ResetDeformer() {
    co_await engine::WaitSeconds(DEFORMER_ON_SECONDS);
    ToggleDeformer(false);
}

void PhoneChargeDeformer::AnimateMagnetDeformer() {
    // The jump's target is the position read now, so the phone lands where it stood when the
    // charge completed.
    engine::Transform& own = transform();
    engine::Ref<PhoneChargeDeformer> self(this);
    world()
        .Service<engine::Tweens>()
        .Jump(own, own.Position(), JUMP_POWER, 1, JUMP_SECONDS, false)
        .SetEase(engine::Ease::InSine)
        .OnComplete([self] {
            if (self) self->RaiseMagnetFactor();
        });
}

void PhoneChargeDeformer::RaiseMagnetFactor() {
    // Checked after the jump, so a phone without a magnet deformer still jumps. The error names
    // the public operation that led here, not this private step.
    if (!_missing.Require<&PhoneChargeDeformer::magnetDeformer>(*this, "AnimateMagnetDeformer"))
        return;
    engine::MagnetDeformer* deformer = magnetDeformer.Get();
    // The tween reads and writes the factor through two functions, starting from its present
    // value, and nothing here brings it back down afterwards.
    world().Service<engine::Tweens>().Float(
        [deformer] { return deformer->Factor(); }, [deformer](float f) { deformer->SetFactor(f); },
        magnetDeformerMaxFactor, magnetDeformerTweenDuration, deformer);
}
