// Re-raises the shared play, win and game-over events as event hooks of its own object, plus
// one hook for either end of the level, so scene reactions can be bound next to the objects
// they affect. It listens only while enabled: events raised while it is disabled are not
// replayed later. Derived components override the handlers; the listeners call the
// override.
#pragma once

#include "engine/core/EventHook.h"
#include "engine/world/Component.h"
#include "framework/managers/Fwd.h"

class GameStateCallbacks : public engine::Behaviour {
public:
    /// The shared game-state events.
    engine::Ref<BriskCore::Core::GameStateEvents> gameStateEvents;
    /// Raised when play starts.
    engine::EventHook<> OnGameStartedEvent;
    /// Raised after a win and after a game over, after the hook of that end.
    engine::EventHook<> OnGameFinishedEvent;
    /// Raised when the level is won.
    engine::EventHook<> OnGameWinEvent;
    /// Raised when the level is lost.
    engine::EventHook<> OnGameOverEvent;

    void OnEnabled() override;
    void OnDisabled() override;

    virtual void OnGameStarted();
    virtual void OnGameWin();
    virtual void OnGameOver();
    virtual void OnGameFinished();

    static void Describe(engine::TypeBuilder<GameStateCallbacks>& t);

private:
    // The listeners were added to this asset; removal goes to the same one even if the field
    // has been changed meanwhile.
    engine::Ref<BriskCore::Core::GameStateEvents> _listenedTo;
};
