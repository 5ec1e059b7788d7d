/*
 * Turns each pattern into one info line, worded by ToString, and plays nothing.
 */
#include "engine/platform/LogHapticsBackend.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {

void LogHapticsBackend::Play(HapticPattern pattern) {
    _log.Info("Haptic: " + std::string(ToString(pattern)));
}

}  // namespace engine
