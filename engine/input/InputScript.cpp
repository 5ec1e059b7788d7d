/*
 * Turns script text or builder calls into a sorted list of pointer events, then hands them to a
 * Pointer frame by frame. Parse splits the text into lines and gives each its own LineReader,
 * which cuts tokens and throws on the first bad one. A plain script goes through ParseLine, a
 * recording through RecordingReader, whose state carries over from line to line. Both fill one
 * event vector, which the InputScript constructor sorts. Feed then walks that vector with the
 * _next cursor, which moves forward only, and Insert keeps later additions behind it.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/FloatText.h"
#include "engine/core/Time.h"

// Ordering rule. Frames and seconds cannot be compared, so the script is one timeline in the
// order written, except that every run of consecutive events of the same kind (all by frame,
// or all by time) is stable-sorted by its frame or time. Feed() pushes from the front while
// the next event is due and stops at the first one that is not: an event is never pushed
// before an event written ahead of it, so a mixed script cannot release before it presses.
// A script of one kind is thus fully sorted and every due event is pushed.

namespace engine {

namespace {

using When = ScriptedPointerEvent::When;

// Only meaningful for two events of the same kind.
bool DueEarlier(const ScriptedPointerEvent& a, const ScriptedPointerEvent& b) {
    return a.when == When::Frame ? a.frame < b.frame : a.time < b.time;
}

// The epsilon lets a time event join a frame whose clock falls short of it by rounding alone.
// Frame numbers are whole, so they compare exactly, and a frame already passed still counts as
// due.
bool IsDue(const ScriptedPointerEvent& event, long frame, double realTime) {
    if (event.when == When::Frame) return event.frame <= frame;
    return event.time <= realTime + TIME_EPSILON;
}

// Sorts within each run of one kind and never across runs. For example, frame 9, frame 4, time
// 0.5, frame 2 becomes frame 4, frame 9, time 0.5, frame 2: the last event stays behind the time
// event although its frame is lowest.
void SortRuns(std::vector<ScriptedPointerEvent>& events) {
    auto runStart = events.begin();
    while (runStart != events.end()) {
        When kind = runStart->when;
        auto runEnd = std::find_if(runStart, events.end(), [kind](const ScriptedPointerEvent& e) {
            return e.when != kind;
        });
        // Stability matters here: a down and an up given for the same frame must keep their
        // written order, or the release would come before the press.
        std::stable_sort(runStart, runEnd, DueEarlier);
        runStart = runEnd;
    }
}

// Same result as appending `event` and sorting the trailing run, but never moves it ahead of
// events already fed.
void Insert(std::vector<ScriptedPointerEvent>& events, size_t next,
            const ScriptedPointerEvent& event) {
    // Walks back from the end over events of the same kind, stopping at `next` so that the fed
    // part of the list is never touched. With frames 5 and 9 and `next` at 1, inserting frame 3
    // searches only from the 9 and lands just before it, to be pushed by the next Feed.
    size_t runStart = events.size();
    while (runStart > next && events[runStart - 1].when == event.when)
        --runStart;
    // upper_bound places the event after those with an equal frame or time, which keeps call order
    // among equals, as the stable sort does.
    auto at = std::upper_bound(events.begin() + std::ptrdiff_t(runStart), events.end(), event,
                               DueEarlier);
    events.insert(at, event);
}

// Counting '\r' as space lets lines that end in "\r\n" parse like lines that end in "\n", since
// Parse splits on '\n' alone.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Splits one line into whitespace-separated tokens and reports errors against it.
class LineReader {
public:
    // Keeps a view of the line and a reference to the source name, so both must outlive the
    // reader. Parse meets this by making a new reader for each line from its own arguments.
    LineReader(std::string_view line, const std::string& sourceName, int lineNumber)
        : _line(line), _sourceName(sourceName), _lineNumber(lineNumber) {}

    /// The next token, or an empty view at the end of the line.
    std::string_view Next() {
        while (_at < _line.size() && IsSpace(_line[_at]))
            ++_at;
        size_t start = _at;
        while (_at < _line.size() && !IsSpace(_line[_at]))
            ++_at;
        return _line.substr(start, _at - start);
    }

    // Never returns, so callers can use it as the last branch of a choice and go on as if the
    // value were valid. An empty token is reported as "end of line", which is what Next returns
    // when a value is missing.
    [[noreturn]] void Fail(std::string_view expected, std::string_view got) const {
        std::string found = got.empty() ? "end of line" : "'" + std::string(got) + "'";
        throw std::runtime_error(_sourceName + ":" + std::to_string(_lineNumber) + ": expected " +
                                 std::string(expected) + ", got " + found);
    }

    /// `token` as a whole, finite number of type T; anything else fails with `expected`.
    template <typename T>
    T Number(std::string_view token, std::string_view expected) const {
        T value{};
        auto [end, error] = FromChars(token.data(), token.data() + token.size(), value);
        // The conversion must consume the entire token: "12px" stops after the 2 and is refused,
        // not read as 12.
        bool whole = error == std::errc() && end == token.data() + token.size();
        // NaN has to be stopped here because the callers' range checks, such as `seconds < 0.0`,
        // are false for it and would let it through.
        if constexpr (std::is_floating_point_v<T>) whole = whole && std::isfinite(value);
        if (token.empty() || !whole) Fail(expected, token);
        return value;
    }

    /// A name written with ScriptToken, decoded; anything else fails with `expected`.
    std::string Name(std::string_view token, std::string_view expected) const {
        // A lone '%' stands for the empty name, which could not otherwise be told from a missing
        // token.
        if (token == "%") return {};
        std::string name;
        for (size_t i = 0; i < token.size(); ++i) {
            if (token[i] != '%') {
                name += token[i];
                continue;
            }
            // Two more characters must follow the '%', so a token cut inside an escape fails and
            // does not read past its end.
            bool room = i + 2 < token.size();
            int high = room ? HexDigit(token[i + 1]) : -1;
            int low = room ? HexDigit(token[i + 2]) : -1;
            if (high < 0 || low < 0) Fail(expected, token);
            // For "%20" the digits are 2 and 0, giving 2 * 16 + 0 = 32, a space. The extra step of
            // two below, with the loop's own increment, moves past all three characters.
            name += char(high * 16 + low);
            i += 2;
        }
        // Reached with nothing decoded only when the token itself was empty, that is, when the
        // line ended before the name.
        if (name.empty()) Fail(expected, token);
        return name;
    }

    /// Fails unless the line has nothing more.
    void End() {
        std::string_view rest = Next();
        if (!rest.empty()) Fail("end of line", rest);
    }

    // For mistakes in the order or number of lines, where no single token is to blame and the
    // message is complete by itself.
    [[noreturn]] void Error(const std::string& message) const {
        throw std::runtime_error(_sourceName + ":" + std::to_string(_lineNumber) + ": " + message);
    }

private:
    std::string_view _line;
    const std::string& _sourceName;
    int _lineNumber;
    size_t _at = 0;
};

// "down 10 20" (the action and where), to the end of the line.
void ParseAction(LineReader& reader, std::string_view action, PointerEvent& event) {
    // The action comes in as a parameter because RecordingReader has to read that word first to
    // tell a pointer line from "dt" or "screen".
    if (action == "down") {
        event.action = PointerAction::Down;
    } else if (action == "move") {
        event.action = PointerAction::Move;
    } else if (action == "up") {
        event.action = PointerAction::Up;
    } else {
        reader.Fail("'down', 'move' or 'up'", action);
    }
    event.position.x = reader.Number<float>(reader.Next(), "an x coordinate");
    event.position.y = reader.Number<float>(reader.Next(), "a y coordinate");
    reader.End();
}

// Reads the plain form, where each line stands alone and no order is demanded. The number's token
// is kept so that a negative value can be quoted in the error just as it was written.
ScriptedPointerEvent ParseLine(LineReader& reader, std::string_view keyword) {
    ScriptedPointerEvent scripted;
    if (keyword == "frame") {
        scripted.when = When::Frame;
        std::string_view token = reader.Next();
        scripted.frame = reader.Number<long>(token, "a frame number");
        if (scripted.frame < 0) reader.Fail("a non-negative frame number", token);
    } else if (keyword == "time") {
        scripted.when = When::Time;
        std::string_view token = reader.Next();
        scripted.time = reader.Number<double>(token, "a time in seconds");
        if (scripted.time < 0.0) reader.Fail("a non-negative time", token);
    } else {
        reader.Fail("'frame' or 'time'", keyword);
    }
    ParseAction(reader, reader.Next(), scripted.event);
    return scripted;
}

// Beyond any display, and a framebuffer a replay could still make.
constexpr int MAX_SCREEN_SIDE = 16384;

// The same `expected` text serves both failures, so "abc" and "0" give the same advice. Both
// limits are inclusive: 1 and 16384 pass, 16385 does not.
int ScreenSide(LineReader& reader, const std::string& side) {
    std::string expected = "a screen " + side + " from 1 to " + std::to_string(MAX_SCREEN_SIDE);
    std::string_view token = reader.Next();
    int pixels = reader.Number<int>(token, expected);
    if (pixels < 1 || pixels > MAX_SCREEN_SIDE) reader.Fail(expected, token);
    return pixels;
}

// The lines after "recording 1", in the order a recording must have them: the header, then
// each frame's "dt" line followed by that frame's screen and pointer lines, then "end".
class RecordingReader {
public:
    void Line(LineReader& reader, std::string_view keyword,
              std::vector<ScriptedPointerEvent>& events) {
        if (_ended) reader.Error("nothing may follow the 'end' line");
        // The first "dt" line is what ends the header, so an empty list of deltas is the only
        // state needed to tell the two parts apart.
        bool inHeader = _run.deltas.empty();
        if (keyword == "seed" || keyword == "scene" || keyword == "session" ||
            keyword == "screen" || keyword == "pref") {
            if (!inHeader)
                reader.Error("'" + std::string(keyword) +
                             "' belongs in the header, before the first frame");
            HeaderLine(reader, keyword);
            return;
        }
        if (keyword == "end") {
            // Checked here as well as before frames, because a recording of no frames goes
            // straight from its header to "end 0" and must still have a complete header.
            RequireHeader(reader);
            std::string_view token = reader.Next();
            long frames = reader.Number<long>(token, "the number of frames");
            // Comparing the stated count with the "dt" lines read catches frames lost from the
            // middle or the end, and an end line cut from "end 12" to "end 1".
            if (frames != _run.Frames())
                reader.Fail("the number of frames recorded, " + std::to_string(_run.Frames()),
                            token);
            reader.End();
            _ended = true;
            return;
        }
        if (keyword != "frame")
            reader.Fail(inHeader ? "'frame', 'end' or a header line ('seed', 'scene', 'session', "
                                   "'screen', 'pref')"
                                 : "'frame' or 'end'",
                        keyword);
        RequireHeader(reader);
        std::string_view token = reader.Next();
        long frame = reader.Number<long>(token, "a frame number");
        std::string_view what = reader.Next();
        if (what == "dt") {
            // A "dt" line opens the next frame, so its number must be one above the count so far.
            // After frame 1's delta, "frame 2 dt" is accepted while "frame 1 dt" and "frame 3 dt"
            // are refused.
            if (frame != _run.Frames() + 1) OutOfOrder(reader, frame);
            std::string_view delta = reader.Next();
            double seconds = reader.Number<double>(delta, "a delta in seconds");
            if (seconds < 0.0) reader.Fail("a non-negative delta in seconds", delta);
            reader.End();
            _run.deltas.push_back(seconds);
            return;
        }
        // Other lines belong to the frame opened last. The header test is needed too: before any
        // delta the count is 0, so "frame 0 down 1 2" would otherwise match it.
        if (frame != _run.Frames() || inHeader) OutOfOrder(reader, frame);
        if (what == "screen") {
            int width = ScreenSide(reader, "width");
            int height = ScreenSide(reader, "height");
            reader.End();
            // Only the current frame gets this far, so the list is in frame order as built. Feed
            // relies on that to walk it with a single cursor.
            _run.screenChanges.push_back({frame, width, height});
            return;
        }
        ScriptedPointerEvent scripted;
        scripted.when = When::Frame;
        scripted.frame = frame;
        // Checked before ParseAction so that the error also lists "dt" and "screen", which
        // ParseAction does not know about.
        if (what != "down" && what != "move" && what != "up")
            reader.Fail("'dt', 'screen', 'down', 'move' or 'up'", what);
        ParseAction(reader, what, scripted.event);
        events.push_back(scripted);
    }

    bool Ended() const { return _ended; }
    RecordedRun& Run() { return _run; }

private:
    void HeaderLine(LineReader& reader, std::string_view keyword) {
        // Preferences may appear many times, so they are handled apart from the lines that are
        // allowed once. They are kept in file order, and a repeated key is kept as a second entry.
        if (keyword == "pref") {
            std::string key = reader.Name(reader.Next(), "a preference key");
            int value = reader.Number<int>(reader.Next(), "a whole number");
            reader.End();
            _run.prefs.emplace_back(std::move(key), value);
            return;
        }
        // Binds to the flag of this keyword, so one test and one assignment serve all four. The
        // caller has already limited the keyword to the header words, which makes the last branch
        // "screen".
        bool& seen = keyword == "seed"      ? _seed
                     : keyword == "scene"   ? _scene
                     : keyword == "session" ? _session
                                            : _screen;
        if (seen) reader.Error("a second '" + std::string(keyword) + "' line");
        seen = true;
        if (keyword == "seed") {
            _run.seed = reader.Number<uint64_t>(reader.Next(), "a seed (a whole number)");
        } else if (keyword == "scene") {
            _run.scene = reader.Name(reader.Next(), "a scene name");
        } else if (keyword == "session") {
            _run.session = reader.Name(reader.Next(), "a session id");
        } else {
            _run.screenWidth = ScreenSide(reader, "width");
            _run.screenHeight = ScreenSide(reader, "height");
        }
        reader.End();
    }

    // The session is not demanded because a recording may leave it out. The first missing name, in
    // the order seed, scene, screen, is the one reported.
    void RequireHeader(const LineReader& reader) const {
        for (auto [seen, name] : {std::pair{_seed, "seed"}, {_scene, "scene"}, {_screen, "screen"}})
            if (!seen)
                reader.Error(std::string("the header has no '") + name +
                             "' line before the frames");
    }

    [[noreturn]] void OutOfOrder(const LineReader& reader, long frame) const {
        long current = _run.Frames();
        std::string expected = "frame " + std::to_string(current + 1) + "'s 'dt' line";
        // Before any frame only frame 1's delta can follow. With three frames read, the message
        // offers frame 3's events or frame 4's delta.
        if (current > 0) expected = "frame " + std::to_string(current) + "'s events or " + expected;
        reader.Error("frame " + std::to_string(frame) + " is out of order: expected " + expected);
    }

    RecordedRun _run;
    bool _seed = false, _scene = false, _session = false, _screen = false, _ended = false;
};

}  // namespace

InputScript::InputScript(std::vector<ScriptedPointerEvent> events) : _events(std::move(events)) {
    SortRuns(_events);
}

// Can be called between Feed calls as well as before the first: the event joins those still
// waiting, and a frame already passed makes it due at the next Feed if nothing ahead of it is
// waiting.
InputScript& InputScript::AtFrame(long frame, PointerAction action, Vector2 position) {
    ScriptedPointerEvent scripted;
    scripted.when = When::Frame;
    scripted.frame = frame;
    scripted.event = {action, position};
    Insert(_events, _next, scripted);
    return *this;
}

InputScript& InputScript::AtTime(double seconds, PointerAction action, Vector2 position) {
    ScriptedPointerEvent scripted;
    scripted.when = When::Time;
    scripted.time = seconds;
    scripted.event = {action, position};
    Insert(_events, _next, scripted);
    return *this;
}

// Both end frames are included: a drag of 5 frames from frame 10 presses on 10, moves on 11 to 14
// and releases on 14. With 1 frame the loop does not run, and press and release share that frame.
InputScript& InputScript::Drag(long startFrame, long frames, Vector2 from, Vector2 to) {
    if (frames < 1) throw std::invalid_argument("InputScript::Drag needs at least one frame");
    AtFrame(startFrame, PointerAction::Down, from);
    for (long step = 1; step < frames; ++step) {
        // Divides by the number of steps, not frames, so the last move reaches the end: with 5
        // frames, t is 0.25, 0.5, 0.75 and 1. The loop body needs `frames` of at least 2, so the
        // divisor is never 0.
        float t = float(double(step) / double(frames - 1));
        AtFrame(startFrame + step, PointerAction::Move, from + (to - from) * t);
    }
    // The last move may land a few ulps off; the release is what leaves the pointer on `to`.
    AtFrame(startFrame + frames - 1, PointerAction::Up, to);
    return *this;
}

void InputScript::Feed(Pointer& pointer, long frame, double realTime) {
    // The size is set at once while events wait in the pointer's queue until Sample, so code that
    // handles them sees the new size. If several changes are due, the last one stands.
    if (_recording) {
        const auto& changes = _recording->screenChanges;
        for (; _nextScreenChange < changes.size() && changes[_nextScreenChange].frame <= frame;
             ++_nextScreenChange)
            pointer.SetScreenSize(changes[_nextScreenChange].width,
                                  changes[_nextScreenChange].height);
    }
    while (_next < _events.size() && IsDue(_events[_next], frame, realTime)) {
        pointer.Push(_events[_next].event);
        ++_next;
    }
}

double InputScript::FrameDelta(long frame, double otherwise) const {
    // The range is checked before the subtraction and cast, so frame 0 or a negative frame cannot
    // become a huge index. Frame 1 reads deltas[0].
    if (!_recording || frame < 1 || frame > _recording->Frames()) return otherwise;
    return _recording->deltas[size_t(frame - 1)];
}

// The inverse of LineReader::Name, and the two must change together. Whatever IsSpace splits on
// has to be escaped here, or one name would be read as two tokens.
std::string ScriptToken(std::string_view text) {
    if (text.empty()) return "%";
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string token;
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the `<= ' '` test.
        // As unsigned values they are copied unchanged, so UTF-8 names stay readable.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7f || c == '%' || c == '#') {
            token += '%';
            // The high half of the byte comes first: '#' is 0x23, so it becomes "%23".
            token += HEX[byte >> 4];
            token += HEX[byte & 15];
        } else {
            token += c;
        }
    }
    return token;
}

InputScript InputScript::Parse(std::string_view text, const std::string& sourceName) {
    return Parse(text, sourceName, false);
}

InputScript InputScript::ParseRecording(std::string_view text, const std::string& sourceName) {
    return Parse(text, sourceName, true);
}

InputScript InputScript::Parse(std::string_view text, const std::string& sourceName,
                               bool recordingOnly) {
    std::vector<ScriptedPointerEvent> events;
    std::optional<RecordingReader> recording;
    bool first = true;
    int lineNumber = 0;
    int lastLine = 0;  // the last line with something on it
    size_t lineStart = 0;
    // The bound is inclusive, so text without a final line break and empty text both get their
    // last line read. Moving to lineEnd + 1 ends the loop: for "a\nb" the starts are 0 and 2, then
    // 4, which is past the size of 3.
    while (lineStart <= text.size()) {
        size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        ++lineNumber;
        LineReader reader(text.substr(lineStart, lineEnd - lineStart), sourceName, lineNumber);
        lineStart = lineEnd + 1;
        std::string_view keyword = reader.Next();
        // Skipped lines are still counted, so error messages match what an editor shows, and
        // comments may stand before "recording 1".
        if (keyword.empty() || keyword.front() == '#') continue;
        lastLine = lineNumber;
        // Only the first line with content can select the recording form. Further down,
        // "recording" is an unknown keyword in either form and fails.
        if (first) {
            first = false;
            if (keyword == "recording") {
                std::string_view version = reader.Next();
                if (version != "1") reader.Fail("recording format 1", version);
                reader.End();
                recording.emplace();
                continue;
            }
            if (recordingOnly)
                reader.Fail("'recording 1' (the first line of a recording)", keyword);
        }
        if (recording)
            recording->Line(reader, keyword, events);
        else
            events.push_back(ParseLine(reader, keyword));
    }
    LineReader last({}, sourceName, std::max(lastLine, 1));
    if (first && recordingOnly)
        last.Error("expected 'recording 1' (the first line of a recording), got an empty file");
    // The constructor sorts plain scripts here. A recording's events are all by frame and already
    // in frame order, so the stable sort leaves them as they are.
    InputScript script(std::move(events));
    if (!recording) return script;
    // Written whole or not at all, so either of these means the file was cut short.
    if (!recording->Ended()) last.Error("the recording stops before its 'end' line (cut short?)");
    // Catches a file that lost just its final line break, which the frame count cannot notice. A
    // recording has at least its first line, so the text is not empty and back() is valid.
    if (text.back() != '\n') last.Error("the last line has no line break after it (cut short?)");
    script._recording = std::move(recording->Run());
    return script;
}

}  // namespace engine
