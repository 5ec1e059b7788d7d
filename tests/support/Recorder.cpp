/*
 * Keeps one journal for the whole program and filters it by handler name, preserving call order
 * and repeats.
 */
#include "support/Recorder.h"

namespace testing_support {

std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

std::vector<std::string> JournalOf(std::initializer_list<std::string> handlers) {
    std::vector<std::string> out;
    for (const std::string& entry : Journal()) {
        // The text after the last dot, so an object named "Arm.Left" still yields "Tick" from
        // "Arm.Left.Tick".
        std::string handler = entry.substr(entry.rfind('.') + 1);
        for (const std::string& h : handlers)
            if (handler == h) out.push_back(entry);
    }
    return out;
}

}  // namespace testing_support
