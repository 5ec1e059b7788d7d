// Plays haptic patterns through the browser's vibration call (navigator.vibrate), on phones
// whose browser has one; the browser build installs it when Present(), and keeps the log
// backend otherwise. Browsers ignore vibration until the player has touched the page, so
// patterns before the first touch are dropped quietly. Only the browser build has it.
#pragma once

#include "engine/platform/HapticsBackend.h"

namespace engine {

class WebVibrateHapticsBackend final : public HapticsBackend {
public:
    /// Whether the browser offers vibration.
    static bool Present();
    void Play(HapticPattern pattern) override;
};

}  // namespace engine
