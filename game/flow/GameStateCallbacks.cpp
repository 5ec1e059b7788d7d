#include "game/flow/GameStateCallbacks.h"

// Bound through the virtual operations, so a derived component's override is what runs.
void GameStateCallbacks::OnEnabled() {
    _listenedTo = gameStateEvents;
    if (!_listenedTo) return;
    _listenedTo->OnPlay.AddListener<&GameStateCallbacks::OnGameStarted>(this);
    _listenedTo->OnWin.AddListener<&GameStateCallbacks::OnGameWin>(this);
    _listenedTo->OnGameOver.AddListener<&GameStateCallbacks::OnGameOver>(this);
}

void GameStateCallbacks::OnDisabled() {
    if (_listenedTo) {
        _listenedTo->OnPlay.RemoveListener<&GameStateCallbacks::OnGameStarted>(this);
        _listenedTo->OnWin.RemoveListener<&GameStateCallbacks::OnGameWin>(this);
        _listenedTo->OnGameOver.RemoveListener<&GameStateCallbacks::OnGameOver>(this);
    }
    _listenedTo.Reset();
}

void GameStateCallbacks::OnGameStarted() {
    OnGameStartedEvent.Invoke();
}

void GameStateCallbacks::OnGameWin() {
    OnGameWinEvent.Invoke();
    OnGameFinished();
}

void GameStateCallbacks::OnGameOver() {
    OnGameOverEvent.Invoke();
    OnGameFinished();
}

void GameStateCallbacks::OnGameFinished() {
    OnGameFinishedEvent.Invoke();
}

REGISTER_TYPE(GameStateCallbacks);
