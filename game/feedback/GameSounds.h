// The game's sound effects, made in code when the game starts (ToneSynth): no sound files.
// Each is short (half a second at most) and quiet enough to sit under the others.
#pragma once

#include <optional>
#include <string_view>

#include "engine/platform/AudioClip.h"

enum class GameSound {
    /// A coil touched: a quick rising chirp.
    CoilPickUp = 0,
    /// One charge step of a phone: a short high tick.
    ChargeTick = 1,
    /// A phone full: a two-note chime, up.
    PhoneFull = 2,
    /// The level won: a rising arpeggio.
    Win = 3,
    /// The level lost: two falling notes.
    GameOver = 4,
};

inline constexpr GameSound ALL_GAME_SOUNDS[] = {GameSound::CoilPickUp, GameSound::ChargeTick,
                                                GameSound::PhoneFull, GameSound::Win,
                                                GameSound::GameOver};

/// "CoilPickUp", "ChargeTick", ...: the clip's name and the name data binds it by.
std::string_view ToString(GameSound sound);
/// The sound of that name, if there is one.
std::optional<GameSound> GameSoundNamed(std::string_view name);
/// The sound's clip, the same samples every time.
engine::AudioClip SynthesizeGameSound(GameSound sound);
