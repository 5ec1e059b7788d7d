// One level swap of the level system, start to finish: LoadNextLevel, then frames until the
// next level is reported (main scene unloaded and reloaded, the previous level scene out, the
// next one in), with every scene filled with a given number of plain objects. Also the cost
// of a scene notification while many loads wait, which each waiting listener sees.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/world/World.h"
#include "framework/managers/CoreSceneManager.h"
#include "framework/managers/LevelSystem.h"

namespace {

using namespace engine;
using BriskCore::Core::LevelSystem;
using BriskCore::Managers::CoreSceneManager;
using BriskCore::Managers::Level;

SceneSource Filled(int objects) {
    return [objects](World& world, Scene& scene) {
        for (int i = 0; i < objects; ++i)
            world.CreateObject("Prop", scene);
    };
}

void BM_NextLevel(benchmark::State& state) {
    const int objects = int(state.range(0));
    World world;
    world.scenes().SetBuildList({{"Main", Filled(objects)},
                                 {"Level01", Filled(objects)},
                                 {"Level02", Filled(objects)},
                                 {"Level03", Filled(objects)}});
    std::vector<std::unique_ptr<Level>> levels;
    LevelSystem system;
    system.mainScene = std::string("Main");
    for (const char* name : {"Level01", "Level02", "Level03"}) {
        levels.push_back(std::make_unique<Level>());
        levels.back()->hasAdditiveScene = true;
        levels.back()->levelScene = std::string(name);
        system.levels.emplace_back(levels.back().get());
    }
    bool loaded = false;
    system.onLevelLoaded.AddListener(Delegate<Level*>::From([&](Level*) { loaded = true; }));
    world.scenes().LoadSceneNow(0);
    system.LoadLastSavedLevel();
    while (!loaded)
        world.Frame(0.02);

    int frames = 0;
    for (auto _ : state) {
        loaded = false;
        system.LoadNextLevel(false);
        while (!loaded) {
            world.Frame(0.02);
            ++frames;
        }
    }
    state.counters["frames/swap"] = double(frames) / double(state.iterations());
    CoreSceneManager::ResetClassState();
}
BENCHMARK(BM_NextLevel)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_SceneNotificationWithWaitingLoads(benchmark::State& state) {
    World world;
    world.scenes().SetBuildList({{"Main", {}}, {"Never", {}}});
    world.scenes().LoadSceneNow(0);
    for (int i = 0; i < state.range(0); ++i)
        CoreSceneManager::LoadSceneAsync(world, 1, LoadSceneMode::Additive, [] {});
    // The waiting loads all look at each notification; none of them is for this scene.
    SceneHandle main = world.scenes().SceneByName("Main");
    for (auto _ : state)
        world.scenes().sceneLoaded.Invoke(main, LoadSceneMode::Additive);
    CoreSceneManager::ResetClassState();
}
BENCHMARK(BM_SceneNotificationWithWaitingLoads)->Arg(1)->Arg(100);

}  // namespace
