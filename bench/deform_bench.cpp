// A 2,000-vertex mesh deformed every frame by two deformers (a magnet whose factor changes
// every frame, as a tween drives it, and an inflate): the frame's cost and its heap
// allocations once the buffers exist (none expected). Read against the same world with both
// deformers off (the base shown as it is) and against an empty frame. Each frame's mesh is
// read after it, as a drawn frame reads it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>

#include "bench/support/AllocationCounter.h"
#include "engine/deform/DeformableMesh.h"
#include "engine/deform/InflateDeformer.h"
#include "engine/deform/MagnetDeformer.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/World.h"

namespace {

using namespace engine;

constexpr int SEGMENTS = 50, RINGS = 40;  // 2,000 vertices

// A closed band of RINGS x SEGMENTS vertices on a unit sphere, normals outward.
void Ball(Mesh& mesh) {
    const float pi = std::numbers::pi_v<float>;
    std::vector<Vector3> positions, normals;
    std::vector<int> triangles;
    for (int r = 0; r < RINGS; ++r) {
        float theta = pi * (float(r) + 0.5f) / float(RINGS);
        for (int s = 0; s < SEGMENTS; ++s) {
            float phi = 2.0f * pi * float(s) / float(SEGMENTS);
            Vector3 n{std::sin(theta) * std::cos(phi), std::cos(theta),
                      std::sin(theta) * std::sin(phi)};
            positions.push_back(n);
            normals.push_back(n);
        }
    }
    for (int r = 0; r + 1 < RINGS; ++r)
        for (int s = 0; s < SEGMENTS; ++s) {
            int a = r * SEGMENTS + s, b = r * SEGMENTS + (s + 1) % SEGMENTS;
            triangles.insert(triangles.end(), {a, b + SEGMENTS, a + SEGMENTS, a, b, b + SEGMENTS});
        }
    mesh.SetPositions(positions);
    mesh.SetNormals(normals);
    mesh.SetTriangles(triangles);
}

// Changes the magnet's factor every frame, as the game's tween does.
class Driver final : public Behaviour {
public:
    Ref<MagnetDeformer> magnet;
    void Tick() override {
        magnet->factor = 2.0f + std::sin(float(world().time().GameTime()) * 3.0f);
    }
};

void RunDeformation(benchmark::State& state, bool deformersOn) {
    World world;
    world.scenes().CreateScene("Bench");
    Mesh& base = world.Service<ResourceStore>().Create<Mesh>("Phone");
    Ball(base);
    SceneObject& phone = world.CreateObject("Phone");
    phone.AddComponent<MeshFilter>()->SetSharedMesh(&base);
    DeformableMesh& deformable = *phone.AddComponent<DeformableMesh>();
    auto& inflate = *phone.AddComponent<InflateDeformer>();
    inflate.amount = 0.05f;
    SceneObject& magnetObject = world.CreateObject("Magnet");
    magnetObject.transform().SetParent(&phone.transform(), false);
    magnetObject.transform().SetLocalPosition({0.6f, 0.2f, 0.0f});
    auto& magnet = *magnetObject.AddComponent<MagnetDeformer>();
    magnet.radius = 1.0f;
    phone.AddComponent<Driver>()->magnet = &magnet;
    inflate.SetEnabled(deformersOn);
    magnet.SetEnabled(deformersOn);
    // Each frame's mesh is read, as the renderer reads it before drawing: the deformation is
    // done then.
    MeshFilter& filter = *phone.GetComponent<MeshFilter>();
    for (int i = 0; i < 3; ++i) {
        world.Frame(0.02);  // buffers made, working mesh copied
        filter.Refresh();
    }

    long allocationsBefore = bench::AllocationCount();
    for (auto _ : state) {
        world.Frame(0.02);
        filter.Refresh();
    }
    long allocations = bench::AllocationCount() - allocationsBefore;

    const Mesh* shown = phone.GetComponent<MeshFilter>()->SharedMesh();
    if (deformersOn != (shown == deformable.WorkingMesh()) || shown->VertexCount() != 2000)
        state.SkipWithError("the mesh shown is not the one expected");
    state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations());
    state.counters["vertices"] = double(shown->VertexCount());
}

void BM_DeformTwoDeformers(benchmark::State& state) {
    RunDeformation(state, true);
}
void BM_DeformersOff(benchmark::State& state) {
    RunDeformation(state, false);
}

// A world with one object and nothing to do: the frame's own cost.
void BM_EmptyFrame(benchmark::State& state) {
    World world;
    world.scenes().CreateScene("Bench");
    world.CreateObject("Still");
    for (int i = 0; i < 3; ++i)
        world.Frame(0.02);
    for (auto _ : state)
        world.Frame(0.02);
}

BENCHMARK(BM_DeformTwoDeformers)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeformersOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
