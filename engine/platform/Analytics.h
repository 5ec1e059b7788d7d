// The world's analytics: "game started" and "game finished" reports, stamped with the time
// and this run's session id and passed to the installed sink (a JsonLinesAnalyticsSink in the
// user's data folder until something else is installed; tests install a
// RecordingAnalyticsSink). Reached with world.Service<Analytics>().
//
// The session id is random per run (from the system's entropy source, not the world's seeded
// random source, which gives every run the same numbers by design).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/platform/AnalyticsSink.h"
#include "engine/platform/JsonLinesAnalyticsSink.h"
#include "engine/world/FrameSystem.h"

namespace engine {

class Analytics final : public FrameSystem {
public:
    explicit Analytics(World& world);

    void GameStarted(std::string_view level, AnalyticsProperties properties = {});
    void GameFinished(bool completed, float score, std::string_view level,
                      AnalyticsProperties properties = {});

    const std::string& SessionId() const { return _sessionId; }
    /// Reports go out under `id` from now on: a replay continues the session it recorded.
    void ContinueSession(std::string id) { _sessionId = std::move(id); }

    /// Writes events as JSON lines to `path` from now on (the app's --analytics PATH);
    /// returns the new sink.
    JsonLinesAnalyticsSink& WriteTo(std::filesystem::path path);
    /// Replaces the sink; returns the new one.
    template <class S, class... Args>
    S& UseSink(Args&&... args) {
        auto made = std::make_unique<S>(std::forward<Args>(args)...);
        S& sink = *made;
        _sink = std::move(made);
        return sink;
    }
    AnalyticsSink& sink() const { return *_sink; }

    /// 128 random bits as a version-4 UUID ("3f2b…-…-4…-…-…").
    static std::string NewSessionId();

private:
    void Send(AnalyticsEvent event);

    World& _world;
    std::string _sessionId;
    std::unique_ptr<AnalyticsSink> _sink;
};

}  // namespace engine
