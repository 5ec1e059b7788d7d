// Plays haptic patterns as rumble on a game controller through SDL: each pattern is one
// rumble of both motors with its own strengths and duration (EffectFor). It uses the first
// controller it can open; while none is attached (or the one it has cannot rumble) each
// pattern goes to a LogHapticsBackend instead, and it looks for a controller again at the
// next pattern, so one plugged in later is picked up.
//
// The app installs it for windowed runs when ControllerPresent() says one is there; headless
// runs keep the log backend, so a test run never shakes a controller on the desk. SDL's
// game-controller system is started by the backend and stopped with it; hot-plugging is seen
// as SDL reads events (the window's PumpEvents).
#pragma once

#include <cstdint>
#include <memory>

#include "engine/platform/HapticsBackend.h"
#include "engine/platform/LogHapticsBackend.h"

namespace engine {

class Log;

/// One rumble: the strengths of the two motors and how long they run.
struct RumbleEffect {
    /// Low-frequency (heavy) motor, 0..1.
    float lowFrequency = 0.0f;
    /// High-frequency (light) motor, 0..1.
    float highFrequency = 0.0f;
    uint32_t milliseconds = 0;

    bool operator==(const RumbleEffect&) const = default;
};

class RumbleHapticsBackend final : public HapticsBackend {
public:
    explicit RumbleHapticsBackend(Log& log);
    ~RumbleHapticsBackend() override;
    RumbleHapticsBackend(const RumbleHapticsBackend&) = delete;
    RumbleHapticsBackend& operator=(const RumbleHapticsBackend&) = delete;

    /// Whether SDL sees a game controller now.
    static bool ControllerPresent();
    /// The rumble of a pattern; all zero for None and for values outside the enum.
    static RumbleEffect EffectFor(HapticPattern pattern);
    /// A strength 0..1 as SDL's motor level 0..0xFFFF (outside the range, or not a number,
    /// clamped; not a number is 0).
    static uint16_t MotorLevel(float strength);

    void Play(HapticPattern pattern) override;
    /// A controller is open and attached.
    bool HasController() const;

private:
    bool OpenController();
    void CloseController();

    struct Native;
    std::unique_ptr<Native> _native;
    LogHapticsBackend _fallback;
};

}  // namespace engine
