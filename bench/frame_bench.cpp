// One frame of a world with many running behaviours: the cost per component of the frame's
// fixed overhead and tick dispatch, and the heap allocations of a steady-state frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/support/AllocationCounter.h"
#include "engine/world/World.h"

namespace {

class EmptyTick final : public engine::Behaviour {
public:
    void Tick() override { benchmark::ClobberMemory(); }
};

void BM_FrameWithEmptyTicks(benchmark::State& state) {
    const int count = int(state.range(0));
    engine::World world;
    world.scenes().CreateScene("Bench");
    for (int i = 0; i < count; ++i)
        world.CreateObject("Ticker").AddComponent<EmptyTick>();
    for (int i = 0; i < 3; ++i)
        world.Frame(0.02);  // first-frame handlers, settle storage

    long allocationsBefore = bench::AllocationCount();
    for (auto _ : state)
        world.Frame(0.02);
    long allocations = bench::AllocationCount() - allocationsBefore;

    state.counters["ns_per_component"] =
        benchmark::Counter(double(count) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_FrameWithEmptyTicks)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
