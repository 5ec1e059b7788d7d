// The cable coil. When the plug end of a cable touches it, the coil pulls its own mesh in
// through its magnet deformer and feeds `stackCount` fragments into the cable at the plug
// end, one every `stackCreationInterval` seconds, each shrinking to `stackStartScale` and
// growing back, so the cable grows out of the plug. The first fragment comes inside the
// contact report; the rest come from a timed routine of this component, which ends with it:
// a coil destroyed at the end of its first contact's frame gives the cable one fragment only.
#pragma once

#include "engine/tween/Easing.h"
#include "game/common/MissingReferences.h"
#include "game/interactables/BasicInteractable.h"

namespace engine {
class MagnetDeformer;
class Routine;
class SceneObject;
}  // namespace engine
class Cable;

class Collectible : public BasicInteractable {
public:
    /// No operation reads it.
    engine::Ref<engine::SceneObject> effect;
    /// Factor the magnet deformer is tweened to on pick-up.
    float magnetDeformerMaxFactor = 0.0f;
    /// Duration of that tween, seconds.
    float magnetDeformerTweenDuration = 0.0f;
    /// The deformer on the coil's own mesh.
    engine::Ref<engine::MagnetDeformer> magnetDeformer;
    /// Fragments added per pick-up, 0..Cable::MAX_FRAGMENTS in files; read anew before each one.
    int stackCount = 3;
    /// Intermediate scale of a new fragment.
    engine::Vector3 stackStartScale{0.5f, 0.5f, 0.5f};
    /// Each of the two scale steps of a new fragment, seconds.
    float stackScaleDuration = 0.2f;
    /// Wait after each added fragment, scaled seconds.
    float stackCreationInterval = 0.15f;
    /// No operation reads them: the fragment animation uses the default easing.
    engine::Easing scaleUpEase{engine::Ease::OutSine};
    engine::Easing scaleDownEase{engine::Ease::OutBounce};

    /// The pick-up: the magnet tween and the fragment routine, when a Cable is on go or above.
    void OnCollided(engine::SceneObject& go) override;
    /// Tweens the magnet deformer's factor to magnetDeformerMaxFactor.
    void MagnetAnimation();
    /// Starts the fragment routine on this component (for level bindings).
    void AddFragmentsToCable(Cable* cable);
    /// stackCount fragments at the plug end, each followed by a wait of stackCreationInterval.
    engine::Routine AddFragmentsToCableByAnimating(engine::Ref<Cable> cable);
    /// A new fragment shrinks to stackStartScale and grows back to full size.
    void AnimateFragment(engine::SceneObject& fragment);

    static void Describe(engine::TypeBuilder<Collectible>& t);

private:
    MissingReferences _missing;
};
