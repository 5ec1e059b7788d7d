// The world's haptics: one call per pattern and one taking the pattern, passed to the
// installed backend (a LogHapticsBackend until something else is installed: the app installs
// controller rumble when it has one, tests a RecordingHapticsBackend). Reached with
// world.Service<Haptics>(). It keeps no state of its own; throttling and the player's on/off
// setting belong to the game.
#pragma once

#include <memory>
#include <utility>

#include "engine/platform/HapticsBackend.h"
#include "engine/world/FrameSystem.h"

namespace engine {

class Haptics final : public FrameSystem {
public:
    explicit Haptics(World& world);

    void Selection() { Play(HapticPattern::Selection); }
    void Success() { Play(HapticPattern::Success); }
    void Warning() { Play(HapticPattern::Warning); }
    void Failure() { Play(HapticPattern::Failure); }
    void LightImpact() { Play(HapticPattern::LightImpact); }
    void MediumImpact() { Play(HapticPattern::MediumImpact); }
    void HeavyImpact() { Play(HapticPattern::HeavyImpact); }
    void Default() { Play(HapticPattern::Default); }
    void Vibrate() { Play(HapticPattern::Vibrate); }
    /// None plays nothing, and so does a value outside the enum.
    void Play(HapticPattern pattern);

    /// Replaces the backend; returns the new one.
    template <class B, class... Args>
    B& UseBackend(Args&&... args) {
        auto made = std::make_unique<B>(std::forward<Args>(args)...);
        B& backend = *made;
        _backend = std::move(made);
        return backend;
    }
    HapticsBackend& backend() const { return *_backend; }

private:
    std::unique_ptr<HapticsBackend> _backend;
};

}  // namespace engine
