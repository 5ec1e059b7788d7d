// The level's pause: when the app was out of sight (a phone's other app, a background tab:
// engine::AppLifecycle says so), play stops (the world's time scale goes to 0, and back to
// what it was) and `panel` opens ("Tap to continue"); Continue, bound to its button's
// OnClick, closes it and play goes on. Its own template (PausePanel.json), placed in the
// level's UI.
#pragma once

#include "engine/world/Component.h"

namespace engine {
class SceneObject;
}

class PausePanel : public engine::Behaviour {
public:
    /// Opened while paused; closed at start.
    engine::Ref<engine::SceneObject> panel;

    void Continue();
    bool Paused() const { return _paused; }

    void OnEnabled() override;
    void OnDisabled() override;

    static void Describe(engine::TypeBuilder<PausePanel>& t);

private:
    void OnWasHidden();

    bool _paused = false;
    float _scaleBefore = 1.0f;
};
