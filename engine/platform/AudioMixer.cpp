/*
 * Tracks each playing clip as a voice with a read position: Start fills a voice, Mix advances it
 * and frees it at the end, and a null sample pointer marks a free one.
 */
#include "engine/platform/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

int AudioMixer::Start(const float* samples, size_t count, float gain) {
    if (!samples || count == 0) return -1;
    int chosen = 0;
    for (int i = 0; i < VOICES; ++i) {
        if (!_voices[i].samples) {
            chosen = i;
            break;
        }
        // If no voice is free, the smallest start number wins: of 9, 4 and 7, the voice with 4
        // gives way.
        if (_voices[i].started < _voices[chosen].started) chosen = i;
    }
    // NaN is tested first because clamp would let it through.
    float kept = std::isnan(gain) ? 0.0f : std::clamp(gain, 0.0f, 1.0f);
    _voices[chosen] = Voice{samples, count, 0, kept, ++_starts};
    return chosen;
}

void AudioMixer::StopAll() {
    for (Voice& voice : _voices)
        voice = Voice{};
}

void AudioMixer::Mix(float* out, size_t frames) {
    std::fill(out, out + frames, 0.0f);
    for (Voice& voice : _voices) {
        if (!voice.samples) continue;
        // A voice with 100 samples left adds just those 100 to a 256-frame block.
        size_t run = std::min(frames, voice.count - voice.position);
        const float* from = voice.samples + voice.position;
        for (size_t i = 0; i < run; ++i)
            out[i] += from[i] * voice.gain;
        voice.position += run;
        if (voice.position >= voice.count) voice = Voice{};
    }
    // Clipping waits for the full sum: 0.8 + 0.7 - 0.6 gives 0.9, where clipping after each voice
    // would give 0.4.
    for (size_t i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int AudioMixer::ActiveVoices() const {
    return int(std::count_if(_voices.begin(), _voices.end(),
                             [](const Voice& voice) { return voice.samples != nullptr; }));
}

}  // namespace engine
