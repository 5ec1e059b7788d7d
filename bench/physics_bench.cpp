// The physics step of one world: dynamic spheres stirred around a walled floor with static
// trigger volumes among them, so pairs begin, last and end every step; and the same bodies at
// rest (asleep), where the step is mostly the stay reports. Each iteration is one frame with one
// fixed step; every body carries a behaviour that receives its reports, so the diff and the
// delivery are part of the cost. The floor grows with the body count (constant density), so
// the figures from 100 to 1,000 bodies show how the step scales.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "bench/support/AllocationCounter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/world/World.h"

namespace {

using namespace engine;

constexpr int TRIGGERS = 50;
constexpr float AREA_PER_BODY = 4.0f;  // square units of floor per body
constexpr float SPEED = 3.0f;

/// Receives the reports of its object, as game components would.
class ReportCounter final : public Behaviour {
public:
    long reports = 0;
    void OnCollisionEnter(const Collision&) override { ++reports; }
    void OnCollisionStay(const Collision&) override { ++reports; }
    void OnCollisionExit(const Collision&) override { ++reports; }
    void OnTriggerEnter(Collider&) override { ++reports; }
    void OnTriggerStay(Collider&) override { ++reports; }
    void OnTriggerExit(Collider&) override { ++reports; }
};

/// Keeps its body moving: a slow body gets a new random direction along the floor.
class Stirrer final : public Behaviour {
public:
    void FixedTick() override {
        RigidBody& body = *GetComponent<RigidBody>();
        Vector3 v = body.Velocity();
        if (v.x * v.x + v.z * v.z > 1.0f) return;
        float angle = world().random().Range(0.0f, 6.2831853f);
        body.SetVelocity({SPEED * std::cos(angle), v.y, SPEED * std::sin(angle)});
    }
};

SceneObject& StaticBox(World& world, const char* name, Vector3 position, Vector3 size,
                       bool trigger) {
    SceneObject& object = world.CreateObject(name);
    object.transform().SetPosition(position);
    auto& box = *object.AddComponent<BoxCollider>();
    box.size = size;
    box.isTrigger = trigger;
    return object;
}

/// A walled floor with `bodies` spheres on it and TRIGGERS trigger boxes among them.
void BuildArena(World& world, int bodies, bool stirred) {
    world.scenes().CreateScene("Bench");
    const float side = std::sqrt(AREA_PER_BODY * float(bodies));
    const float half = side * 0.5f;
    StaticBox(world, "Floor", {0, -0.5f, 0}, {side + 2, 1, side + 2}, false);
    StaticBox(world, "WallW", {-half - 0.5f, 1, 0}, {1, 2, side + 2}, false);
    StaticBox(world, "WallE", {half + 0.5f, 1, 0}, {1, 2, side + 2}, false);
    StaticBox(world, "WallS", {0, 1, -half - 0.5f}, {side + 2, 2, 1}, false);
    StaticBox(world, "WallN", {0, 1, half + 0.5f}, {side + 2, 2, 1}, false);
    Random& random = world.random();
    for (int i = 0; i < TRIGGERS; ++i)
        StaticBox(world, "Zone", {random.Range(-half, half), 0.5f, random.Range(-half, half)},
                  {2, 1, 2}, true);

    // On a grid, one per cell, dropped from just above the floor.
    const int perRow = int(std::ceil(std::sqrt(float(bodies))));
    const float cell = side / float(perRow);
    for (int i = 0; i < bodies; ++i) {
        SceneObject& ball = world.CreateObject("Ball");
        ball.transform().SetPosition({-half + cell * (float(i % perRow) + 0.5f), 0.6f,
                                      -half + cell * (float(i / perRow) + 0.5f)});
        ball.AddComponent<SphereCollider>()->radius = 0.4f;
        auto& body = *ball.AddComponent<RigidBody>();
        body.SetFreezeRotation(true);
        ball.AddComponent<ReportCounter>();
        if (stirred) ball.AddComponent<Stirrer>();
    }
}

void RunSteps(benchmark::State& state, bool stirred) {
    const int bodies = int(state.range(0));
    World world;
    BuildArena(world, bodies, stirred);
    for (int i = 0; i < 200; ++i)
        world.Frame(0.02);  // settle (and, at rest, fall asleep)
    const PhysicsWorld& physics = *world.FindService<PhysicsWorld>();

    double pairs = 0, reports = 0, sync = 0, simulate = 0, contacts = 0, dispatch = 0;
    long allocationsBefore = bench::AllocationCount();
    for (auto _ : state) {
        world.Frame(0.02);
        const PhysicsWorld::StepStats& s = physics.LastStep();
        pairs += double(s.touchingPairs);
        reports += double(s.reports);
        sync += s.syncSeconds;
        simulate += s.simulateSeconds;
        contacts += s.contactSeconds;
        dispatch += s.dispatchSeconds;
    }
    const double steps = double(state.iterations());
    state.counters["pairs"] = pairs / steps;
    state.counters["reports"] = reports / steps;
    state.counters["sync_us"] = sync / steps * 1e6;
    state.counters["simulate_us"] = simulate / steps * 1e6;
    state.counters["diff_us"] = contacts / steps * 1e6;
    state.counters["dispatch_us"] = dispatch / steps * 1e6;
    state.counters["allocs_per_step"] =
        double(bench::AllocationCount() - allocationsBefore) / steps;
    state.counters["us_per_100_bodies"] = benchmark::Counter(
        steps * double(bodies) / 100.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PhysicsStepStirred(benchmark::State& state) {
    RunSteps(state, true);
}
void BM_PhysicsStepResting(benchmark::State& state) {
    RunSteps(state, false);
}

BENCHMARK(BM_PhysicsStepStirred)
    ->Arg(100)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStepResting)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
