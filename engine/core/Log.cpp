/*
 * Passes each log line to every installed sink in the order they were added, on the caller's
 * thread and before Write returns. One sink prints lines, another stores them for later queries.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine {

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}

void ConsoleLogSink::Write(LogLevel level, std::string_view message) {
    FILE* out = level == LogLevel::Error ? stderr : stdout;
    std::string_view name = ToString(level);
    // A string_view need not end in a zero, so both texts are printed with explicit lengths.
    std::fprintf(out, "[%.*s] %.*s\n", int(name.size()), name.data(), int(message.size()),
                 message.data());
    std::fflush(out);
}

void CaptureLogSink::Write(LogLevel level, std::string_view message) {
    // The text is copied because the view may not outlive the call.
    _lines.push_back({level, std::string(message)});
}

bool CaptureLogSink::Contains(LogLevel level, std::string_view message) const {
    return std::any_of(_lines.begin(), _lines.end(), [&](const LogLine& line) {
        // The whole message must match; part of one is not enough.
        return line.level == level && line.message == message;
    });
}

size_t CaptureLogSink::Count(LogLevel level) const {
    return std::count_if(_lines.begin(), _lines.end(),
                         [&](const LogLine& line) { return line.level == level; });
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    _sinks.push_back(std::move(sink));
}

void Log::Write(LogLevel level, std::string_view message) {
    for (auto& sink : _sinks)
        sink->Write(level, message);
}

}  // namespace engine
