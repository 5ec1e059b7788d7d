/*
 * Keeps the clips by name and plays them through a backend that is never null, a silent one at
 * first.
 */
#include "engine/platform/Audio.h"

#include <algorithm>

#include "engine/world/World.h"

namespace engine {

Audio::Audio(World& world) : _world(world), _backend(std::make_unique<SilentAudioBackend>()) {}

void Audio::AddClip(AudioClip clip) {
    for (std::unique_ptr<AudioClip>& kept : _clips) {
        if (kept->name != clip.name) continue;
        // The clip is overwritten in place, so pointers from FindClip stay valid but see new
        // contents; playback stops before that happens.
        _backend->StopAll();
        *kept = std::move(clip);
        return;
    }
    _clips.push_back(std::make_unique<AudioClip>(std::move(clip)));
}

const AudioClip* Audio::FindClip(std::string_view name) const {
    for (const std::unique_ptr<AudioClip>& clip : _clips)
        if (clip->name == name) return clip.get();
    return nullptr;
}

bool Audio::Play(std::string_view name, float volume) {
    const AudioClip* clip = FindClip(name);
    if (!clip) {
        // Each missing name is logged once, however often it is played.
        if (std::find(_missingWarned.begin(), _missingWarned.end(), name) == _missingWarned.end()) {
            _missingWarned.emplace_back(name);
            _world.log().Warning("Audio: no clip \"" + std::string(name) + "\" to play");
        }
        return false;
    }
    _backend->Play(*clip, volume);
    return true;
}

AudioBackend& Audio::SetBackend(std::unique_ptr<AudioBackend> backend) {
    // The old backend is stopped before it is destroyed; passing null installs the silent one.
    _backend->StopAll();
    _backend = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    return *_backend;
}

}  // namespace engine
