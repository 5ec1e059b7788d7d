// The game's way to play sound effects: a shared data asset (assets/data/SoundSystem.json)
// that event hooks bind to, as they do to HapticSystem: PlaySound("CoilPickUp") on a coil's
// pick-up, PlaySound("ChargeTick") on a phone's charge steps, and so on (GameSounds names
// them). It adds to the world's Audio:
// - the player's setting, kept only in the preferences store under "Sound_Active" (a missing
//   key counts as on, any value but 1 as off); switching it off silences what plays at once;
// - a throttle on the charge tick, which comes with every charge step (twenty a second at the
//   end of the road): a tick less than `minTickInterval` seconds of game time after the last
//   one played is dropped, so charging ticks instead of buzzing.
// Its clips are made when the asset is loaded (or at the first sound, for one made in code),
// once per world.
//
// It reaches the world through DataAsset::world(); with no world nothing plays and the
// setting reads as on.
#pragma once

#include <limits>
#include <string>

#include "engine/data/DataAsset.h"
#include "game/feedback/GameSounds.h"

class SoundSystem : public engine::DataAsset {
public:
    static constexpr const char* SOUND_ACTIVE_KEY_PREF = "Sound_Active";

    /// Loudness of every effect, 0..1.
    float volume = 0.8f;
    /// Minimum game time between two played charge ticks, seconds.
    float minTickInterval = 0.12f;

    /// Read from the preferences store every time: true when it holds 1 (or nothing).
    bool SoundActive() const;
    /// Stores 1 for on, 0 for off; off also silences what is playing.
    void SetSoundActive(bool active);
    /// Sound on when it is off, off when it is on.
    void ToggleSound();

    /// For data bindings: the sound of that name (GameSounds). A name that is none of them
    /// plays nothing and logs a warning.
    void PlaySound(const std::string& name);
    void Play(GameSound sound);

    void OnLoaded() override { PrepareClips(); }
    /// Makes the clips the world's Audio does not have yet.
    void PrepareClips();

    static void Describe(engine::TypeBuilder<SoundSystem>& t);

private:
    // Game time of the last played tick; none yet, so the first tick always plays.
    double _lastTickTime = -std::numeric_limits<double>::infinity();
};
