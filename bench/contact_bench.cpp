// Contact reports against the physics they report: a static floor, spheres dropped on it in a
// grid, and static trigger boxes among them. Each sphere counts its collision enters, each
// trigger its trigger enters, as the simplest game components would; nobody listens to stays.
// One iteration is a whole run of 500 fixed steps at 50 Hz from creation: the spheres land in
// the first steps and rest from about step 100, so the run shows the cost of reports both while
// pairs begin and while they only last.
//
//   whole_us_per_step  every step of the run
//   rest_us_per_step   steps 101-500, the bodies at rest
//   rest_*_us          the physics step's parts over the resting steps (PhysicsWorld::StepStats)
//   asleep_at_end      spheres the simulation has put to sleep by the last step
//   all_asleep_step    the first step after which every sphere sleeps
//   enters_heard       collision and trigger enters the counters heard in the last run
//   pose_checksum      the bits of every sphere's final pose, folded: equal between two builds
//                      when they simulate the same (its value means nothing else)
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/world/World.h"

namespace {

using namespace engine;

constexpr int TRIGGERS = 50;
constexpr int STEPS = 500;
constexpr int RESTING_FROM = 100;  // steps before this one are the landing

long entersHeard = 0;  // by every counter of the run

class CollisionEnterCounter final : public Behaviour {
public:
    long enters = 0;
    void OnCollisionEnter(const Collision&) override {
        ++enters;
        ++entersHeard;
    }
};

class TriggerEnterCounter final : public Behaviour {
public:
    long enters = 0;
    void OnTriggerEnter(Collider&) override {
        ++enters;
        ++entersHeard;
    }
};

std::vector<RigidBody*> BuildScene(World& world, int bodies) {
    std::vector<RigidBody*> made;
    world.scenes().CreateScene("Bench");
    SceneObject& floor = world.CreateObject("Floor");
    floor.transform().SetPosition({0, -1, 0});
    floor.AddComponent<BoxCollider>()->size = {400, 2, 400};

    for (int i = 0; i < bodies; ++i) {
        SceneObject& ball = world.CreateObject("Ball");
        ball.transform().SetPosition({float(i % 25) * 1.5f - 18.0f, 1.0f + float(i / 625) * 1.5f,
                                      float((i / 25) % 25) * 1.5f - 18.0f});
        ball.AddComponent<SphereCollider>()->radius = 0.5f;
        made.push_back(ball.AddComponent<RigidBody>().Get());
        ball.AddComponent<CollisionEnterCounter>();
    }
    for (int j = 0; j < TRIGGERS; ++j) {
        SceneObject& zone = world.CreateObject("Zone");
        zone.transform().SetPosition(
            {float(j % 10) * 3.5f - 16.0f, 0.5f, float(j / 10) * 7.0f - 16.0f});
        auto& box = *zone.AddComponent<BoxCollider>();
        box.size = {2, 2, 2};
        box.isTrigger = true;
        zone.AddComponent<TriggerEnterCounter>();
    }
    return made;
}

void BM_ContactScene(benchmark::State& state) {
    const int bodies = int(state.range(0));
    double whole = 0, rest = 0, sync = 0, simulate = 0, diff = 0, dispatch = 0;
    double asleep = 0, sleepStep = 0;
    uint32_t checksum = 2166136261u;  // FNV-1a over the final poses of the last run
    for (auto _ : state) {
        entersHeard = 0;
        World world;
        std::vector<RigidBody*> balls = BuildScene(world, bodies);
        int allAsleepFrom = -1;
        double run = 0;
        for (int step = 0; step < STEPS; ++step) {
            auto start = std::chrono::steady_clock::now();
            world.Frame(0.02);
            double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            run += seconds;
            if (allAsleepFrom < 0) {
                bool all = true;
                for (RigidBody* ball : balls)
                    all = all && world.FindService<PhysicsWorld>()->IsSleeping(*ball);
                if (all) allAsleepFrom = step;
            }
            if (step < RESTING_FROM) continue;
            rest += seconds;
            const PhysicsWorld::StepStats& s = world.FindService<PhysicsWorld>()->LastStep();
            sync += s.syncSeconds;
            simulate += s.simulateSeconds;
            diff += s.contactSeconds;
            dispatch += s.dispatchSeconds;
        }
        whole += run;
        sleepStep += allAsleepFrom;
        const PhysicsWorld& physics = *world.FindService<PhysicsWorld>();
        checksum = 2166136261u;
        for (RigidBody* ball : balls) {
            asleep += physics.IsSleeping(*ball);
            const Vector3 p = ball->transform().Position();
            const Quaternion q = ball->transform().Rotation();
            const float values[] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
            for (float value : values) {
                uint32_t bits;
                std::memcpy(&bits, &value, sizeof bits);
                checksum = (checksum ^ bits) * 16777619u;
            }
        }
        state.SetIterationTime(run);
    }
    const double runs = double(state.iterations());
    state.counters["whole_us_per_step"] = whole / runs / STEPS * 1e6;
    const double restSteps = runs * (STEPS - RESTING_FROM);
    state.counters["rest_us_per_step"] = rest / restSteps * 1e6;
    state.counters["rest_sync_us"] = sync / restSteps * 1e6;
    state.counters["rest_simulate_us"] = simulate / restSteps * 1e6;
    state.counters["rest_diff_us"] = diff / restSteps * 1e6;
    state.counters["rest_dispatch_us"] = dispatch / restSteps * 1e6;
    state.counters["asleep_at_end"] = asleep / runs;
    state.counters["all_asleep_step"] = sleepStep / runs;
    // Up to 2^24 a double counter shows it exactly; the low 24 bits are enough to tell builds
    // apart.
    state.counters["enters_heard"] = double(entersHeard);
    state.counters["pose_checksum"] = double(checksum & 0xFFFFFFu);
}
BENCHMARK(BM_ContactScene)->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
