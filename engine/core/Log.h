// The debug log: info, warning and error lines written exactly as the caller gives them.
// The world owns one; sinks decide where lines go (the console, a capture for tests).
//
// How engine lines read: first who reports, then what was wrong, then what was done about it.
// A service or system of the world starts with its name and a colon ("Preferences: ",
// "Tweens: ", "Analytics: ", "Time: ", "UI: "); a component names its type and its object
// ("SplineMesh on 'Road': ..."); a failed handler names the handler, the type and the object;
// the scene manager and the world, refusing what a caller asked of a scene or an object,
// say so in a sentence that names it ("Scene \"Level 2\" is not in the build list",
// "\"Cube\" cannot change parent: ..."). The log haptics backend's lines are the record of
// what was played, not reports ("Haptic: Selection").
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

std::string_view ToString(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string message;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

/// Info and warnings to standard output, errors to standard error, each prefixed with its level.
class ConsoleLogSink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view message) override;
};

/// Keeps every line in memory so tests can read what was logged.
class CaptureLogSink final : public LogSink {
public:
    void Write(LogLevel level, std::string_view message) override;

    const std::vector<LogLine>& Lines() const { return _lines; }
    bool Contains(LogLevel level, std::string_view message) const;
    size_t Count(LogLevel level) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<LogLine> _lines;
};

class Log {
public:
    void AddSink(std::shared_ptr<LogSink> sink);

    void Write(LogLevel level, std::string_view message);
    void Info(std::string_view message) { Write(LogLevel::Info, message); }
    void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    void Error(std::string_view message) { Write(LogLevel::Error, message); }

private:
    // Sinks are shared with whoever installed them (a test keeps its capture to read it).
    std::vector<std::shared_ptr<LogSink>> _sinks;
};

}  // namespace engine
