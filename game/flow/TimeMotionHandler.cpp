#include "game/flow/TimeMotionHandler.h"

void TimeMotionHandler::OnFirstFrame() {
    Setup();
    if (_timeManager) _timeManager->ResetTimeScale();
}

void TimeMotionHandler::Setup() {
    _timeManager =
        BriskCore::Utils::Singleton<BriskCore::Utils::TimeManager>::FindOrCreate(world());
}
