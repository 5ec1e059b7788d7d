/*
 * Sends each pattern to a controller's motors and falls back to the log whenever that does not
 * work. Play drops a detached controller, looks for another, translates the pattern through
 * EffectFor and MotorLevel, and returns early only if SDL accepts the rumble. The open controller
 * and the started flag live in Native, which the constructor fills and the destructor releases in
 * reverse order.
 */
#include "engine/platform/RumbleHapticsBackend.h"

#include <SDL.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"

namespace engine {

// Defined here so that the header needs no SDL types.
struct RumbleHapticsBackend::Native {
    bool started = false;  // the game-controller system is up for this backend
    SDL_GameController* controller = nullptr;
};

RumbleHapticsBackend::RumbleHapticsBackend(Log& log)
    : _native(std::make_unique<Native>()), _fallback(log) {
    _native->started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!_native->started)
        log.Warning(std::string("Haptics: no controller rumble, SDL cannot start its "
                                "game-controller system: ") +
                    SDL_GetError());
    else
        OpenController();
}

// The controller is closed while its subsystem is still up. The quit runs only after a successful
// start, because SDL counts starts and quits per subsystem.
RumbleHapticsBackend::~RumbleHapticsBackend() {
    CloseController();
    if (_native->started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Start and quit are paired, so with SDL's counting this check leaves a running backend's
// subsystem up.
bool RumbleHapticsBackend::ControllerPresent() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
    bool found = false;
    for (int i = 0, count = SDL_NumJoysticks(); i < count && !found; ++i)
        found = SDL_IsGameController(i) == SDL_TRUE;
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return found;
}

RumbleEffect RumbleHapticsBackend::EffectFor(HapticPattern pattern) {
    // Impacts are short taps that grow with their weight; notifications last longer, so they
    // read as something happening rather than something touched.
    switch (pattern) {
        case HapticPattern::Selection:
            return {0.0f, 0.30f, 25};
        case HapticPattern::LightImpact:
            return {0.15f, 0.40f, 35};
        case HapticPattern::MediumImpact:
            return {0.40f, 0.65f, 50};
        case HapticPattern::HeavyImpact:
            return {0.80f, 1.00f, 70};
        case HapticPattern::Success:
            return {0.25f, 0.60f, 120};
        case HapticPattern::Warning:
            return {0.55f, 0.55f, 180};
        case HapticPattern::Failure:
            return {0.90f, 0.60f, 260};
        case HapticPattern::Default:
            return {0.50f, 0.50f, 100};
        case HapticPattern::Vibrate:
            return {1.00f, 1.00f, 400};
        // None ends up with zero milliseconds, which Play takes as nothing to rumble and passes to
        // the log.
        case HapticPattern::None:
            break;
    }
    return {};
}

// The negated test also catches NaN, which fails the comparison. A strength of 0.5 gives 32767.5,
// rounded to 32768.
uint16_t RumbleHapticsBackend::MotorLevel(float strength) {
    if (!(strength > 0.0f)) return 0;
    if (strength >= 1.0f) return 0xFFFF;
    return uint16_t(std::lround(strength * 65535.0f));
}

bool RumbleHapticsBackend::HasController() const {
    return _native->controller && SDL_GameControllerGetAttached(_native->controller);
}

bool RumbleHapticsBackend::OpenController() {
    if (!_native->started) return false;
    for (int i = 0, count = SDL_NumJoysticks(); i < count; ++i) {
        // Joysticks that SDL has no controller mapping for are skipped; a controller that fails to
        // open does not end the search.
        if (!SDL_IsGameController(i)) continue;
        if (SDL_GameController* controller = SDL_GameControllerOpen(i)) {
            _native->controller = controller;
            return true;
        }
    }
    return false;
}

void RumbleHapticsBackend::CloseController() {
    if (_native->controller) SDL_GameControllerClose(_native->controller);
    _native->controller = nullptr;
}

void RumbleHapticsBackend::Play(HapticPattern pattern) {
    if (_native->controller && !SDL_GameControllerGetAttached(_native->controller))
        CloseController();
    if (!_native->controller) OpenController();
    RumbleEffect effect = EffectFor(pattern);
    // The checks run left to right, so SDL is asked only about an open controller; 0 from the
    // rumble call means success.
    if (_native->controller && effect.milliseconds > 0 &&
        SDL_GameControllerHasRumble(_native->controller) &&
        SDL_GameControllerRumble(_native->controller, MotorLevel(effect.lowFrequency),
                                 MotorLevel(effect.highFrequency), effect.milliseconds) == 0)
        return;
    _fallback.Play(pattern);
}

}  // namespace engine
