#include "engine/core/FloatText.h"

#include <charconv>

namespace engine {

std::string FloatText(float value) {
    char buffer[32];  // the longest float text ("-1.1754944e-38") fits with room to spare
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

}  // namespace engine
