// A scripted pointer for headless runs: pointer down, moves and up at given frames or at
// given times (real seconds since start). The driver calls Feed() once per frame before the
// world samples input, so the same script always gives the same run.
//
// A recording (written by RunRecorder, played by the app's --replay) is a script in the same
// text form with a header and each frame's real delta, so the whole run can be driven again:
//
//   recording 1                   first line: the format and its version
//   seed 7                        the random source's seed
//   scene Main                    the start scene, by name
//   session 3f2b...               the analytics session id (may be left out)
//   screen 540 960                the screen size in pixels before the first frame (1..16384)
//   pref LastSavedLevelNumber 2   one per preference the run started with
//   frame 1 dt 0.016666666666666666   frame 1's real delta, exact (shortest round-trip text)
//   frame 1 down 270 600          what the pointer received in that frame, in order
//   frame 2 dt 0.0171             frames follow one another from 1, each with its delta
//   frame 2 screen 1080 1920      the screen size changed before frame 2
//   end 2                         last line: the number of frames, so a cut file is caught
//
// Names (scene, preference keys) are written with ScriptToken: bytes that would break a line
// into tokens, and '%', as %XX; an empty name as a lone '%'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/input/Pointer.h"

namespace engine {

struct ScriptedPointerEvent {
    enum class When { Frame, Time } when = When::Frame;
    long frame = 0;     // with When::Frame: the frame (1 = the first) whose input it joins
    double time = 0.0;  // with When::Time: joins the first frame whose real time reaches it
    PointerEvent event;
};

/// Everything besides the pointer that a recording holds.
struct RecordedRun {
    uint64_t seed = 0;
    std::string scene;
    std::string session;  // empty when the recording names none
    int screenWidth = 0;
    int screenHeight = 0;
    std::vector<std::pair<std::string, int>> prefs;  // as the run started
    std::vector<double> deltas;                      // deltas[i]: the real delta of frame i + 1
    struct ScreenChange {
        long frame;  // set just before this frame
        int width;
        int height;
    };
    std::vector<ScreenChange> screenChanges;  // in frame order

    long Frames() const { return long(deltas.size()); }
};

/// `text` as one token of a script line (see the format above).
std::string ScriptToken(std::string_view text);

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
    /// A recording also sets the screen size its frames had.
    void Feed(Pointer& pointer, long frame, double realTime);
    bool Finished() const { return _next >= _events.size(); }

    /// A recording's header and deltas; nullptr for a plain script.
    const RecordedRun* Recording() const { return _recording ? &*_recording : nullptr; }
    /// The recorded real delta of `frame` (1 = the first), else `otherwise`.
    double FrameDelta(long frame, double otherwise) const;

    /// Parses the text form, one event per line: "frame 12 down 100 200", "time 0.5 move 10 20",
    /// "frame 40 up 10 20"; blank lines and lines starting with '#' are skipped. A text whose
    /// first line is "recording 1" is a recording (see above) and is held to its stricter
    /// form: header, then every frame in order with its delta, events by frame only, the end
    /// line, a line break after it. Throws std::runtime_error naming `sourceName`, the line
    /// number and what was expected.
    static InputScript Parse(std::string_view text, const std::string& sourceName);
    /// The same for a text that must be a recording.
    static InputScript ParseRecording(std::string_view text, const std::string& sourceName);

private:
    static InputScript Parse(std::string_view text, const std::string& sourceName,
                             bool recordingOnly);

    std::vector<ScriptedPointerEvent> _events;  // kept sorted by when they are due
    size_t _next = 0;
    std::optional<RecordedRun> _recording;
    size_t _nextScreenChange = 0;
};

}  // namespace engine
