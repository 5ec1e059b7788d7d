// What plays the clips behind the world's Audio service. Backends:
//   SilentAudioBackend     plays nothing (the default: no device needed)
//   RecordingAudioBackend  keeps what was played, for tests
//   SdlAudioBackend        an SDL audio device that mixes the clips in its callback
#pragma once

#include "engine/platform/AudioClip.h"

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// Starts `clip` at `volume` (0..1) over whatever is playing. Returns at once and never
    /// fails its caller. The clip stays alive and unchanged until StopAll() or the backend's
    /// end.
    virtual void Play(const AudioClip& clip, float volume) = 0;
    /// Silences everything now.
    virtual void StopAll() = 0;
};

class SilentAudioBackend final : public AudioBackend {
public:
    void Play(const AudioClip&, float) override {}
    void StopAll() override {}
};

}  // namespace engine
