/*
 * Builds the start and finish events of a game and passes them to one replaceable sink. Both
 * report methods fill in their own fields and end in Send, which adds the time and the session id.
 * The constructor installs a sink, so Send can use it without a null check.
 */
#include "engine/platform/Analytics.h"

#include <cstdio>
#include <random>

#include "engine/platform/JsonLinesAnalyticsSink.h"
#include "engine/world/World.h"

namespace engine {

std::string_view ToString(AnalyticsEventKind kind) {
    switch (kind) {
        case AnalyticsEventKind::GameStarted:
            return "game_started";
        case AnalyticsEventKind::GameFinished:
            return "game_finished";
    }
    // Reached only by a value that is not one of the enumerators.
    return "?";
}

Analytics::Analytics(World& world)
    : _world(world),
      _sessionId(NewSessionId()),
      _sink(std::make_unique<JsonLinesAnalyticsSink>(JsonLinesAnalyticsSink::DefaultPath(),
                                                     world.log())) {}

void Analytics::GameStarted(std::string_view level, AnalyticsProperties properties) {
    AnalyticsEvent event;
    event.kind = AnalyticsEventKind::GameStarted;
    event.level = level;
    event.properties = std::move(properties);
    Send(std::move(event));
}

void Analytics::GameFinished(bool completed, float score, std::string_view level,
                             AnalyticsProperties properties) {
    AnalyticsEvent event;
    event.kind = AnalyticsEventKind::GameFinished;
    event.level = level;
    event.completed = completed;
    event.score = score;
    event.properties = std::move(properties);
    Send(std::move(event));
}

JsonLinesAnalyticsSink& Analytics::WriteTo(std::filesystem::path path) {
    return UseSink<JsonLinesAnalyticsSink>(std::move(path), _world.log());
}

void Analytics::Send(AnalyticsEvent event) {
    // The id is read at each send, so ContinueSession affects later events only.
    event.timestamp = std::chrono::system_clock::now();
    event.sessionId = _sessionId;
    _sink->Write(event);
}

std::string Analytics::NewSessionId() {
    std::random_device entropy;
    uint8_t bytes[16];
    // Four 32-bit words fill the 16 bytes, the low byte of each word first.
    for (size_t i = 0; i < sizeof bytes; i += 4) {
        uint32_t word = entropy();
        for (size_t j = 0; j < 4; ++j)
            bytes[i + j] = uint8_t(word >> (8 * j));
    }
    // Only the high four bits are replaced: 0xab becomes 0x4b.
    bytes[6] = uint8_t((bytes[6] & 0x0f) | 0x40);  // version 4
    // Only the top two bits are replaced: 0xff becomes 0xbf.
    bytes[8] = uint8_t((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    // 32 hex digits, 4 hyphens and the terminating zero.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace engine
