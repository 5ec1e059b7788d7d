/*
 * Renders tones into one clip in two passes: the first finds the length from the furthest end of a
 * usable tone, the second adds each tone into the zeroed buffer. Both passes apply the same Usable
 * and Span, so the ranges AddTone writes stay inside the buffer. Scaling comes last, once
 * overlapping tones have been summed.
 */
#include "engine/platform/ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float MIN_HZ = 20.0f;
// Half the sample rate, above which a frequency would alias.
constexpr float MAX_HZ = AUDIO_SAMPLE_RATE / 2.0f;

bool Usable(const Tone& tone) {
    return std::isfinite(tone.start) && std::isfinite(tone.seconds) && std::isfinite(tone.fromHz) &&
           std::isfinite(tone.toHz) && std::isfinite(tone.gain) && std::isfinite(tone.attack) &&
           tone.start >= 0.0f && tone.seconds > 0.0f && tone.gain != 0.0f;
}

// One period of the waveform at phase 0..1, peak 1.
float Wave(Waveform wave, float phase) {
    switch (wave) {
        case Waveform::Triangle:
            // Runs from 1 at phase 0 down to -1 at 0.5 and back up.
            return 4.0f * std::abs(phase - 0.5f) - 1.0f;
        case Waveform::Square:
            return phase < 0.5f ? 1.0f : -1.0f;
        case Waveform::Sine:
        default:
            return std::sin(2.0f * std::numbers::pi_v<float> * phase);
    }
}

// Sample range [first, end) that the tone covers, cut at the clip's longest length.
void Span(const Tone& tone, size_t& first, size_t& end) {
    constexpr double LIMIT = double(ToneSynth::MAX_SECONDS) * AUDIO_SAMPLE_RATE;
    // Limiting in double before the cast keeps a huge start time within size_t; a start past the
    // limit gives an empty range.
    first = size_t(std::min(double(tone.start) * AUDIO_SAMPLE_RATE, LIMIT));
    end = size_t(std::min(double(tone.start + tone.seconds) * AUDIO_SAMPLE_RATE, LIMIT));
}

void AddTone(std::vector<float>& out, const Tone& tone, size_t first, size_t end) {
    size_t count = end - first;
    // A single sample would make count - 1, a divisor below, zero.
    if (count < 2) return;
    float from = std::clamp(tone.fromHz, MIN_HZ, MAX_HZ);
    float to = std::clamp(tone.toHz, MIN_HZ, MAX_HZ);
    // Frequency multiplied by the same ratio each sample: an even glide in octaves.
    double step = std::pow(double(to) / from, 1.0 / double(count - 1));
    // Going from 440 to 880 Hz over three samples gives a step of about 1.414: 440, 622, 880.
    double hz = from;
    double phase = 0.0;
    // At least one sample, so a zero or negative attack cannot lead to a division by zero.
    float attackSamples = std::max(1.0f, tone.attack * AUDIO_SAMPLE_RATE);
    float last = float(count - 1);
    for (size_t i = 0; i < count; ++i) {
        float rise = std::min(1.0f, float(i) / attackSamples);
        float fall = 1.0f - float(i) / last;  // 1 at the start, exactly 0 at the last sample
        float envelope = rise * fall * fall;
        out[first + i] += tone.gain * envelope * Wave(tone.wave, float(phase));
        phase += hz / AUDIO_SAMPLE_RATE;
        // Wrapping keeps the phase in the 0..1 range that Wave expects.
        phase -= std::floor(phase);
        hz *= step;
    }
}

}  // namespace

AudioClip ToneSynth::Make(std::string name, std::span<const Tone> tones) {
    AudioClip clip{std::move(name), {}};
    size_t length = 0;
    for (const Tone& tone : tones) {
        if (!Usable(tone)) continue;
        size_t first = 0, end = 0;
        Span(tone, first, end);
        length = std::max(length, end);
    }
    clip.samples.assign(length, 0.0f);
    for (const Tone& tone : tones) {
        if (!Usable(tone)) continue;
        size_t first = 0, end = 0;
        Span(tone, first, end);
        AddTone(clip.samples, tone, first, end);
    }
    float peak = 0.0f;
    for (float sample : clip.samples)
        peak = std::max(peak, std::abs(sample));
    // A peak of 1.8 halves each sample; a clip already within PEAK keeps its level.
    if (peak > PEAK)
        for (float& sample : clip.samples)
            sample *= PEAK / peak;
    return clip;
}

}  // namespace engine
