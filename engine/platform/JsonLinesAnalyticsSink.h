// Appends each analytics event to a file as one JSON object on its own line:
//   {"timestamp":"2024-05-01T09:30:00.125Z","sessionId":"…","event":"game_finished",
//    "level":"12","completed":true,"score":0.0,"properties":{}}
// "completed" and "score" are null for a started game. Text that is not valid UTF-8 is
// written with replacement characters rather than refused.
//
// The file is opened (and its folder made) at the first event and kept open; each line goes
// out in one append. Only a regular file is written: a pipe or device at the path (a link is
// followed) is refused like a write that fails, since a write there could block the frame.
// When the file does not end with a line break (a line cut short by a crash or a full disk) a
// break is written first, so one torn line never spoils the next. A failure is logged as one
// error and the event is dropped; later failures stay quiet until a write succeeds again, and
// each event tries again, so the game goes on either way.
#pragma once

#include <filesystem>
#include <string>

#include "engine/platform/AnalyticsSink.h"

namespace engine {

class Log;

class JsonLinesAnalyticsSink final : public AnalyticsSink {
public:
    JsonLinesAnalyticsSink(std::filesystem::path path, Log& log);
    ~JsonLinesAnalyticsSink() override;
    JsonLinesAnalyticsSink(const JsonLinesAnalyticsSink&) = delete;
    JsonLinesAnalyticsSink& operator=(const JsonLinesAnalyticsSink&) = delete;

    void Write(const AnalyticsEvent& event) override;
    /// Opens the file (making its folder) now instead of at the first event, for a caller
    /// that wants to refuse a path it cannot write at start; logs nothing. Returns why it
    /// cannot be written, or an empty text when it can.
    std::string OpenNow();
    const std::filesystem::path& Path() const { return _path; }

    /// $XDG_DATA_HOME/chargeline/analytics.jsonl, else ~/.local/share/chargeline/analytics.jsonl;
    /// empty when there is no home folder (every write then fails, logged once).
    static std::filesystem::path DefaultPath();
    /// The event as one line of JSON, without the line break.
    static std::string FormatLine(const AnalyticsEvent& event);
    /// ISO-8601 in UTC with milliseconds: "2024-05-01T09:30:00.125Z".
    static std::string FormatTimestamp(std::chrono::system_clock::time_point time);

private:
    bool Open(std::string& error);
    void Close();
    void Failed(const std::string& error);

    std::filesystem::path _path;
    Log& _log;
    int _fd = -1;
    bool _needsBreak = false;  // the file ends inside a line
    bool _failureLogged = false;
};

}  // namespace engine
