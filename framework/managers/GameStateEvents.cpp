/*
 * Registers the five game-state events and their five trigger methods with the engine's type
 * system, on top of what a data asset already has.
 */
#include "framework/managers/GameStateEvents.h"

#include "engine/core/TypeInfo.h"

namespace BriskCore::Core {

// Each string is the name a member is registered under, separate from its C++ identifier, so
// renaming one leaves the other unchanged.
void GameStateEvents::Describe(engine::TypeBuilder<GameStateEvents>& t) {
    t.Base<engine::DataAsset>()
        .Field<&GameStateEvents::OnBeginning>("OnBeginning")
        .Field<&GameStateEvents::OnPlay>("OnPlay")
        .Field<&GameStateEvents::OnPause>("OnPause")
        .Field<&GameStateEvents::OnWin>("OnWin")
        .Field<&GameStateEvents::OnGameOver>("OnGameOver")
        .Operation<&GameStateEvents::TriggerBeginningEvent>("TriggerBeginningEvent")
        .Operation<&GameStateEvents::TriggerPlayEvent>("TriggerPlayEvent")
        .Operation<&GameStateEvents::TriggerPauseEvent>("TriggerPauseEvent")
        .Operation<&GameStateEvents::TriggerWinEvent>("TriggerWinEvent")
        .Operation<&GameStateEvents::TriggerGameOverEvent>("TriggerGameOverEvent");
}

}  // namespace BriskCore::Core
