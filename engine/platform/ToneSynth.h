// Builds short effect clips in code from tones: each tone a sweep from one frequency to
// another with a waveform, a gain and an envelope that rises over `attack` seconds and falls
// to exactly zero at the tone's end, so no tone starts or stops with a click. Tones are added
// into one buffer at their start times, and the finished clip is scaled down (never up) to a
// peak of at most PEAK, so overlapping tones cannot exceed -1..1. Everything is plain
// arithmetic on the inputs: the same tones always give the same samples.
#pragma once

#include <span>
#include <string>

#include "engine/platform/AudioClip.h"

namespace engine {

enum class Waveform { Sine, Triangle, Square };

struct Tone {
    float start = 0.0f;    // seconds into the clip
    float seconds = 0.1f;  // length, envelope included
    float fromHz = 440.0f;
    float toHz = 440.0f;  // the pitch glides from fromHz to toHz (evenly in octaves)
    float gain = 0.5f;
    Waveform wave = Waveform::Sine;
    float attack = 0.005f;  // seconds to full gain; the rest of the tone fades out
};

class ToneSynth {
public:
    /// The largest magnitude of a finished clip.
    static constexpr float PEAK = 0.9f;
    /// Longest clip it makes; tones reaching past it are cut there (with their fade).
    static constexpr float MAX_SECONDS = 2.0f;

    /// A clip of the tones, as long as the last one reaches. Tones of no length, no gain, or
    /// with values that are not numbers add nothing; frequencies are kept between 20 Hz and
    /// half the sample rate.
    static AudioClip Make(std::string name, std::span<const Tone> tones);
};

}  // namespace engine
