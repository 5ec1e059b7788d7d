#include "game/flow/GameStateManager.h"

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
    _finished = true;
    if (gameStateEvents) gameStateEvents->TriggerGameOverEvent();
}
