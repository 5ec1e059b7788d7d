// The shared game-state events: one data asset that every component caring about the game
// state references, in whatever scene. The state manager raises the events; the menu, the
// analytics relay and scene reactions bound in data listen. It outlives scene loads, so a
// listener added by code stays until its component removes it.
#pragma once

#include "engine/core/EventHook.h"
#include "engine/data/DataAsset.h"

namespace BriskCore::Core {

class GameStateEvents : public engine::DataAsset {
public:
    /// The level is at its beginning.
    engine::EventHook<> OnBeginning;
    /// Play has started.
    engine::EventHook<> OnPlay;
    /// Play is paused.
    engine::EventHook<> OnPause;
    /// The level is won.
    engine::EventHook<> OnWin;
    /// The level is lost.
    engine::EventHook<> OnGameOver;

    // No guard: every call raises its event.
    void TriggerBeginningEvent() { OnBeginning.Invoke(); }
    void TriggerPlayEvent() { OnPlay.Invoke(); }
    void TriggerPauseEvent() { OnPause.Invoke(); }
    void TriggerWinEvent() { OnWin.Invoke(); }
    void TriggerGameOverEvent() { OnGameOver.Invoke(); }

    static void Describe(engine::TypeBuilder<GameStateEvents>& t);
};

}  // namespace BriskCore::Core
