// The charging look of a phone, driven by its hooks. Each charge step switches the charge
// deformer on until 0.3 s after the last step and, unless the last punch is still running,
// punches the scale upward; when the phone is full it jumps once in place and then raises
// the magnet deformer's factor, which stays there. Listens to the phone only while enabled.
#pragma once

#include "engine/core/Routine.h"
#include "engine/tween/TweenHandle.h"
#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class Deformer;
class MagnetDeformer;
}  // namespace engine
class Chargeable;

class PhoneChargeDeformer : public engine::Behaviour {
public:
    /// The last punch-scale tween.
    engine::TweenHandle punchTween;
    /// On while charge steps follow each other.
    engine::Ref<engine::Deformer> chargeDeformer;
    /// Its factor is tweened when the phone is full.
    engine::Ref<engine::MagnetDeformer> magnetDeformer;
    /// The phone whose hooks drive this component.
    engine::Ref<Chargeable> chargeable;
    /// Factor the magnet deformer is tweened to.
    float magnetDeformerMaxFactor = 4.0f;
    /// Duration of the magnet tween, seconds.
    float magnetDeformerTweenDuration = 0.25f;

    void OnEnabled() override;
    void OnDisabled() override;

    /// A charge step: deformer on, its reset restarted, a punch unless one is running.
    void AnimateChargeDeformer();
    void ToggleDeformer(bool active);
    /// Waits 0.3 s, then switches the charge deformer off.
    engine::Routine ResetDeformer();
    /// Full: a jump in place, then the magnet factor up to magnetDeformerMaxFactor.
    void AnimateMagnetDeformer();

    static void Describe(engine::TypeBuilder<PhoneChargeDeformer>& t);

private:
    void RaiseMagnetFactor();

    engine::RoutineHandle _resetRoutine;  // the reset routine started last
    // The phone the listeners were added to: removal goes there even if the field changed.
    engine::Ref<Chargeable> _listenedTo;
    MissingReferences _missing;
};
