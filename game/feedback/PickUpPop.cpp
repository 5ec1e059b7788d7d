/*
 * Plays a two-part pop on objects it is given: a label slides up while a puff grows, each driven
 * by its own tween that hides its object on completion. Play does all the work; the tween handles
 * and the remembered label position last between calls, so a replay can cancel what is running and
 * begin from the same place.
 */
#include "game/feedback/PickUpPop.h"

#include "engine/core/TypeInfo.h"
#include "engine/tween/Tweens.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

void PickUpPop::Describe(engine::TypeBuilder<PickUpPop>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&PickUpPop::label>("label")
        .RequiredField<&PickUpPop::puff>("puff")
        .Field<&PickUpPop::rise>("rise", engine::AtLeast(0))
        .Field<&PickUpPop::seconds>("seconds", engine::AtLeast(0))
        .Operation<&PickUpPop::Play>("Play");
}

namespace {
constexpr float PUFF_SECONDS = 0.35f;
constexpr float PUFF_SCALE = 1.6f;
}  // namespace

void PickUpPop::Play() {
    if (!_missing.Require<&PickUpPop::label>(*this, "Play") ||
        !_missing.Require<&PickUpPop::puff>(*this, "Play"))
        return;
    engine::Tweens& tweens = world().Service<engine::Tweens>();
    engine::Transform& text = label->transform();
    // Read at the first play only: during a replay the label may be partway up, and reading it
    // then would start each replay higher.
    if (!_started) _labelStart = text.LocalPosition();
    _started = true;
    // Stopped before anything is reset; a tween left running would keep moving its object and hide
    // it in the middle of the new play.
    _labelTween.Kill();
    _puffTween.Kill();
    text.SetLocalPosition(_labelStart);
    label->SetActive(true);
    engine::Ref<engine::SceneObject> shown = label;
    _labelTween = tweens.LocalMoveY(text, _labelStart.y + rise, seconds)
                      .SetEase(engine::Ease::OutCubic)
                      .OnComplete([shown] {
                          if (shown) shown->SetActive(false);
                      });
    engine::Transform& cloud = puff->transform();
    cloud.SetLocalScale({0.0f, 0.0f, 0.0f});
    puff->SetActive(true);
    engine::Ref<engine::SceneObject> swelling = puff;
    // The puff's time does not follow `seconds`: with the default 0.6 it is gone 0.25 s before the
    // label.
    _puffTween = tweens.Scale(cloud, {PUFF_SCALE, PUFF_SCALE, PUFF_SCALE}, PUFF_SECONDS)
                     .SetEase(engine::Ease::OutSine)
                     .OnComplete([swelling] {
                         if (swelling) swelling->SetActive(false);
                     });
}
