// A whole level simulated headless, without drawing: the shipped Main and Level01 loaded from
// the assets folder (no renderer, no GL) and played at 60 frames a second, either with no input
// but the tap that starts play (the plug then drives along the track by itself) or with a finger
// dragging from side to side.
// One iteration is one play of FRAMES frames from the frame Level01 is loaded; with no input
// the level is won within them and its end panel shows.
//
//   mean_us           world.Frame over the whole play, in the thread's processor time
//   worst_us          the slowest single frame of the play, likewise
//   mean_wall_us, worst_wall_us  the same by the wall clock, which on a busy machine also
//                     counts the time the thread was made to wait for others
//   allocs_per_frame  heap allocations per steady-state frame: a frame while the level is
//                     played (not yet won or lost), after it has settled (SETTLE frames), in
//                     which nothing happens but the play going on: neither it nor the two
//                     before changed the number of objects, of touching pairs of colliders or
//                     of playing tweens (things made, contacts begun, animations started are
//                     events, which may well allocate)
//   steady_frames     how many frames of a play counted as steady
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench/support/AllocationCounter.h"
#include "engine/core/ClassState.h"
#include "engine/data/AssetLibrary.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/RecordingAnalyticsSink.h"
#include "engine/platform/RecordingHapticsBackend.h"
#include "engine/tween/Tweens.h"
#include "engine/world/World.h"
#include "game/flow/GameStateManager.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

constexpr int FRAMES = 1800;  // 30 s of play
constexpr int SETTLE = 60;    // frames after the load before a frame may count as steady
constexpr int QUIET = 3;      // a steady frame and the ones before it made or destroyed nothing
constexpr double DELTA = 1.0 / 60.0;

/// A folder of its own for the preferences the game writes, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "chargeline-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        _path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

// The calling thread's own processor time: unlike the wall clock it does not count the time
// the thread waited while others ran, which on a busy machine is most of a slow frame.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// A finger that goes down mid-screen and sweeps left and right, a full swing every two seconds.
void Drag(World& world, int frame) {
    float width = float(world.pointer().ScreenWidth());
    float height = float(world.pointer().ScreenHeight());
    Vector2 at{width * (0.5f + 0.3f * std::sin(float(frame) * 0.0524f)), height * 0.7f};
    if (frame == 0)
        world.pointer().Down(at);
    else
        world.pointer().Move(at);
}

bool Playing(World& world) {
    GameStateManager* manager = GameStateManager::Find(world);
    return manager && !manager->Finished();
}

void BM_LevelOneHeadless(benchmark::State& state) {
    const bool drag = state.range(0) != 0;
    double wallTotal = 0, cpuTotal = 0, worst = 0, worstWall = 0;
    long steadyAllocations = 0, steadyFrames = 0, frames = 0;
    for (auto _ : state) {
        TempFolder folder;
        double run = 0;
        {
            World world;
            world.prefs().Open(folder.path() / "prefs.json");
            world.Service<Haptics>().UseBackend<RecordingHapticsBackend>();
            world.Service<Analytics>().UseSink<RecordingAnalyticsSink>();
            AssetLibrary& library = world.Service<AssetLibrary>();
            library.SetRoot(fs::path(CHARGELINE_SOURCE_DIR) / "assets");
            world.scenes().SetBuildList(library.LoadBuildList());
            world.scenes().LoadSceneNow(0);
            for (int waited = 0; !world.scenes().SceneByName("Level01").IsLoaded(); ++waited) {
                if (waited == 600) {
                    state.SkipWithError("Main did not load Level01");
                    return;
                }
                world.Frame(DELTA);
            }

            const PhysicsWorld& physics = world.Service<PhysicsWorld>();
            const Tweens& tweens = world.Service<Tweens>();
            int lastChange = 0;
            for (int frame = 0; frame < FRAMES; ++frame) {
                if (drag)
                    Drag(world, frame);
                else if (frame < 2)  // the tap that starts play: the start overlay holds the plug
                    frame == 0 ? world.pointer().Down({270, 480}) : world.pointer().Up({270, 480});
                const size_t objectsBefore = Object::LiveCount();
                const size_t pairsBefore = physics.LastStep().touchingPairs;
                const size_t tweensBefore = tweens.PlayingCount();
                const long allocationsBefore = bench::AllocationCount();
                const auto wallStart = std::chrono::steady_clock::now();
                const double cpuStart = ThreadSeconds();
                world.Frame(DELTA);
                const double cpu = ThreadSeconds() - cpuStart;
                const double wall =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart)
                        .count();
                const long allocations = bench::AllocationCount() - allocationsBefore;
                run += wall;
                cpuTotal += cpu;
                worst = std::max(worst, cpu);
                worstWall = std::max(worstWall, wall);
                if (Object::LiveCount() != objectsBefore ||
                    physics.LastStep().touchingPairs != pairsBefore ||
                    tweens.PlayingCount() != tweensBefore)
                    lastChange = frame;
                if (frame >= SETTLE && frame - lastChange >= QUIET && Playing(world)) {
                    steadyAllocations += allocations;
                    ++steadyFrames;
                }
            }
            frames += FRAMES;
        }
        ClassState::ResetAll();
        wallTotal += run;
        state.SetIterationTime(run);
    }
    const double runs = double(state.iterations());
    state.counters["mean_us"] = cpuTotal / double(frames) * 1e6;
    state.counters["worst_us"] = worst * 1e6;
    state.counters["mean_wall_us"] = wallTotal / double(frames) * 1e6;
    state.counters["worst_wall_us"] = worstWall * 1e6;
    state.counters["allocs_per_frame"] =
        steadyFrames ? double(steadyAllocations) / double(steadyFrames) : 0.0;
    state.counters["steady_frames"] = double(steadyFrames) / runs;
}
BENCHMARK(BM_LevelOneHeadless)
    ->ArgName("drag")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
