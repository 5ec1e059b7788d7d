// Plays clips through the page's Web Audio (the browser build's AudioBackend). Each clip is
// copied to the page once, as an AudioBuffer, the first time it plays; every Play starts a
// buffer source through a gain node, on at most AudioMixer::VOICES voices with the earliest
// started giving way, as the desktop's mixer does.
//
// Browsers let a page make sound only after the player has touched it: the AudioContext is
// made (or resumed) by the first touch, click or key, and clips played before then are
// dropped rather than piling up to sound all at once.
#pragma once

#include <unordered_map>

#include "engine/platform/AudioBackend.h"

namespace engine {

class Audio;
class Log;

class WebAudioBackend final : public AudioBackend {
public:
    /// Installs the backend on `audio` when the browser has Web Audio; otherwise logs one
    /// warning and leaves `audio` silent. Returns whether it was installed.
    static bool Install(Audio& audio, Log& log);

    WebAudioBackend();
    ~WebAudioBackend() override;
    WebAudioBackend(const WebAudioBackend&) = delete;
    WebAudioBackend& operator=(const WebAudioBackend&) = delete;

    void Play(const AudioClip& clip, float volume) override;
    /// Also forgets the uploaded buffers: a clip may be gone after it (see AudioBackend).
    void StopAll() override;

private:
    std::unordered_map<const AudioClip*, int> _buffers;  // clip -> the page's buffer number
};

}  // namespace engine
