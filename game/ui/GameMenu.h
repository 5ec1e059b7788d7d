// The end-of-level screen. It listens to the shared GameStateEvents while enabled: the first
// win or game over of its life opens the matching panel a real-time delay later (so it opens
// while game time is frozen too) with a springy vertical stretch; every later end event is
// ignored, so a level needs a fresh menu, which the level's reloaded scene brings. The two
// operations are what the panels' buttons are bound to.
#pragma once

#include "engine/world/Component.h"
#include "framework/managers/Fwd.h"

namespace engine {
class Routine;
class SceneObject;
class Transform;
}  // namespace engine

class GameMenu : public engine::Behaviour {
public:
    engine::Ref<BriskCore::Core::LevelSystem> levelSystem;
    engine::Ref<BriskCore::Core::GameStateEvents> gameStateEvents;
    /// Expected inactive when the level starts; the menu only activates panels.
    engine::Ref<engine::SceneObject> winPanel;
    engine::Ref<engine::SceneObject> gameOverPanel;
    /// Real seconds between the end event and the panel opening.
    float panelOpenDelay = 0.5f;
    /// Seconds of the opening animation.
    float panelOpenDuration = 0.7f;

    /// After the last level the list wraps to its first level, never to a random one.
    void LoadNextLevel();
    void RestartLevel();

    void OnEnabled() override;
    void OnDisabled() override;

    /// The panel that is open (absent until one opens).
    engine::SceneObject* ActivePanel() const;
    /// An end event has been accepted.
    bool GameFinished() const { return _gameFinished; }

    static void Describe(engine::TypeBuilder<GameMenu>& t);

private:
    void OnGameWin();
    void OnGameOver();
    void Finish(const engine::Ref<engine::SceneObject>& panel);
    engine::Routine OpenPanelDelayed(engine::Ref<engine::SceneObject> panel);
    void OpenPanel(engine::SceneObject& panel);
    void AnimatePanel(engine::Transform& panel);

    engine::Ref<engine::SceneObject> _activePanel;
    bool _gameFinished = false;
    // The asset the listeners were added to, so removal finds them even after the field
    // changed. Empty while not listening.
    engine::Ref<BriskCore::Core::GameStateEvents> _listenedTo;
};
