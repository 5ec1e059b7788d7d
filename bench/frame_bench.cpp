// One frame of a world with many running behaviours: the cost per component of the frame's
// fixed overhead and tick dispatch, and the heap allocations of a steady-state frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/core/World.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

// Counts every heap allocation of the process, so a benchmark can report those of its loop.
// GCC sees malloc paired with free through the replaced operators and warns without cause.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

class EmptyTick final : public engine::Behaviour {
public:
    void Tick() override { benchmark::ClobberMemory(); }
};

void BM_FrameWithEmptyTicks(benchmark::State& state) {
    const int count = int(state.range(0));
    engine::World world;
    world.scenes().CreateScene("Bench");
    for (int i = 0; i < count; ++i) world.CreateObject("Ticker").AddComponent<EmptyTick>();
    for (int i = 0; i < 3; ++i) world.Frame(0.02);  // first-frame handlers, settle storage

    long allocationsBefore = g_allocations.load();
    for (auto _ : state) world.Frame(0.02);
    long allocations = g_allocations.load() - allocationsBefore;

    state.counters["ns_per_component"] =
        benchmark::Counter(double(count) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
}
BENCHMARK(BM_FrameWithEmptyTicks)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
