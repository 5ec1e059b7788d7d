// Where the world's Analytics service sends events, and the event record. Sinks:
//   JsonLinesAnalyticsSink   one JSON line per event in a file (the default)
//   RecordingAnalyticsSink   keeps the events, for tests
// A later relay to a publisher's service is one more sink.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

/// One property value: text, a whole number, a number or a flag.
using AnalyticsValue = std::variant<bool, int64_t, double, std::string>;
/// Extra properties of an event, by key.
using AnalyticsProperties = std::map<std::string, AnalyticsValue, std::less<>>;

enum class AnalyticsEventKind { GameStarted, GameFinished };

/// "game_started" or "game_finished".
std::string_view ToString(AnalyticsEventKind kind);

struct AnalyticsEvent {
    std::chrono::system_clock::time_point timestamp;
    std::string sessionId;
    AnalyticsEventKind kind = AnalyticsEventKind::GameStarted;
    /// The level as text ("12").
    std::string level;
    /// Set for a finished game only.
    std::optional<bool> completed;
    /// Set for a finished game only.
    std::optional<float> score;
    AnalyticsProperties properties;
};

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    /// Takes one event. A sink never fails its caller: trouble is its own to report.
    virtual void Write(const AnalyticsEvent& event) = 0;
};

}  // namespace engine
