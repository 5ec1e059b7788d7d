/*
 * Passes play, win and loss on to the shared events, with flags deciding whether an end still
 * counts. Win and GameOver share _finished, so whichever comes first shuts out the other, while
 * Play and the first-frame start ignore the flags. An absent reference skips just its own step.
 */
#include "game/flow/GameStateManager.h"

#include "engine/core/TypeInfo.h"
#include "framework/managers/GameStateEvents.h"
#include "framework/managers/LevelSystem.h"

void GameStateManager::Describe(engine::TypeBuilder<GameStateManager>& t) {
    t.Base<BriskCore::Utils::Singleton<GameStateManager>>()
        .Field<&GameStateManager::gameStateEvents>("gameStateEvents")
        .Field<&GameStateManager::levelSystem>("levelSystem")
        .Field<&GameStateManager::autoPlayGame>("autoPlayGame")
        .Operation<&GameStateManager::Play>("Play")
        .Operation<&GameStateManager::Win>("Win")
        .Operation<&GameStateManager::GameOver>("GameOver");
}

void GameStateManager::OnFirstFrame() {
    if (autoPlayGame && gameStateEvents) gameStateEvents->TriggerPlayEvent();
}

void GameStateManager::Play() {
    if (gameStateEvents) gameStateEvents->TriggerPlayEvent();
}

void GameStateManager::Win() {
    if (_finished) return;
    _finished = true;
    _won = true;
    if (levelSystem) levelSystem->SaveWonLevel();
    if (gameStateEvents) gameStateEvents->TriggerWinEvent();
}

void GameStateManager::GameOver() {
    if (_finished) return;
    // _won stays false, so a lost level reads as Finished() true and Won() false.
    _finished = true;
    if (gameStateEvents) gameStateEvents->TriggerGameOverEvent();
}
