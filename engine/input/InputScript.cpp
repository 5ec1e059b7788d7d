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

bool IsDue(const ScriptedPointerEvent& event, long frame, double realTime) {
    if (event.when == When::Frame) return event.frame <= frame;
    return event.time <= realTime + TIME_EPSILON;
}

void SortRuns(std::vector<ScriptedPointerEvent>& events) {
    auto runStart = events.begin();
    while (runStart != events.end()) {
        When kind = runStart->when;
        auto runEnd = std::find_if(runStart, events.end(), [kind](const ScriptedPointerEvent& e) {
            return e.when != kind;
        });
        std::stable_sort(runStart, runEnd, DueEarlier);
        runStart = runEnd;
    }
}

// Same result as appending `event` and sorting the trailing run, but never moves it ahead of
// events already fed.
void Insert(std::vector<ScriptedPointerEvent>& events, size_t next,
            const ScriptedPointerEvent& event) {
    size_t runStart = events.size();
    while (runStart > next && events[runStart - 1].when == event.when)
        --runStart;
    auto at = std::upper_bound(events.begin() + std::ptrdiff_t(runStart), events.end(), event,
                               DueEarlier);
    events.insert(at, event);
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// Splits one line into whitespace-separated tokens and reports errors against it.
class LineReader {
public:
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
        bool whole = error == std::errc() && end == token.data() + token.size();
        if constexpr (std::is_floating_point_v<T>) whole = whole && std::isfinite(value);
        if (token.empty() || !whole) Fail(expected, token);
        return value;
    }

private:
    std::string_view _line;
    const std::string& _sourceName;
    int _lineNumber;
    size_t _at = 0;
};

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

    std::string_view action = reader.Next();
    if (action == "down") {
        scripted.event.action = PointerAction::Down;
    } else if (action == "move") {
        scripted.event.action = PointerAction::Move;
    } else if (action == "up") {
        scripted.event.action = PointerAction::Up;
    } else {
        reader.Fail("'down', 'move' or 'up'", action);
    }

    scripted.event.position.x = reader.Number<float>(reader.Next(), "an x coordinate");
    scripted.event.position.y = reader.Number<float>(reader.Next(), "a y coordinate");
    std::string_view rest = reader.Next();
    if (!rest.empty()) reader.Fail("end of line", rest);
    return scripted;
}

}  // namespace

InputScript::InputScript(std::vector<ScriptedPointerEvent> events) : _events(std::move(events)) {
    SortRuns(_events);
}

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

InputScript& InputScript::Drag(long startFrame, long frames, Vector2 from, Vector2 to) {
    if (frames < 1) throw std::invalid_argument("InputScript::Drag needs at least one frame");
    AtFrame(startFrame, PointerAction::Down, from);
    for (long step = 1; step < frames; ++step) {
        float t = float(double(step) / double(frames - 1));
        AtFrame(startFrame + step, PointerAction::Move, from + (to - from) * t);
    }
    // The last move may land a few ulps off; the release is what leaves the pointer on `to`.
    AtFrame(startFrame + frames - 1, PointerAction::Up, to);
    return *this;
}

void InputScript::Feed(Pointer& pointer, long frame, double realTime) {
    while (_next < _events.size() && IsDue(_events[_next], frame, realTime)) {
        pointer.Push(_events[_next].event);
        ++_next;
    }
}

InputScript InputScript::Parse(std::string_view text, const std::string& sourceName) {
    std::vector<ScriptedPointerEvent> events;
    int lineNumber = 0;
    size_t lineStart = 0;
    while (lineStart <= text.size()) {
        size_t lineEnd = std::min(text.find('\n', lineStart), text.size());
        ++lineNumber;
        LineReader reader(text.substr(lineStart, lineEnd - lineStart), sourceName, lineNumber);
        lineStart = lineEnd + 1;
        std::string_view keyword = reader.Next();
        if (keyword.empty() || keyword.front() == '#') continue;
        events.push_back(ParseLine(reader, keyword));
    }
    return InputScript(std::move(events));
}

}  // namespace engine
