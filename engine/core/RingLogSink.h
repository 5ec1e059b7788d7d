// A log sink that keeps the last lines only (the debug inspector shows them): a bounded ring,
// so a long run's log costs a fixed amount of memory. Lines are kept as written, oldest first.
#pragma once

#include <cstddef>
#include <deque>

#include "engine/core/Log.h"

namespace engine {

class RingLogSink final : public LogSink {
public:
    explicit RingLogSink(size_t capacity = 200) : _capacity(capacity) {}

    void Write(LogLevel level, std::string_view message) override {
        if (_capacity == 0) return;
        if (_lines.size() == _capacity) _lines.pop_front();
        _lines.push_back({level, std::string(message)});
    }
    /// The kept lines, oldest first.
    const std::deque<LogLine>& Lines() const { return _lines; }
    size_t Capacity() const { return _capacity; }

private:
    size_t _capacity;
    std::deque<LogLine> _lines;
};

}  // namespace engine
