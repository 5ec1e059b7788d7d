#include "game/flow/GameSettingsHandler.h"

#include "engine/core/World.h"

void GameSettingsHandler::OnCreation() {
    world().time().SetTargetFrameRate(targetFrameRate);
}
