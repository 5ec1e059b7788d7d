/*
 * Turns the app's `wasHidden` signal into a stopped clock and an open panel, and undoes both in
 * Continue. It listens only while enabled, and `_paused` keeps the two steps paired.
 */
#include "game/ui/PausePanel.h"

#include "engine/core/Log.h"
#include "engine/core/TypeInfo.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

void PausePanel::Describe(engine::TypeBuilder<PausePanel>& t) {
    t.Base<engine::Behaviour>().Field<&PausePanel::panel>("panel").Operation<&PausePanel::Continue>(
        "Continue");
}

void PausePanel::OnEnabled() {
    world().Service<engine::AppLifecycle>().wasHidden.Subscribe<&PausePanel::OnWasHidden>(this);
}

void PausePanel::OnDisabled() {
    world().Service<engine::AppLifecycle>().wasHidden.Unsubscribe<&PausePanel::OnWasHidden>(this);
    Continue();  // a level left while paused leaves no stopped clock behind
}

void PausePanel::OnWasHidden() {
    if (_paused) return;  // hidden again while paused: the scale before is the first one's
    _paused = true;
    // Read before the clock is zeroed: a scale of 0.5 comes back as 0.5, not 1.
    _scaleBefore = world().time().TimeScale();
    world().time().SetTimeScale(0.0f);
    if (panel) panel->SetActive(true);
    world().log().Info("Paused: the game was out of sight; tap to continue");
}

void PausePanel::Continue() {
    // OnDisabled calls this unpaused too; without the check an old `_scaleBefore` would overwrite
    // the current scale.
    if (!_paused) return;
    _paused = false;
    world().time().SetTimeScale(_scaleBefore);
    if (panel) panel->SetActive(false);
}
