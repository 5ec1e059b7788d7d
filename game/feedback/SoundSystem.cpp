/*
 * Plays game sounds, asked for by value or by name, through the world's Audio service at one
 * shared volume. PlaySound turns a name into a GameSound and hands it to Play, which checks the
 * stored setting, throttles the charge tick, has missing clips made and then starts the clip.
 */
#include "game/feedback/SoundSystem.h"

#include "engine/core/TypeInfo.h"
#include "engine/platform/Audio.h"
#include "engine/world/World.h"

using engine::World;

void SoundSystem::Describe(engine::TypeBuilder<SoundSystem>& t) {
    t.Base<engine::DataAsset>()
        .Field<&SoundSystem::volume, 0, 1>("volume")
        .Field<&SoundSystem::minTickInterval, 0, 10>("minTickInterval")
        .Unit("seconds")
        .Operation<&SoundSystem::PlaySound>("PlaySound")
        .Operation<&SoundSystem::SetSoundActive>("SetSoundActive")
        .Operation<&SoundSystem::ToggleSound>("ToggleSound");
}

bool SoundSystem::SoundActive() const {
    World* world = this->world();
    return !world || world->prefs().GetInt(SOUND_ACTIVE_KEY_PREF, 1) == 1;
}

void SoundSystem::SetSoundActive(bool active) {
    World* world = this->world();
    if (!world) return;
    world->prefs().SetInt(SOUND_ACTIVE_KEY_PREF, active ? 1 : 0);
    if (!active) world->Service<engine::Audio>().StopAll();
}

void SoundSystem::ToggleSound() {
    // With no world the setting reads as on and the store is not reached, so this changes nothing.
    SetSoundActive(!SoundActive());
}

void SoundSystem::PlaySound(const std::string& name) {
    if (std::optional<GameSound> sound = GameSoundNamed(name)) {
        Play(*sound);
        return;
    }
    if (World* world = this->world()) {
        std::string names;
        for (GameSound known : ALL_GAME_SOUNDS)
            names += (names.empty() ? "" : ", ") + std::string(ToString(known));
        world->log().Warning("SoundSystem.PlaySound: no sound \"" + name + "\" (there are " +
                             names + ")");
    }
}

void SoundSystem::Play(GameSound sound) {
    World* world = this->world();
    if (!world || !SoundActive()) return;
    if (sound == GameSound::ChargeTick) {
        double now = world->time().GameTime();
        // A last tick ahead of now was in an earlier world's time: it throttles nothing.
        double since = now - _lastTickTime;
        // A dropped tick leaves _lastTickTime alone, so the wait runs from the last tick played:
        // at the default 0.12, ticks every 0.05 s play at 0, 0.15 and 0.30. Before the first tick
        // the difference is infinite, which passes.
        if (since >= 0.0 && since < double(minTickInterval)) return;
        _lastTickTime = now;
    }
    PrepareClips();
    world->Service<engine::Audio>().Play(ToString(sound), volume);
}

void SoundSystem::PrepareClips() {
    World* world = this->world();
    if (!world) return;
    engine::Audio& audio = world->Service<engine::Audio>();
    // Looked up by the same ToString name that Play uses; clips already there are skipped, so
    // calling this before every sound makes nothing twice.
    for (GameSound sound : ALL_GAME_SOUNDS)
        if (!audio.FindClip(ToString(sound))) audio.AddClip(SynthesizeGameSound(sound));
}
