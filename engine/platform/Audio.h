// The world's sound: named clips and the backend that plays them (a SilentAudioBackend until
// something else is installed: the app installs an SdlAudioBackend, tests a
// RecordingAudioBackend). Reached with world.Service<Audio>(). It keeps the clips; whether a
// sound should play at all (the player's setting, throttles) belongs to the game.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/AudioBackend.h"
#include "engine/world/FrameSystem.h"

namespace engine {

class Audio final : public FrameSystem {
public:
    explicit Audio(World& world);

    /// Adds a clip, or replaces the one of the same name (stopping everything first, since a
    /// voice may still be reading the old samples).
    void AddClip(AudioClip clip);
    const AudioClip* FindClip(std::string_view name) const;

    /// Plays the named clip at `volume` (0..1). A name with no clip plays nothing and logs a
    /// warning (once per name); returns whether something was started.
    bool Play(std::string_view name, float volume = 1.0f);
    /// Silences everything now.
    void StopAll() { _backend->StopAll(); }

    /// Replaces the backend (the old one stops and goes; none means silent); returns the new
    /// one.
    template <class B, class... Args>
    B& UseBackend(Args&&... args) {
        return static_cast<B&>(SetBackend(std::make_unique<B>(std::forward<Args>(args)...)));
    }
    AudioBackend& SetBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& backend() const { return *_backend; }

private:
    World& _world;
    // Declared before the backend, so a backend still mixing them goes first. Each clip has
    // its own allocation, so adding clips never moves the samples of another.
    std::vector<std::unique_ptr<AudioClip>> _clips;
    std::unique_ptr<AudioBackend> _backend;
    std::vector<std::string> _missingWarned;
};

}  // namespace engine
