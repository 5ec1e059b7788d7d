// Game speed: sets the engine's global time scale to a configured default, slow-motion or
// fast-motion value, or to any value, and by default keeps the fixed physics step
// proportional to it, so physics steps at the same real-time rate whatever the game speed.
// Reached through Singleton<TimeManager>::FindOrCreate(world); created with the defaults when
// no scene holds one. The speed operations are for editor-bound event hooks. It keeps no time
// scale of its own: the engine's time scale and fixed step are the only state.
#pragma once

#include "engine/core/Time.h"
#include "framework/utils/Singleton.h"

namespace BriskCore::Utils {

class TimeManager : public Singleton<TimeManager> {
public:
    /// Normal game speed (time scale, 0..Time::MAX_TIME_SCALE as the engine keeps it).
    float defaultTimeScale = 1.0f;
    /// Fixed physics step at a time scale of 1, in seconds (above 0).
    float defaultFixedTimeStep = 0.02f;
    /// Game speed in slow motion (time scale).
    float slowMotionTimeScale = 0.1f;
    /// Game speed in fast motion (time scale).
    float fastMotionTimeScale = 1.75f;
    /// Whether a change of the time scale also sets the fixed step (time scale x default step).
    bool updateFixedDeltaTime = true;

    /// The engine keeps the scale within its own bounds; the fixed step follows the value
    /// the engine kept, not the argument.
    void SetTimeScale(float timeScale);
    void DoSlowMotion() { SetTimeScale(slowMotionTimeScale); }
    void DoFastMotion() { SetTimeScale(fastMotionTimeScale); }
    void ResetTimeScale() { SetTimeScale(defaultTimeScale); }

    static void Describe(engine::TypeBuilder<TimeManager>& t);
};

}  // namespace BriskCore::Utils
