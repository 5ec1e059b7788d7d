#include "engine/platform/WebVibrateHapticsBackend.h"

#include <emscripten.h>

namespace engine {

namespace {

EM_JS(int, CanVibrate, (), { return typeof navigator.vibrate == 'function' ? 1 : 0; });

// `count` durations in milliseconds, alternately on and off.
EM_JS(void, Vibrate, (const int* durations, int count), {
    // Before the first touch the browser refuses, and says so in the console.
    if (navigator.userActivation && !navigator.userActivation.hasBeenActive) return;
    var pattern = [];
    for (var i = 0; i < count; ++i)
        pattern.push(HEAP32[(durations >> 2) + i]);
    navigator.vibrate(pattern);
});

// Short taps for the light patterns, a longer buzz for heavy ones, a double or triple beat
// for the outcomes.
struct Pulses {
    int durations[5];
    int count;
};

Pulses PulsesFor(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::Selection:
            return {{8}, 1};
        case HapticPattern::LightImpact:
            return {{12}, 1};
        case HapticPattern::MediumImpact:
        case HapticPattern::Default:
            return {{25}, 1};
        case HapticPattern::HeavyImpact:
            return {{45}, 1};
        case HapticPattern::Vibrate:
            return {{400}, 1};
        case HapticPattern::Success:
            return {{20, 60, 30}, 3};
        case HapticPattern::Warning:
            return {{30, 80, 30}, 3};
        case HapticPattern::Failure:
            return {{40, 60, 40, 60, 60}, 5};
        case HapticPattern::None:
            break;
    }
    return {{}, 0};
}

}  // namespace

bool WebVibrateHapticsBackend::Present() {
    return CanVibrate() != 0;
}

void WebVibrateHapticsBackend::Play(HapticPattern pattern) {
    Pulses pulses = PulsesFor(pattern);
    if (pulses.count > 0) Vibrate(pulses.durations, pulses.count);
}

}  // namespace engine
