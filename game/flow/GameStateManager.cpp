/*
 * Forwards play, win and game over to the shared events and lets only the first end of a level
 * through.
 */
#include "game/flow/GameStateManager.h"

void GameStateManager::OnFirstFrame() {
    if (autoPlayGame && gameStateEvents) gameStateEvents->TriggerPlayEvent();
}

void GameStateManager::Play() {
    if (gameStateEvents) gameStateEvents->TriggerPlayEvent();
}

void GameStateManager::Win() {
    if (_finished) return;
    // Set before the event, so a listener that calls Win or GameOver again is ignored.
    _finished = true;
    _won = true;
    if (gameStateEvents) gameStateEvents->TriggerWinEvent();
}

void GameStateManager::GameOver() {
    if (_finished) return;
    _finished = true;
    if (gameStateEvents) gameStateEvents->TriggerGameOverEvent();
}

void GameStateManager::OnApplicationQuit() {
    // A lost or unfinished level does not advance the save.
    if (_finished && _won && levelSystem) levelSystem->SaveNextLevel();
}
