#include "support/GameProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

extern char** environ;

namespace testing_support {

namespace fs = std::filesystem;

GameRun RunGame(const std::string& executable, const fs::path& folder,
                const std::vector<std::string>& args) {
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
    auto pointers = [](std::vector<std::string>& strings) {
        std::vector<char*> out;
        for (std::string& s : strings)
            out.push_back(s.data());
        out.push_back(nullptr);
        return out;
    };
    std::vector<char*> argvPointers = pointers(argv), envPointers = pointers(env);
    fs::path output = folder / "output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    int failed = posix_spawn(&child, argvPointers[0], &actions, nullptr, argvPointers.data(),
                             envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    GameRun run;
    if (failed != 0) {
        run.output = std::string("cannot start: ") + std::strerror(failed);
        return run;
    }
    int status = 0;
    if (::waitpid(child, &status, 0) == child && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    std::ifstream in(output, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    in.close();
    fs::remove(output);
    return run;
}

}  // namespace testing_support
