/*
 * Applies a requested game speed to the engine's clock and, if so configured, to the fixed step.
 */
#include "framework/utils/TimeManager.h"

namespace BriskCore::Utils {

void TimeManager::SetTimeScale(float timeScale) {
    engine::Time& time = world().time();
    time.SetTimeScale(timeScale);
    // With a kept scale of 0.1 and a default step of 0.02, the fixed step becomes 0.002.
    if (updateFixedDeltaTime) time.SetFixedDeltaTime(time.TimeScale() * defaultFixedTimeStep);
}

}  // namespace BriskCore::Utils
