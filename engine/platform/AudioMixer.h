// Mixes short mono clips into one output with a small fixed set of voices. Mix() is what an
// audio callback calls: it allocates nothing, takes no lock and only reads the clips' samples,
// so whoever calls Start/StopAll from another thread holds the device's lock (SdlAudioBackend
// does). The samples a voice reads must outlive it: the world's Audio keeps its clips until
// its backend is gone, and stops every voice before it replaces one.
//
// With every voice busy, a new clip takes the voice that started earliest: a burst of effects
// cuts the oldest one short rather than dropping the newest, and which one gives way depends
// only on the order of the calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace engine {

class AudioMixer {
public:
    static constexpr int VOICES = 8;

    /// Starts `count` samples at `gain` (clamped to 0..1; not a number is 0) and returns the
    /// voice it took. An empty clip takes no voice and returns -1.
    int Start(const float* samples, size_t count, float gain);
    /// Silences every voice at once.
    void StopAll();

    /// Writes `frames` samples: the sum of the playing voices, each times its gain, clipped to
    /// -1..1 (silence when none plays). A voice that reaches the end of its clip is freed.
    void Mix(float* out, size_t frames);

    int ActiveVoices() const;

private:
    struct Voice {
        const float* samples = nullptr;  // null: the voice is free
        size_t count = 0;
        size_t position = 0;
        float gain = 0.0f;
        uint64_t started = 0;  // order of starting, for choosing the voice that gives way
    };

    std::array<Voice, VOICES> _voices{};
    uint64_t _starts = 0;
};

}  // namespace engine
