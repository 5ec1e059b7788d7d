// Runs the game's executable as a user runs it, for tests of the whole program: its exit
// status and what it printed. The run draws offscreen (SDL's offscreen driver), and the
// user's own preferences and analytics files are pointed into the test's folder (user/), so
// no run can reach the real ones.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct GameRun {
    int status = -1;     // the exit status; -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

/// Runs `executable` with `args` and waits for it; `folder` (which must exist) takes its
/// output while it runs and stands in for the user's data folders.
GameRun RunGame(const std::string& executable, const std::filesystem::path& folder,
                const std::vector<std::string>& args);

}  // namespace testing_support
