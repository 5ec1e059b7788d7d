// Writes each analytics event as an info line in the world's log, "Analytics: " and the
// event's JSON line (JsonLinesAnalyticsSink::FormatLine): the sink of the browser build,
// which has no data folder to keep a file in; its log is the page's console.
#pragma once

#include "engine/platform/AnalyticsSink.h"

namespace engine {

class Log;

class LogAnalyticsSink final : public AnalyticsSink {
public:
    explicit LogAnalyticsSink(Log& log) : _log(log) {}
    void Write(const AnalyticsEvent& event) override;

private:
    Log& _log;
};

}  // namespace engine
