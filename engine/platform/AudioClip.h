// A short mono sound held in memory: float samples in -1..1 at the engine's one sample rate,
// AUDIO_SAMPLE_RATE. Clips are made in code (ToneSynth) and handed to the world's Audio by
// name; nothing is read from sound files.
#pragma once

#include <string>
#include <vector>

namespace engine {

/// Samples per second of every clip and of the output the mixer writes.
inline constexpr int AUDIO_SAMPLE_RATE = 44100;

struct AudioClip {
    std::string name;
    std::vector<float> samples;

    double Seconds() const { return double(samples.size()) / AUDIO_SAMPLE_RATE; }
};

}  // namespace engine
