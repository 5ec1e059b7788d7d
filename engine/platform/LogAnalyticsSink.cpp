/*
 * Passes each event to the log at info level, using the line format of JsonLinesAnalyticsSink.
 */
#include "engine/platform/LogAnalyticsSink.h"

#include "engine/core/Log.h"
#include "engine/platform/JsonLinesAnalyticsSink.h"

namespace engine {

void LogAnalyticsSink::Write(const AnalyticsEvent& event) {
    _log.Info("Analytics: " + JsonLinesAnalyticsSink::FormatLine(event));
}

}  // namespace engine
