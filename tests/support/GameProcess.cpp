/*
 * Starts a program as a child process, with its stdout and stderr going to output.txt in the
 * test's folder, and lets a test poll that text while the child runs. Wait reaps the child, reads
 * the file one last time and then deletes it, so from then on the text lives in the returned
 * GameRun. A _child above zero means there is still a process to reap; Wait and the destructor
 * both go by it.
 */
#include "support/GameProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

RunningGame::RunningGame(const std::string& executable, const fs::path& folder,
                         const std::vector<std::string>& args)
    : _output(folder / "output.txt") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    for (const char* setting : {"SDL_VIDEODRIVER=offscreen", "LP_NATIVE_VECTOR_WIDTH=128"})
        env.emplace_back(setting);
    env.push_back("CHARGELINE_PREFS=" + (folder / "user/prefs.json").string());
    env.push_back("XDG_CONFIG_HOME=" + (folder / "user").string());
    env.push_back("XDG_DATA_HOME=" + (folder / "user").string());
    std::vector<std::string> argv = {executable};
    argv.insert(argv.end(), args.begin(), args.end());
    // The result borrows each string's buffer, so the vectors must stay unchanged until the spawn
    // returns; the closing nullptr marks the end of the list.
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (std::string& s : strings)
            out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    };
    std::vector<char*> argvPointers = pointers(argv), envPointers = pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, _output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Comes after the open, so that stderr shares the file and write position stdout already has.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    int failed = posix_spawn(&_child, argvPointers[0], &actions, nullptr, argvPointers.data(),
                             envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno. Output hands out this message
    // in place of the file.
    if (failed != 0) {
        _child = 0;
        _startProblem = std::string("cannot start: ") + std::strerror(failed);
    }
}

RunningGame::~RunningGame() {
    if (_child > 0) Stop();
}

std::string RunningGame::Output() const {
    if (!_startProblem.empty()) return _startProblem;
    std::ifstream in(_output, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool RunningGame::WaitForOutput(const std::string& text, size_t count, double seconds) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        std::string output = Output();
        size_t found = 0;
        // Moving on by one character counts overlapping matches: "aa" is found twice in "aaa".
        for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
            ++found;
        if (found >= count) return true;
        if (std::chrono::steady_clock::now() >= end || _child <= 0) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

GameRun RunningGame::Wait(bool stop) {
    GameRun run;
    if (_child > 0) {
        if (stop) ::kill(_child, SIGTERM);
        int status = 0;
        // A child ended by a signal leaves the status at -1.
        if (::waitpid(_child, &status, 0) == _child && WIFEXITED(status))
            run.status = WEXITSTATUS(status);
        // Keeps a later Wait or the destructor from signalling a process already reaped.
        _child = 0;
    }
    run.output = Output();
    fs::remove(_output);
    return run;
}

GameRun RunGame(const std::string& executable, const fs::path& folder,
                const std::vector<std::string>& args) {
    return RunningGame(executable, folder, args).Wait();
}

}  // namespace testing_support
