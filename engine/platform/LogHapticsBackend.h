// Plays haptics as info lines in the world's log ("Haptic: Warning"): the backend of
// machines without a rumbling device, and a visible trace in headless runs.
#pragma once

#include "engine/platform/HapticsBackend.h"

namespace engine {

class Log;

class LogHapticsBackend final : public HapticsBackend {
public:
    explicit LogHapticsBackend(Log& log) : _log(log) {}
    void Play(HapticPattern pattern) override;

private:
    Log& _log;
};

}  // namespace engine
