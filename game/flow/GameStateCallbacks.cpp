#include "game/flow/GameStateCallbacks.h"

#include "engine/core/TypeInfo.h"
#include "framework/managers/GameStateEvents.h"

void GameStateCallbacks::Describe(engine::TypeBuilder<GameStateCallbacks>& t) {
    t.Base<engine::Behaviour>()
        .Field<&GameStateCallbacks::gameStateEvents>("gameStateEvents")
        .Field<&GameStateCallbacks::OnGameStartedEvent>("OnGameStartedEvent")
        .Field<&GameStateCallbacks::OnGameFinishedEvent>("OnGameFinishedEvent")
        .Field<&GameStateCallbacks::OnGameWinEvent>("OnGameWinEvent")
        .Field<&GameStateCallbacks::OnGameOverEvent>("OnGameOverEvent");
}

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

// A raise walks the listeners as they were when it began, so an earlier listener of the same
// event can switch this component off and it would still be called: not listening any more
// means raising nothing.
void GameStateCallbacks::OnGameStarted() {
    if (!_listenedTo) return;
    OnGameStartedEvent.Invoke();
}

void GameStateCallbacks::OnGameWin() {
    if (!_listenedTo) return;
    OnGameWinEvent.Invoke();
    OnGameFinished();
}

void GameStateCallbacks::OnGameOver() {
    if (!_listenedTo) return;
    OnGameOverEvent.Invoke();
    OnGameFinished();
}

void GameStateCallbacks::OnGameFinished() {
    if (!_listenedTo) return;
    OnGameFinishedEvent.Invoke();
}
