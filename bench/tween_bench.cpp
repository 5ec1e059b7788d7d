// One frame of a world with many running position tweens: the cost per tween of advancing
// them, and the heap allocations of a steady-state frame (none expected).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/support/AllocationCounter.h"
#include "engine/tween/Tweens.h"
#include "engine/world/World.h"

namespace {

enum class Kind { WorldRoot, Local, WorldUnderParent };

void RunPositionTweens(benchmark::State& state, Kind kind) {
    const int count = int(state.range(0));
    engine::World world;
    world.scenes().CreateScene("Bench");
    engine::Tweens& tweens = world.Service<engine::Tweens>();
    engine::Transform* parent = nullptr;
    if (kind == Kind::WorldUnderParent) {
        parent = &world.CreateObject("Parent").transform();
        parent->SetPosition({1, 2, 3});
    }
    for (int i = 0; i < count; ++i) {
        engine::Transform& target = world.CreateObject("Mover").transform();
        if (parent) target.SetParent(parent, false);
        engine::Vector3 end(float(i), 1.0f, -float(i));
        // Long enough that none ends while the benchmark runs.
        if (kind == Kind::Local)
            tweens.LocalMove(target, end, 1e7f);
        else
            tweens.Move(target, end, 1e7f);
    }
    for (int i = 0; i < 3; ++i)
        world.Frame(0.02);  // every tween begun, storage settled

    long allocationsBefore = bench::AllocationCount();
    for (auto _ : state)
        world.Frame(0.02);
    long allocations = bench::AllocationCount() - allocationsBefore;

    if (tweens.PlayingCount() != size_t(count)) state.SkipWithError("tweens ended early");
    state.counters["ns_per_tween"] =
        benchmark::Counter(double(count) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}

void BM_MoveTweensOfRootObjects(benchmark::State& state) {
    RunPositionTweens(state, Kind::WorldRoot);
}
void BM_LocalMoveTweens(benchmark::State& state) {
    RunPositionTweens(state, Kind::Local);
}
// World positions under a parent go through the parent's inverse matrix every update.
void BM_MoveTweensUnderAParent(benchmark::State& state) {
    RunPositionTweens(state, Kind::WorldUnderParent);
}

// The same world without tweens: the frame's own cost, to read the figures above against.
void BM_FrameWithoutTweens(benchmark::State& state) {
    const int count = int(state.range(0));
    engine::World world;
    world.scenes().CreateScene("Bench");
    for (int i = 0; i < count; ++i)
        world.CreateObject("Still");
    world.Service<engine::Tweens>();
    for (int i = 0; i < 3; ++i)
        world.Frame(0.02);
    for (auto _ : state)
        world.Frame(0.02);
}

BENCHMARK(BM_MoveTweensOfRootObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LocalMoveTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveTweensUnderAParent)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
