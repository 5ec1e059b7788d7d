// Keeps every pattern played, in order, for tests to read.
#pragma once

#include <vector>

#include "engine/platform/HapticsBackend.h"

namespace engine {

class RecordingHapticsBackend final : public HapticsBackend {
public:
    void Play(HapticPattern pattern) override { _played.push_back(pattern); }

    const std::vector<HapticPattern>& Played() const { return _played; }
    void Clear() { _played.clear(); }

private:
    std::vector<HapticPattern> _played;
};

}  // namespace engine
