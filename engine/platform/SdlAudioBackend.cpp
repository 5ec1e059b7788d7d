#include "engine/platform/SdlAudioBackend.h"

#include <SDL.h>

#include "engine/core/Log.h"
#include "engine/platform/Audio.h"

namespace engine {

namespace {
// About 23 ms at 44.1 kHz: short enough that an effect starts with its event, long enough
// that a busy frame does not starve the device.
constexpr Uint16 CALLBACK_SAMPLES = 1024;
// The dummy driver's thread sleeps a buffer's length between callbacks and closing waits for
// it (about two buffers): a small buffer keeps the end of every headless run quick.
constexpr Uint16 DUMMY_CALLBACK_SAMPLES = 128;
constexpr const char* HEADLESS_DRIVER = "dummy";
}  // namespace

std::unique_ptr<SdlAudioBackend> SdlAudioBackend::Open(std::string_view driver,
                                                       std::string& problem) {
    std::string wanted(driver);
    if (!wanted.empty())
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, wanted.c_str(), SDL_HINT_OVERRIDE);
    int started = SDL_InitSubSystem(SDL_INIT_AUDIO);
    // The hint is for this start only: a later Open may name another driver, or none.
    if (!wanted.empty()) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (started != 0) {
        problem = std::string("SDL cannot start its audio: ") + SDL_GetError();
        return nullptr;
    }
    const char* current = SDL_GetCurrentAudioDriver();
    if (!wanted.empty() && (!current || wanted != current)) {
        problem = "SDL's audio already runs on \"" + std::string(current ? current : "") +
                  "\", not \"" + wanted + "\"";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }

    std::unique_ptr<SdlAudioBackend> backend(new SdlAudioBackend());
    SDL_AudioSpec want{};
    want.freq = AUDIO_SAMPLE_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = wanted == HEADLESS_DRIVER ? DUMMY_CALLBACK_SAMPLES : CALLBACK_SAMPLES;
    want.callback = [](void* self, Uint8* stream, int bytes) { Callback(self, stream, bytes); };
    want.userdata = backend.get();
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts our format to the device's.
    backend->_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (backend->_device == 0) {
        problem = std::string("SDL cannot open an audio device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(backend->_device, 0);
    return backend;
}

bool SdlAudioBackend::Install(Audio& audio, Log& log, bool headless) {
    std::string problem;
    std::unique_ptr<SdlAudioBackend> backend = Open(headless ? HEADLESS_DRIVER : "", problem);
    if (!backend) {
        log.Warning("Sound: " + problem + "; playing silent");
        return false;
    }
    audio.SetBackend(std::move(backend));
    return true;
}

SdlAudioBackend::~SdlAudioBackend() {
    // Closing waits for a callback in progress, so nothing mixes after this.
    SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioBackend::Callback(void* self, uint8_t* stream, int bytes) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    backend->_mixer.Mix(reinterpret_cast<float*>(stream), size_t(bytes) / sizeof(float));
}

void SdlAudioBackend::Play(const AudioClip& clip, float volume) {
    SDL_LockAudioDevice(_device);
    _mixer.Start(clip.samples.data(), clip.samples.size(), volume);
    SDL_UnlockAudioDevice(_device);
}

void SdlAudioBackend::StopAll() {
    SDL_LockAudioDevice(_device);
    _mixer.StopAll();
    SDL_UnlockAudioDevice(_device);
}

std::string SdlAudioBackend::DriverName() const {
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

int SdlAudioBackend::ActiveVoices() const {
    SDL_LockAudioDevice(_device);
    int active = _mixer.ActiveVoices();
    SDL_UnlockAudioDevice(_device);
    return active;
}

}  // namespace engine
