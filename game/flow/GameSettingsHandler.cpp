/*
 * Describes one ranged number to the engine and, in the creation hook, passes it unchanged to the
 * world's time object.
 */
#include "game/flow/GameSettingsHandler.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"

void GameSettingsHandler::Describe(engine::TypeBuilder<GameSettingsHandler>& t) {
    t.Base<engine::Behaviour>()
        .Field<&GameSettingsHandler::targetFrameRate, 0, MAX_FRAME_RATE>("targetFrameRate")
        .Unit("frames per second");
}

void GameSettingsHandler::OnCreation() {
    world().time().SetTargetFrameRate(targetFrameRate);
}
