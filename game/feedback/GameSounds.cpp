/*
 * Turns a GameSound into a clip: ToString gives the name, TonesOf gives the notes, and ToneSynth
 * makes the samples from both. The name is the one link between enumerator, clip and data, because
 * GameSoundNamed compares ToString results instead of keeping a second table. A new sound
 * therefore needs an enumerator, an entry in ALL_GAME_SOUNDS and a case in both switches.
 */
#include "game/feedback/GameSounds.h"

#include <string>
#include <vector>

#include "engine/platform/ToneSynth.h"

using engine::Tone;
using engine::Waveform;

std::string_view ToString(GameSound sound) {
    switch (sound) {
        case GameSound::CoilPickUp:
            return "CoilPickUp";
        case GameSound::ChargeTick:
            return "ChargeTick";
        case GameSound::PhoneFull:
            return "PhoneFull";
        case GameSound::Win:
            return "Win";
        case GameSound::GameOver:
            return "GameOver";
    }
    // Reached only by a value that has no case above.
    return "?";
}

std::optional<GameSound> GameSoundNamed(std::string_view name) {
    // The match is exact, including case: "chargetick" finds nothing.
    for (GameSound sound : ALL_GAME_SOUNDS)
        if (ToString(sound) == name) return sound;
    return std::nullopt;
}

namespace {

// Notes of the chimes, Hz.
constexpr float C5 = 523.25f, E5 = 659.26f, G5 = 783.99f, A5 = 880.0f, C6 = 1046.5f, E6 = 1318.5f,
                G4 = 392.0f, E4 = 329.63f;

// In each tone the third and fourth values are the starting and ending frequency: equal for a held
// note, different for a glide, as in the 500 to 1100 Hz chirp. The first two are start and length
// in seconds, so the last GameOver note ends at 0.2 + 0.3 = 0.5 s.
std::vector<Tone> TonesOf(GameSound sound) {
    switch (sound) {
        case GameSound::CoilPickUp:
            return {{0.0f, 0.14f, 500.0f, 1100.0f, 0.5f, Waveform::Sine, 0.004f},
                    {0.03f, 0.12f, 1000.0f, 2000.0f, 0.15f, Waveform::Triangle, 0.004f}};
        case GameSound::ChargeTick:
            return {{0.0f, 0.035f, 1900.0f, 1500.0f, 0.35f, Waveform::Sine, 0.002f}};
        case GameSound::PhoneFull:
            return {{0.0f, 0.16f, A5, A5, 0.4f, Waveform::Triangle, 0.005f},
                    {0.1f, 0.22f, E6, E6, 0.4f, Waveform::Sine, 0.005f}};
        case GameSound::Win:
            return {{0.0f, 0.2f, C5, C5, 0.35f, Waveform::Triangle, 0.005f},
                    {0.08f, 0.2f, E5, E5, 0.35f, Waveform::Triangle, 0.005f},
                    {0.16f, 0.2f, G5, G5, 0.35f, Waveform::Triangle, 0.005f},
                    {0.24f, 0.24f, C6, C6, 0.4f, Waveform::Sine, 0.005f}};
        case GameSound::GameOver:
            return {{0.0f, 0.22f, G4, 370.0f, 0.45f, Waveform::Triangle, 0.008f},
                    {0.2f, 0.3f, E4, 200.0f, 0.45f, Waveform::Triangle, 0.008f}};
    }
    return {};
}

}  // namespace

engine::AudioClip SynthesizeGameSound(GameSound sound) {
    std::vector<Tone> tones = TonesOf(sound);
    return engine::ToneSynth::Make(std::string(ToString(sound)), tones);
}
