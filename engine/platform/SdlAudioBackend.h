// Plays clips on an SDL audio device: mono float output at AUDIO_SAMPLE_RATE (SDL converts to
// whatever the device takes), mixed in SDL's audio thread by an AudioMixer. Play and StopAll
// hold the device's lock while they change the voices; the callback only mixes.
//
// Open() can name the driver. Headless runs and tests name "dummy", SDL's driver that
// consumes samples at the real pace without any sound device, so they never open a real one;
// the app opens the default driver only for a window. A device that cannot be opened is
// reported to the caller, which goes on silent (Install does that and logs one line).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/platform/AudioBackend.h"
#include "engine/platform/AudioMixer.h"

namespace engine {

class Audio;
class Log;

class SdlAudioBackend final : public AudioBackend {
public:
    /// The output device of `driver` (empty: SDL's choice, which SDL_AUDIODRIVER can set), or
    /// nullptr with the reason in `problem`. Refused too when SDL's audio already runs on
    /// another driver than the one named.
    static std::unique_ptr<SdlAudioBackend> Open(std::string_view driver, std::string& problem);
    /// Installs a device backend on `audio`: the dummy driver when `headless`, else the
    /// default one. When it cannot be opened, logs one warning and leaves `audio` as it was
    /// (silent). Returns whether a device was opened.
    static bool Install(Audio& audio, Log& log, bool headless);

    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    void Play(const AudioClip& clip, float volume) override;
    void StopAll() override;

    /// The SDL driver the device runs on ("dummy", "pulseaudio", ...).
    std::string DriverName() const;
    /// Voices playing now (read under the device's lock).
    int ActiveVoices() const;

private:
    SdlAudioBackend() = default;
    static void Callback(void* self, uint8_t* stream, int bytes);

    AudioMixer _mixer;
    uint32_t _device = 0;
};

}  // namespace engine
