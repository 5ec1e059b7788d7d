// A scripted pointer for headless runs: pointer down, moves and up at given frames or at
// given times (real seconds since start). The driver calls Feed() once per frame before the
// world samples input, so the same script always gives the same run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/input/Pointer.h"

namespace engine {

struct ScriptedPointerEvent {
    enum class When { Frame, Time } when = When::Frame;
    long frame = 0;     // with When::Frame: the frame (1 = the first) whose input it joins
    double time = 0.0;  // with When::Time: joins the first frame whose real time reaches it
    PointerEvent event;
};

class InputScript {
public:
    InputScript() = default;
    explicit InputScript(std::vector<ScriptedPointerEvent> events);

    InputScript& AtFrame(long frame, PointerAction action, Vector2 position);
    InputScript& AtTime(double seconds, PointerAction action, Vector2 position);
    /// A drag from `from` to `to` over `frames` frames starting at `startFrame`: down, one
    /// move per frame, then up on the last frame.
    InputScript& Drag(long startFrame, long frames, Vector2 from, Vector2 to);

    /// Pushes, in script order, the events due at `frame` / `realTime` that are not yet fed;
    /// it stops at the first event that is not due, so nothing overtakes an event written
    /// before it (a mixed frame/time script cannot release before it presses).
    void Feed(Pointer& pointer, long frame, double realTime);
    bool Finished() const { return _next >= _events.size(); }

    /// Parses the text form, one event per line: "frame 12 down 100 200", "time 0.5 move 10 20",
    /// "frame 40 up 10 20"; blank lines and lines starting with '#' are skipped. Throws
    /// std::runtime_error naming `sourceName`, the line number and what was expected.
    static InputScript Parse(std::string_view text, const std::string& sourceName);

private:
    std::vector<ScriptedPointerEvent> _events;  // kept sorted by when they are due
    size_t _next = 0;
};

}  // namespace engine
