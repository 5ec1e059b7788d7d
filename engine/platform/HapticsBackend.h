// What plays a haptic pattern, behind the world's Haptics service, and the patterns
// themselves. Backends:
//   LogHapticsBackend        a log line per pattern (the default: no device needed)
//   RecordingHapticsBackend  keeps what was played, for tests
//   RumbleHapticsBackend     game-controller rumble through SDL, a strength and duration per
//                            pattern; the log while no controller is attached
#pragma once

#include <string_view>

namespace engine {

/// Haptic patterns. Selection..None are numbered as the game's data numbers its haptic
/// types; Default and Vibrate are the two plain calls.
enum class HapticPattern {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
    /// Plays nothing.
    None = 7,
    /// The platform's default haptic.
    Default = 8,
    /// A plain vibration.
    Vibrate = 9,
};

/// "Selection", "LightImpact", ...; "?" for a value outside the enum.
std::string_view ToString(HapticPattern pattern);
/// True for the values the enum names.
bool IsHapticPattern(int value);

class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    /// Plays one pattern, never None. Returns at once; a backend never fails its caller.
    virtual void Play(HapticPattern pattern) = 0;
};

}  // namespace engine
