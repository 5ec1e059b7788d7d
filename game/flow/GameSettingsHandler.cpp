/*
 * Hands the target frame rate to the world's time on creation.
 */
#include "game/flow/GameSettingsHandler.h"

#include "engine/world/World.h"

void GameSettingsHandler::OnCreation() {
    world().time().SetTargetFrameRate(targetFrameRate);
}
