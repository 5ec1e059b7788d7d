// The cable's frame step: the follow rule over a chain of fragments, head to tail, while the
// plug swings from side to side so every fragment has somewhere to go. Reports the
// allocations per step, which should be none.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/support/AllocationCounter.h"
#include "engine/world/World.h"
#include "game/cable/Cable.h"

using namespace engine;

namespace {

void BM_CableFrameStep(benchmark::State& state) {
    World world;
    world.scenes().CreateScene("Bench");
    SceneObject& fragment = world.CreateObject("Fragment");
    fragment.SetActive(false);  // a template: its copies are made active
    SceneObject& plug = world.CreateObject("Plug");
    plug.SetActive(false);  // fields set before the cable's creation runs
    Cable& cable = *plug.AddComponent<Cable>();
    cable.fragmentCount = int(state.range(0));
    cable.fragmentTemplate = &fragment;
    cable.SetEnabled(false);  // stepped by hand below, not by the world's frame
    plug.SetActive(true);
    for (auto& entry : cable.FragmentsLinked())
        entry->SetActive(true);
    world.Frame(1.0 / 60.0);  // a delta for the step to use

    float phase = 0.0f;
    long allocationsBefore = bench::AllocationCount();
    for (auto _ : state) {
        phase += 0.05f;
        plug.transform().SetPosition({std::sin(phase) * 2.0f, 0.0f, phase});
        cable.UpdateFragments();
    }
    long allocations = bench::AllocationCount() - allocationsBefore;
    if (cable.FragmentsLinked().size() != size_t(state.range(0)) || cable.Finished())
        state.SkipWithError("the chain is not the one made");
    state.counters["allocs_per_step"] = double(allocations) / double(state.iterations());
    state.counters["fragments"] = double(cable.FragmentsLinked().size());
}
BENCHMARK(BM_CableFrameStep)->Arg(100)->Arg(10);

}  // namespace
