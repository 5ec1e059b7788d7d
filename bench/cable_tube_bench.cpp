// The cable's tube: rebuilding it from 100 fragments with the default 4 sections per gap and a
// 16-sided cross-section (397 sections), beside a memcpy of the same number of output bytes
// (positions + texture coordinates + normals + triangle indices). BM_CableTubeRender is the
// renderer's whole late-tick step on a live cable (spline fit, sections, sweep); BM_TubeSweep
// the sweep alone. Target: within 3x the copy, and no allocation per frame once the sizes have
// settled (the "allocs/frame" counter).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/World.h"
#include "game/cable/Cable.h"
#include "game/cable/CableExtrusionRenderer.h"
#include "game/meshops/ExtrudedMeshBuilder.h"

namespace {

using namespace engine;

constexpr int FRAGMENTS = 100;
constexpr int FACTOR = 4;
constexpr int SIDES = 16;
constexpr int SECTIONS = (FRAGMENTS - 1) * FACTOR + 1;

// Placements along a gentle S-bend, as a trailing cable makes them.
std::vector<Matrix4> Bend(float phase) {
    std::vector<Matrix4> sections(SECTIONS);
    for (int i = 0; i < SECTIONS; ++i) {
        float s = float(i) / float(FACTOR);
        Vector3 p{std::sin(s * 0.2f + phase) * 2.0f, 0.0f, -s * 0.5f};
        Quaternion r = AngleAxis(std::cos(s * 0.2f + phase) * 20.0f + 180.0f, axis::UP);
        sections[i] = TRS(p, r, Vector3(0.3f));
    }
    return sections;
}

size_t OutputBytes(const Mesh& mesh) {
    return mesh.Positions().size() * sizeof(Vector3) + mesh.Uvs().size() * sizeof(Vector2) +
           mesh.Normals().size() * sizeof(Vector3) + mesh.Triangles().size() * sizeof(int);
}

void BM_TubeSweep(benchmark::State& state) {
    Mesh section, tube;
    Primitives::Polygon(section, SIDES);
    MeshOperations::ExtrudedMeshBuilder builder(section, tube);
    const std::vector<Matrix4> frames[2] = {Bend(0.0f), Bend(0.5f)};
    std::vector<Matrix4> handed;
    handed.reserve(SECTIONS);
    for (int warm = 0; warm < 2; ++warm) {
        handed.assign(frames[warm].begin(), frames[warm].end());
        builder.UpdateExtrusions(handed);
    }
    long before = bench::AllocationCount();
    size_t frame = 0;
    for (auto _ : state) {
        handed.assign(frames[frame & 1].begin(), frames[frame & 1].end());
        builder.UpdateExtrusions(handed);
        benchmark::DoNotOptimize(tube.Positions().data());
        ++frame;
    }
    state.counters["allocs/frame"] =
        double(bench::AllocationCount() - before) / double(std::max<size_t>(frame, 1));
    state.counters["bytes"] = double(OutputBytes(tube));
    state.SetBytesProcessed(int64_t(frame) * int64_t(OutputBytes(tube)));
}
BENCHMARK(BM_TubeSweep)->Unit(benchmark::kMicrosecond);

// A still cable of FRAGMENTS fragments bent into an S, and its tube renderer.
struct CableScene {
    World world;
    CableExtrusionRenderer* renderer = nullptr;
    Cable* cable = nullptr;

    CableScene() {
        world.scenes().CreateScene("Bench");
        SceneObject& fragment = world.CreateObject("Fragment");
        SceneObject& plug = world.CreateObject("Plug");
        plug.SetActive(false);
        cable = plug.AddComponent<Cable>().Get();
        cable->fragmentTemplate = &fragment;
        cable->fragmentCount = FRAGMENTS;
        cable->lerpSpeed = 0.0f;
        plug.SetActive(true);
        int j = 0;
        for (const Ref<SceneObject>& f : cable->FragmentsLinked()) {
            float s = float(j++);
            f->transform().SetPosition({std::sin(s * 0.2f) * 2.0f, 0.0f, -s * 0.5f});
            f->transform().SetLocalScale(Vector3(0.3f));
        }
        SceneObject& tube = world.CreateObject("CableTube");
        tube.AddComponent<MeshFilter>();
        renderer = tube.AddComponent<CableExtrusionRenderer>().Get();
        renderer->cable = cable;
        renderer->meshSourceToExtrude = &world.Service<ResourceStore>().SharedPolygon(SIDES);
        renderer->Init();
    }
};

void BM_CableTubeRender(benchmark::State& state) {
    CableScene scene;
    Transform& tail = scene.cable->FragmentsLinked().back()->transform();
    scene.renderer->Render();
    scene.renderer->Render();
    const Mesh& tube = *scene.renderer->Builder()->Target();
    long before = bench::AllocationCount();
    size_t frame = 0;
    for (auto _ : state) {
        // The tail swings a little, as a trailing cable's does.
        tail.SetPosition({std::sin(float(frame)) * 0.1f + 2.0f, 0.0f, -50.0f});
        scene.renderer->Render();
        benchmark::DoNotOptimize(tube.Positions().data());
        ++frame;
    }
    state.counters["allocs/frame"] =
        double(bench::AllocationCount() - before) / double(std::max<size_t>(frame, 1));
    state.counters["bytes"] = double(OutputBytes(tube));
    state.counters["sections"] = double(scene.renderer->Builder()->Extrusions().size());
    state.SetBytesProcessed(int64_t(frame) * int64_t(OutputBytes(tube)));
}
BENCHMARK(BM_CableTubeRender)->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheTubesBytes(benchmark::State& state) {
    Mesh section, tube;
    Primitives::Polygon(section, SIDES);
    MeshOperations::ExtrudedMeshBuilder builder(section, tube);
    std::vector<Matrix4> handed = Bend(0.0f);
    builder.UpdateExtrusions(handed);
    const size_t bytes = OutputBytes(tube);
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyOfTheTubesBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
