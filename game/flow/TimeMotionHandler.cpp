/*
 * Resets the time scale through the TimeManager, which Setup must fetch first; if none comes back,
 * the first frame changes nothing.
 */
#include "game/flow/TimeMotionHandler.h"

#include "engine/core/TypeInfo.h"
#include "framework/utils/TimeManager.h"

void TimeMotionHandler::Describe(engine::TypeBuilder<TimeMotionHandler>& t) {
    t.Base<engine::Behaviour>();
}

void TimeMotionHandler::OnFirstFrame() {
    Setup();
    if (_timeManager) _timeManager->ResetTimeScale();
}

void TimeMotionHandler::Setup() {
    _timeManager =
        BriskCore::Utils::Singleton<BriskCore::Utils::TimeManager>::FindOrCreate(world());
}
