// Frame rate of the game as shipped: Main and level 1 loaded from the game's assets (as a start
// from fresh preferences does), rendered offscreen at 540 x 960 with Mesa's software renderer,
// played with no input but the tap that starts it, or with a finger dragged left and right along
// the bottom of the screen.
// Each frame is world.Frame (the game's logic, the cable's rebuilt tube, the UI) and the
// render, timed to the end of the GPU's work. The target is 120 frames per second.
// Preferences and analytics go to a temporary folder (analytics to memory).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "engine/core/ClassState.h"
#include "engine/data/AssetLibrary.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/AssetDirectory.h"
#include "engine/platform/RecordingAnalyticsSink.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/world/World.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;
constexpr double DT = 1.0 / 60.0;

class Level {
public:
    Level() {
        std::random_device device;
        _folder = fs::temp_directory_path() / ("level-render-bench-" + std::to_string(device()));
        fs::create_directories(_folder);
        const fs::path assets = fs::path(CHARGELINE_SOURCE_DIR) / "assets";
        AssetDirectory::SetOverride(assets);

        WindowSettings settings;
        settings.offscreen = true;
        settings.width = WIDTH;
        settings.height = HEIGHT;
        _window = std::make_unique<Window>(settings);
        _world = std::make_unique<World>();
        _world->prefs().Open(_folder / "prefs.json");
        _world->Service<Analytics>().UseSink<RecordingAnalyticsSink>();
        _renderer = std::make_unique<Renderer>(*_world);
        _world->pointer().SetScreenSize(WIDTH, HEIGHT);

        AssetLibrary& library = _world->Service<AssetLibrary>();
        library.SetRoot(assets);
        _world->scenes().SetBuildList(library.LoadBuildList());
        _world->scenes().LoadSceneNow(0);  // Main, which loads the saved level: level 1
        while (_framesToLoad < 600 && !Loaded()) {
            Frame();
            ++_framesToLoad;
        }
        // The tap that starts play (the start overlay holds the plug until a press), then past
        // the loading screen's fade, into the level's own frames.
        Pointer& pointer = _world->pointer();
        pointer.Down({WIDTH * 0.5f, HEIGHT * 0.5f});
        Frame();
        pointer.Up({WIDTH * 0.5f, HEIGHT * 0.5f});
        for (int frame = 0; frame < 60; ++frame)
            Frame();
    }

    ~Level() {
        _world->Quit();
        _renderer.reset();
        _world.reset();
        ClassState::ResetAll();
        std::error_code ignored;
        fs::remove_all(_folder, ignored);
    }

    bool Loaded() { return _world->scenes().SceneByName("Level01").IsLoaded(); }

    void Frame() {
        _world->Frame(DT);
        _renderer->Finish();
    }

    // A finger down at the bottom middle, swept left and right with a period of two seconds.
    void Drag(long frame) {
        Pointer& pointer = _world->pointer();
        float x = WIDTH * (0.5f + 0.3f * std::sin(float(frame) * float(DT) * 3.14159265f));
        if (frame == 0)
            pointer.Down({x, HEIGHT * 0.2f});
        else
            pointer.Move({x, HEIGHT * 0.2f});
    }

    const Renderer::Stats& Stats() const { return _renderer->LastFrameStats(); }
    /// Frames from Main's load until level 1 was loaded.
    int FramesToLoad() const { return _framesToLoad; }

private:
    fs::path _folder;
    std::unique_ptr<Window> _window;
    std::unique_ptr<World> _world;
    std::unique_ptr<Renderer> _renderer;
    int _framesToLoad = 0;
};

void Report(benchmark::State& state, const Level& level) {
    const Renderer::Stats& stats = level.Stats();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["meshes"] = stats.meshesDrawn;
    state.counters["triangles"] = stats.triangles;
    state.counters["ui_triangles"] = stats.uiTriangles;
    state.counters["uploads_per_frame"] = stats.meshUploads;
    state.counters["frames_to_level"] = level.FramesToLoad();
}

void BM_LevelOneNoInput(benchmark::State& state) {
    Level level;
    if (!level.Loaded()) {
        state.SkipWithError("level 1 did not load");
        return;
    }
    for (auto _ : state)
        level.Frame();
    Report(state, level);
}
BENCHMARK(BM_LevelOneNoInput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LevelOneDragged(benchmark::State& state) {
    Level level;
    if (!level.Loaded()) {
        state.SkipWithError("level 1 did not load");
        return;
    }
    long frame = 0;
    for (auto _ : state) {
        level.Drag(frame++);
        level.Frame();
    }
    Report(state, level);
}
BENCHMARK(BM_LevelOneDragged)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
