// Cold start: the wall time of the executable from starting the process to its exit, so window
// and GL context creation, shader compilation, the start scene's load and the first frames are
// all in it (`--draw`: a headless run draws every frame, as a window does). Each iteration
// starts the executable once (10 by default; CHARGELINE_COLD_STARTS sets another count);
// `median_ms` is the figure to quote. Two starts are timed:
// - the showcase scene's first frame (`--scene Showcase --frames 1`), target under 150 ms;
// - level 1's first frame from fresh preferences (`--frames 2`: Main loads the saved level,
//   level 1, which is in the second frame, behind the loading screen), target under 250 ms.
// Each start gets its own temporary preferences and analytics files. Mesa's shader cache is
// wherever the environment puts it, as for a player (the user's cache folder, or
// XDG_CACHE_HOME).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the executable once with `options` after --headless; false when it could not be
// started or did not exit with 0.
bool StartOnce(const std::filesystem::path& folder, const std::vector<std::string>& options) {
    std::string prefs = (folder / "prefs.json").string();
    std::string analytics = (folder / "analytics.jsonl").string();
    std::vector<std::string> args = {CHARGELINE_EXE, "--headless"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--draw", "--prefs", prefs, "--analytics", analytics});
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int failed = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    std::filesystem::remove(prefs);
    std::filesystem::remove(analytics);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void ColdStarts(benchmark::State& state, const std::vector<std::string>& options) {
    // The headless run renders offscreen with the software renderer, display or not.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    std::string pattern = (std::filesystem::temp_directory_path() / "cold-start-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    std::filesystem::path folder = pattern;
    std::vector<double> millis;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bool ok = StartOnce(folder, options);
        millis.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!ok) {
            state.SkipWithError("chargeline did not start and exit cleanly");
            break;
        }
    }
    std::filesystem::remove_all(folder);
    if (millis.empty()) return;
    std::sort(millis.begin(), millis.end());
    state.counters["median_ms"] = millis[millis.size() / 2];
    state.counters["min_ms"] = millis.front();
    state.counters["max_ms"] = millis.back();
}

}  // namespace

int main(int argc, char** argv) {
    const char* starts = std::getenv("CHARGELINE_COLD_STARTS");
    int count = starts ? std::max(1, std::atoi(starts)) : 10;
    const std::vector<std::string> showcase = {"--scene", "Showcase", "--frames", "1"};
    const std::vector<std::string> levelOne = {"--frames", "2"};
    for (auto [name, options] : {std::pair{"BM_ColdStartToShowcaseFirstFrame", &showcase},
                                 std::pair{"BM_ColdStartToLevelOneFirstFrame", &levelOne}})
        benchmark::RegisterBenchmark(name, ColdStarts, *options)
            ->Iterations(count)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
