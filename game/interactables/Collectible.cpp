/*
 * Turns the touch of a cable into a longer cable. OnCollided looks for a Cable on the touching
 * object or its parents, then sets off two independent effects: a tween of the coil's magnet
 * deformer, and a routine that asks the cable for fragments one at a time and passes each to
 * AnimateFragment. The routine lives across frames, so it holds the cable by Ref and tests it
 * again before each fragment.
 */
#include "game/interactables/Collectible.h"

#include "engine/core/TypeInfo.h"
#include "engine/deform/MagnetDeformer.h"
#include "engine/tween/Tweens.h"
#include "engine/world/World.h"
#include "game/cable/Cable.h"

void Collectible::Describe(engine::TypeBuilder<Collectible>& t) {
    t.Base<BasicInteractable>()
        .Field<&Collectible::effect>("effect")
        .Field<&Collectible::magnetDeformerMaxFactor>("magnetDeformerMaxFactor")
        .Field<&Collectible::magnetDeformerTweenDuration>("magnetDeformerTweenDuration",
                                                          engine::AtLeast(0))
        .Unit("seconds")
        .RequiredField<&Collectible::magnetDeformer>("magnetDeformer")
        .Field<&Collectible::stackCount, 0, Cable::MAX_FRAGMENTS>("stackCount")
        .Field<&Collectible::stackStartScale>("stackStartScale")
        .Field<&Collectible::stackScaleDuration>("stackScaleDuration", engine::AtLeast(0))
        .Unit("seconds")
        .Field<&Collectible::stackCreationInterval>("stackCreationInterval", engine::AtLeast(0))
        .Unit("seconds")
        .Field<&Collectible::scaleUpEase>("scaleUpEase")
        .Field<&Collectible::scaleDownEase>("scaleDownEase")
        .Operation<&Collectible::MagnetAnimation>("MagnetAnimation")
        .Operation<&Collectible::AddFragmentsToCable>("AddFragmentsToCable");
}

void Collectible::OnCollided(engine::SceneObject& go) {
    Cable* cable = go.GetComponentInParent<Cable>();
    if (!cable) return;
    MagnetAnimation();
    AddFragmentsToCable(cable);
}

void Collectible::MagnetAnimation() {
    // Without a deformer only the tween is skipped: OnCollided still goes on to feed the cable.
    if (!_missing.Require<&Collectible::magnetDeformer>(*this, "MagnetAnimation")) return;
    engine::MagnetDeformer* deformer = magnetDeformer.Get();
    // Owned by the deformer: the tween dies with it and never calls the setter after.
    world().Service<engine::Tweens>().Float(
        [deformer] { return deformer->Factor(); }, [deformer](float f) { deformer->SetFactor(f); },
        magnetDeformerMaxFactor, magnetDeformerTweenDuration, deformer);
}

void Collectible::AddFragmentsToCable(Cable* cable) {
    if (!cable) return;
    StartRoutine(AddFragmentsToCableByAnimating(cable));
}

engine::Routine Collectible::AddFragmentsToCableByAnimating(engine::Ref<Cable> cable) {
    for (int i = 0; i < stackCount; ++i) {
        if (!cable) co_return;  // the cable went with its scene
        // A null result skips the animation but not the wait, and the pass still counts towards
        // stackCount.
        if (engine::SceneObject* fragment = cable->AddNewFragmentToFirst())
            AnimateFragment(*fragment);
        co_await engine::WaitSeconds(stackCreationInterval);
    }
}

void Collectible::AnimateFragment(engine::SceneObject& fragment) {
    engine::Tweens& tweens = world().Service<engine::Tweens>();
    engine::Transform& target = fragment.transform();
    // The steps run one after the other, so a fragment takes twice stackScaleDuration: 0.4 seconds
    // by default, longer than the 0.15 between fragments, so neighbours animate at the same time.
    tweens.Sequence()
        .Append(tweens.Scale(target, stackStartScale, stackScaleDuration))
        .Append(tweens.Scale(target, {1.0f, 1.0f, 1.0f}, stackScaleDuration));
}
