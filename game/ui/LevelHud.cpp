/*
 * Feeds the follower's travelled share to the bar, and turns changes in the cable's fragment count
 * into new text plus an effect for increases. With a pop element set, an increase starts a flight
 * whose completion calls Punch; without one, Punch runs immediately. _shown carries the last count
 * between frames and decides whether there is anything to do.
 */
#include "game/ui/LevelHud.h"

#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/spline/TrackFollower.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"
#include "game/cable/Cable.h"

void LevelHud::Describe(engine::TypeBuilder<LevelHud>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&LevelHud::cable>("cable")
        .RequiredField<&LevelHud::follower>("follower")
        .RequiredField<&LevelHud::cableText>("cableText")
        .RequiredField<&LevelHud::progressFill>("progressFill")
        .Field<&LevelHud::punch>("punch", engine::AtLeast(0))
        .Field<&LevelHud::pop>("pop")
        .Field<&LevelHud::popSeconds>("popSeconds", engine::AtLeast(0));
}

void LevelHud::LateTick() {
    // The bar and the counter check their references separately, so a missing one on the bar's
    // side does not stop the counter.
    if (_missing.Require<&LevelHud::progressFill>(*this, "LateTick") &&
        _missing.Require<&LevelHud::follower>(*this, "LateTick"))
        progressFill->SetFillAmount(follower->Percent());
    if (!_missing.Require<&LevelHud::cable>(*this, "LateTick") ||
        !_missing.Require<&LevelHud::cableText>(*this, "LateTick"))
        return;
    int count = int(cable->FragmentsLinked().size());
    if (count == _shown) return;
    engine::Transform& counter = cableText->transform();
    // The first pass records the counter's resting scale before a punch can disturb it, and plays
    // no effect. From -1 to 12 just writes "12"; 12 to 15 calls Pop(3); 15 to 14 changes the text
    // alone.
    if (_shown < 0) _counterScale = counter.LocalScale();
    if (_shown >= 0 && count > _shown) {
        if (pop)
            Pop(count - _shown);
        else
            Punch();
    }
    // Updated after the effect, which needs the old count for its difference. The counter shows
    // the new total straight away, not when the pop lands.
    _shown = count;
    cableText->text = std::to_string(count);
}

void LevelHud::Punch() {
    // Checked again because the pop's completion calls this later, when the text may be gone.
    if (!cableText || punch <= 0.0f) return;
    engine::Transform& counter = cableText->transform();
    // Stopping the old punch and restoring the resting scale first keeps quick repeated gains from
    // building on a half-finished swing.
    _punchTween.Kill();
    counter.SetLocalScale(_counterScale);
    _punchTween = world().Service<engine::Tweens>().PunchScale(
        counter, engine::Vector3(punch, punch, 0.0f), 0.3f, 6, 0.5f);
}

void LevelHud::Pop(int added) {
    // A coil's pieces arrive over a few frames: they join the pop already on its way.
    if (_popTween.IsAlive()) {
        // Two more pieces during a "+3" flight make it "+5"; its path and timing stay as they
        // were.
        _popAdded += added;
        pop->text = "+" + std::to_string(_popAdded);
        return;
    }
    _popAdded = added;
    engine::UiSystem& ui = world().Service<engine::UiSystem>();
    const engine::Camera* camera = engine::Camera::ForRendering(world());
    auto* place = pop->GetComponent<engine::RectTransform>();
    engine::Rect counterRect;
    // Without a camera, a rect to move or a counter position there is no path to fly, so the
    // counter punches at once.
    if (!camera || !place || !ui.ScreenRectOf(cableText->sceneObject(), counterRect)) {
        Punch();
        return;
    }
    // In the pop's canvas units, from its bottom-left: the screen's pixels over its scale.
    const auto* canvas = pop->sceneObject().GetComponentInParent<engine::Canvas>();
    float scale = canvas ? canvas->ScaleFactor(world().pointer().ScreenWidth(),
                                               world().pointer().ScreenHeight())
                         : 1.0f;
    engine::Vector3 plug =
        camera->WorldToScreenPoint(cable->transform().Position(), world().pointer().ScreenWidth(),
                                   world().pointer().ScreenHeight());
    // With a scale of 2, a plug at pixel (600, 400) starts the pop at (300, 200).
    engine::Vector2 from = engine::Vector2(plug) / scale;
    engine::Vector2 to = (counterRect.position + counterRect.size * 0.5f) / scale;
    pop->text = "+" + std::to_string(added);
    place->offset = from;
    pop->sceneObject().SetActive(true);
    _popTween.Kill();
    // The callbacks run on later frames, so they hold Refs and test them before use instead of
    // relying on raw pointers.
    engine::Ref<engine::Text> shown = pop;
    engine::Ref<LevelHud> self = this;
    // The tween runs a plain 0..1 value that the setter maps onto the line between the two points.
    // InQuad starts slowly: halfway through popSeconds the pop has covered a quarter of the way.
    _popTween = world()
                    .Service<engine::Tweens>()
                    .Float([] { return 0.0f; },
                           [shown, from, to](float t) {
                               if (auto* rt = shown ? shown->GetComponent<engine::RectTransform>()
                                                    : nullptr)
                                   rt->offset = from + (to - from) * t;
                           },
                           1.0f, popSeconds, this)
                    .SetEase(engine::Ease::InQuad)
                    .OnComplete([shown, self] {
                        if (shown) shown->sceneObject().SetActive(false);
                        if (self) self->Punch();
                    });
}
