// Splines: one evaluation by travelled distance (what a track follower does each frame), by
// parameter for comparison, rebuilding the arc-length table of a 100-point spline after
// its points are replaced (what a cable spline does each frame), and a spline mesh rebuilt
// from replaced points (the cable drawn by a spline mesh).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineMesh.h"
#include "engine/world/World.h"

namespace {

using namespace engine;

// A winding, climbing road with unevenly spaced points given by position alone.
std::vector<SplinePoint> Road(int count) {
    std::vector<SplinePoint> points(count);
    for (int i = 0; i < count; ++i) {
        float z = 1.5f * float(i) + 0.5f * std::sin(float(i) * 1.3f);
        points[i].position = {4.0f * std::sin(float(i) * 0.4f), 0.3f * std::cos(float(i) * 0.2f),
                              z};
    }
    return points;
}

struct Fixture {
    World world;
    Spline* spline = nullptr;
    std::vector<float> queries;

    explicit Fixture(int points) {
        world.scenes().CreateScene("Bench");
        SceneObject& object = world.CreateObject("Road");
        object.transform().SetPosition({1.0f, 0.0f, -3.0f});
        spline = object.AddComponent<Spline>().Get();
        spline->SetPoints(Road(points), Spline::Space::Local);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> share(0.0f, 1.0f);
        queries.resize(1024);
        for (float& q : queries)
            q = share(random);
    }
};

void BM_SampleAtDistance(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    float length = f.spline->Length();
    for (float& q : f.queries)
        q *= length;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.spline->SampleAtDistance(f.queries[i++ & 1023]));
}
BENCHMARK(BM_SampleAtDistance)->Arg(10)->Arg(100)->Arg(1000);

void BM_SampleAtParameter(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.spline->Sample(f.queries[i++ & 1023]));
}
BENCHMARK(BM_SampleAtParameter)->Arg(100);

void BM_ReplacePointsAndRebuildLengths(benchmark::State& state) {
    Fixture f(int(state.range(0)));
    const std::vector<SplinePoint> points = Road(int(state.range(0)));
    for (auto _ : state) {
        f.spline->SetPoints(points, Spline::Space::Local);
        benchmark::DoNotOptimize(f.spline->Length());
    }
}
BENCHMARK(BM_ReplacePointsAndRebuildLengths)->Arg(100)->Unit(benchmark::kMicrosecond);

// A cable of 24 fragments: its points replaced each frame and its tube (a 12-sided cylinder
// along Z, 12 copies, half a copy per fragment) laid again along them.
void BM_SplineMeshRebuiltEveryFrame(benchmark::State& state) {
    Fixture f(24);
    Mesh& tube = f.world.Service<ResourceStore>().Create<Mesh>("Tube");
    Primitives::Cylinder(tube, 0.2f, 1.0f, 12);
    for (Vector3& p : tube.EditPositions())
        p = {p.x, p.z, p.y};  // along Z
    tube.RecalculateNormals();
    f.spline->sceneObject().AddComponent<MeshFilter>();
    auto& laid = *f.spline->sceneObject().AddComponent<SplineMesh>();
    laid.spline = f.spline;
    laid.channels.push_back({&tube, int(state.range(0))});
    const std::vector<SplinePoint> points = Road(24);
    f.world.Frame(0.02);
    for (auto _ : state) {
        f.spline->SetPoints(points, Spline::Space::Local);
        f.world.Frame(0.02);
    }
    state.counters["vertices"] = double(laid.Result()->VertexCount());
}
BENCHMARK(BM_SplineMeshRebuiltEveryFrame)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace
