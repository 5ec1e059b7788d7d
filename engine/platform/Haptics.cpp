/*
 * Forwards patterns to the installed backend, dropping None and unnamed values first, which keeps
 * the promise HapticsBackend::Play makes.
 */
#include "engine/platform/Haptics.h"

#include "engine/platform/LogHapticsBackend.h"
#include "engine/world/World.h"

namespace engine {

Haptics::Haptics(World& world) : _backend(std::make_unique<LogHapticsBackend>(world.log())) {}

void Haptics::Play(HapticPattern pattern) {
    if (pattern == HapticPattern::None || !IsHapticPattern(int(pattern))) return;
    _backend->Play(pattern);
}

}  // namespace engine
