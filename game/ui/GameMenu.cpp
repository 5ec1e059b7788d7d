/*
 * Opens a result panel after a win or game over, and passes the button operations on to the level
 * system. Both events meet in Finish, which accepts the first and starts a routine that waits,
 * activates the panel and starts its scale tween. The listeners live from enable to disable.
 */
#include "game/ui/GameMenu.h"

#include "engine/core/TypeInfo.h"
#include "engine/tween/Tweens.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"
#include "framework/managers/GameStateEvents.h"
#include "framework/managers/LevelSystem.h"

void GameMenu::Describe(engine::TypeBuilder<GameMenu>& t) {
    t.Base<engine::Behaviour>()
        .Field<&GameMenu::levelSystem>("levelSystem")
        .Field<&GameMenu::gameStateEvents>("gameStateEvents")
        .Field<&GameMenu::winPanel>("winPanel")
        .Field<&GameMenu::gameOverPanel>("gameOverPanel")
        .Field<&GameMenu::panelOpenDelay>("panelOpenDelay", engine::AtLeast(0))
        .Unit("seconds")
        .Field<&GameMenu::panelOpenDuration>("panelOpenDuration", engine::AtLeast(0))
        .Unit("seconds")
        .Field<&GameMenu::_gameFinished>("_gameFinished")
        .Operation<&GameMenu::LoadNextLevel>("LoadNextLevel")
        .Operation<&GameMenu::RestartLevel>("RestartLevel");
}

engine::SceneObject* GameMenu::ActivePanel() const {
    return _activePanel.Get();
}

void GameMenu::LoadNextLevel() {
    if (levelSystem) levelSystem->LoadNextLevel(false);
}

void GameMenu::RestartLevel() {
    if (levelSystem) levelSystem->RestartLevel();
}

void GameMenu::OnEnabled() {
    _listenedTo = gameStateEvents;
    // With no asset set, the menu stays without listeners until it is next enabled; assigning the
    // field later does not add them.
    if (!_listenedTo) return;
    _listenedTo->OnWin.AddListener<&GameMenu::OnGameWin>(this);
    _listenedTo->OnGameOver.AddListener<&GameMenu::OnGameOver>(this);
}

void GameMenu::OnDisabled() {
    if (_listenedTo) {
        _listenedTo->OnWin.RemoveListener<&GameMenu::OnGameWin>(this);
        _listenedTo->OnGameOver.RemoveListener<&GameMenu::OnGameOver>(this);
    }
    _listenedTo.Reset();
}

void GameMenu::OnGameWin() {
    Finish(winPanel);
}

void GameMenu::OnGameOver() {
    Finish(gameOverPanel);
}

void GameMenu::Finish(const engine::Ref<engine::SceneObject>& panel) {
    if (_gameFinished) return;
    // Set before the active check, so an event that arrives while the menu is inactive is used up
    // and a later one opens nothing.
    _gameFinished = true;
    // A raise walks the listeners it began with, so a menu switched off by an earlier
    // listener can still be called here; a routine cannot start on an inactive object.
    if (!sceneObject().ActiveInHierarchy()) return;
    StartRoutine(OpenPanelDelayed(panel));
}

// The panel is taken by value, so the suspended routine holds its own Ref and a change to winPanel
// during the wait does not alter which panel opens.
engine::Routine GameMenu::OpenPanelDelayed(engine::Ref<engine::SceneObject> panel) {
    co_await engine::WaitRealSeconds(panelOpenDelay);
    // A panel destroyed meanwhile (or never set) opens nothing.
    if (panel) OpenPanel(*panel);
}

void GameMenu::OpenPanel(engine::SceneObject& panel) {
    if (_activePanel) _activePanel->SetActive(false);
    _activePanel = &panel;
    panel.SetActive(true);
    AnimatePanel(panel.transform());
}

void GameMenu::AnimatePanel(engine::Transform& panel) {
    // The width is already full, so only the height visibly grows; the elastic ease carries it
    // past 1 before it settles.
    panel.SetLocalScale({1.0f, 0.0f, 0.0f});
    world()
        .Service<engine::Tweens>()
        .Scale(panel, {1.0f, 1.0f, 1.0f}, panelOpenDuration)
        .SetEase(engine::Ease::OutElastic);
}
