/*
 * Describes the game speed component to the engine and applies a time scale, from which the fixed
 * physics step is derived.
 */
#include "framework/utils/TimeManager.h"

#include "engine/core/TypeInfo.h"

namespace BriskCore::Utils {

void TimeManager::Describe(engine::TypeBuilder<TimeManager>& t) {
    // One range serves the three speed fields; the fixed step has its own rule, above 0.
    constexpr engine::FieldRange TIME_SCALES = engine::Between(0, engine::Time::MAX_TIME_SCALE);
    t.Base<Singleton<TimeManager>>()
        .Field<&TimeManager::defaultTimeScale>("defaultTimeScale", TIME_SCALES)
        .Field<&TimeManager::defaultFixedTimeStep>("defaultFixedTimeStep", engine::Above(0))
        .Unit("seconds")
        .Field<&TimeManager::slowMotionTimeScale>("slowMotionTimeScale", TIME_SCALES)
        .Field<&TimeManager::fastMotionTimeScale>("fastMotionTimeScale", TIME_SCALES)
        .Field<&TimeManager::updateFixedDeltaTime>("updateFixedDeltaTime")
        .Operation<&TimeManager::SetTimeScale>("SetTimeScale")
        .Operation<&TimeManager::DoSlowMotion>("DoSlowMotion")
        .Operation<&TimeManager::DoFastMotion>("DoFastMotion")
        .Operation<&TimeManager::ResetTimeScale>("ResetTimeScale");
}

void TimeManager::SetTimeScale(float timeScale) {
    engine::Time& time = world().time();
    time.SetTimeScale(timeScale);
    // With the default step of 0.02, slow motion at 0.1 gives 0.002 and fast motion at 1.75 gives
    // 0.035. With the flag off, the step keeps its last value.
    if (updateFixedDeltaTime) time.SetFixedDeltaTime(time.TimeScale() * defaultFixedTimeStep);
}

}  // namespace BriskCore::Utils
