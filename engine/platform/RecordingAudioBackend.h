// Keeps every clip played (by name, with its volume) and every StopAll, in order, for tests.
#pragma once

#include <string>
#include <vector>

#include "engine/platform/AudioBackend.h"

namespace engine {

class RecordingAudioBackend final : public AudioBackend {
public:
    struct Played {
        std::string clip;
        float volume;
    };

    void Play(const AudioClip& clip, float volume) override {
        _played.push_back({clip.name, volume});
    }
    void StopAll() override { ++_stops; }

    const std::vector<Played>& PlayedClips() const { return _played; }
    /// The names of the clips played, in order.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const Played& played : _played)
            names.push_back(played.clip);
        return names;
    }
    int Stops() const { return _stops; }
    void Clear() {
        _played.clear();
        _stops = 0;
    }

private:
    std::vector<Played> _played;
    int _stops = 0;
};

}  // namespace engine
