// Floats as text for the log and for labels: the shortest text that reads back as the same
// float, so 0 prints as "0", 0.2f as "0.2" and 90.5f as "90.5" (never "0.200000").
#pragma once

#include <string>

namespace engine {

std::string FloatText(float value);

}  // namespace engine
