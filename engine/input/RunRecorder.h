// Records a run in the recording form that InputScript reads (see InputScript.h): the header,
// then for each frame its real delta, the screen size when it changed, and every event the
// pointer applied in that frame's input phase, whatever fed it (the window, a script, a bot).
// The frame driver calls BeforeFrame just before World::Frame; the events come from the
// pointer's sample listener, so nothing that reaches the pointer is missed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/Pointer.h"

namespace engine {

class RunRecorder {
public:
    /// Starts listening to `pointer`. The header gets the seed, the start scene, the analytics
    /// session id (none when empty), the pointer's screen size now and the preferences the run
    /// starts with.
    RunRecorder(Pointer& pointer, uint64_t seed, std::string_view scene, std::string_view session,
                const std::vector<std::pair<std::string, int>>& prefs);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    /// Begins the next frame's lines: its real delta, exactly as World::Frame will get it,
    /// and the screen size if it changed since the last frame.
    void BeforeFrame(double realDelta);
    long Frames() const { return _frames; }

    /// The recording of the frames so far, with its end line.
    std::string Text() const;

private:
    void Sampled(const std::vector<PointerEvent>& events);

    Pointer& _pointer;
    std::string _text;
    long _frames = 0;
    int _width;
    int _height;
};

}  // namespace engine
