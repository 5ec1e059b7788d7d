/*
 * Gives haptic patterns their names and tells whether a number is one of them.
 */
#include "engine/platform/HapticsBackend.h"

namespace engine {

std::string_view ToString(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::Selection:
            return "Selection";
        case HapticPattern::Success:
            return "Success";
        case HapticPattern::Warning:
            return "Warning";
        case HapticPattern::Failure:
            return "Failure";
        case HapticPattern::LightImpact:
            return "LightImpact";
        case HapticPattern::MediumImpact:
            return "MediumImpact";
        case HapticPattern::HeavyImpact:
            return "HeavyImpact";
        case HapticPattern::None:
            return "None";
        case HapticPattern::Default:
            return "Default";
        case HapticPattern::Vibrate:
            return "Vibrate";
    }
    // The switch has no default label, so a compiler can warn about a pattern left out; a value
    // cast from outside the enum ends here.
    return "?";
}

// A range check is enough because the enum runs from 0 to 9 without gaps: 7 (None) passes, -1 and
// 10 do not. A pattern added after Vibrate needs the upper bound moved.
bool IsHapticPattern(int value) {
    return value >= int(HapticPattern::Selection) && value <= int(HapticPattern::Vibrate);
}

}  // namespace engine
