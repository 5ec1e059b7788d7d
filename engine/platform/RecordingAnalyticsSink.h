// Keeps every event sent, in order, for tests to read.
#pragma once

#include <vector>

#include "engine/platform/AnalyticsSink.h"

namespace engine {

class RecordingAnalyticsSink final : public AnalyticsSink {
public:
    void Write(const AnalyticsEvent& event) override { _events.push_back(event); }

    const std::vector<AnalyticsEvent>& Events() const { return _events; }
    void Clear() { _events.clear(); }

private:
    std::vector<AnalyticsEvent> _events;
};

}  // namespace engine
