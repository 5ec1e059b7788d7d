// Runs the game's executable as a user runs it, for tests of the whole program: its exit
// status and what it printed. The run draws offscreen (SDL's offscreen driver), and the
// user's own preferences and analytics files are pointed into the test's folder (user/), so
// no run can reach the real ones.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct GameRun {
    int status = -1;     // the exit status; -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

/// A run of `executable` going on beside the test, for tests that act while it plays (change
/// its files) and read what it printed so far. Stopped (SIGTERM) when it goes, if still running.
class RunningGame {
public:
    RunningGame(const std::string& executable, const std::filesystem::path& folder,
                const std::vector<std::string>& args);
    ~RunningGame();
    RunningGame(const RunningGame&) = delete;
    RunningGame& operator=(const RunningGame&) = delete;

    /// What it printed so far (stdout and stderr together).
    std::string Output() const;
    /// Whether `text` has been printed `count` times within `seconds` from now.
    bool WaitForOutput(const std::string& text, size_t count = 1, double seconds = 60) const;
    /// Waits for its end (asking it to stop first when `stop`): exit status and output.
    GameRun Wait(bool stop = false);
    GameRun Stop() { return Wait(true); }

private:
    std::filesystem::path _output;
    pid_t _child = 0;
    std::string _startProblem;
};

/// Runs `executable` with `args` and waits for it; `folder` (which must exist) takes its
/// output while it runs and stands in for the user's data folders.
GameRun RunGame(const std::string& executable, const std::filesystem::path& folder,
                const std::vector<std::string>& args);

}  // namespace testing_support
