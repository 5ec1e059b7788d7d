// Frame time of a lit scene rendered offscreen at 540 x 960 with Mesa's software renderer:
// 200 meshes that stay put and one 2,000-triangle tube rebuilt every frame (as the cable
// is). The frame is timed to the end of the GPU's work; the target is 60 frames per second.
// `allocations_per_frame` counts our own heap allocations in a steady-state frame (the
// driver's are not counted); it should be 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "bench/support/AllocationCounter.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/world/World.h"

namespace {

using namespace engine;

constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;

// Rebuilds a tube of sections x sides quads (2 triangles each) along a moving wave.
class Tube final : public Behaviour {
public:
    int sections = 100;
    int sides = 10;

    void LateTick() override {
        Mesh& mesh = GetComponent<MeshFilter>()->MutableMesh();
        float t = float(world().time().GameTime());
        auto& positions = mesh.EditPositions();
        positions.clear();
        for (int i = 0; i <= sections; ++i)
            for (int k = 0; k < sides; ++k) {
                float a = 6.2831853f * float(k) / float(sides);
                float s = float(i) / float(sections);
                positions.push_back({std::sin(s * 6.0f - t * 2.0f) * 0.5f + std::cos(a) * 0.15f,
                                     std::sin(a) * 0.15f, s * 10.0f});
            }
        auto& triangles = mesh.EditTriangles();
        triangles.clear();
        for (int i = 0; i < sections; ++i)
            for (int k = 0; k < sides; ++k) {
                int a = i * sides + k, b = i * sides + (k + 1) % sides;
                triangles.insert(triangles.end(), {a, b + sides, a + sides, a, b, b + sides});
            }
        mesh.RecalculateNormals();
    }
};

struct Scene {
    World world;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    Tube* tube = nullptr;

    explicit Scene(int meshes, bool withTube) {
        WindowSettings settings;
        settings.offscreen = true;
        settings.width = WIDTH;
        settings.height = HEIGHT;
        window = std::make_unique<Window>(settings);
        renderer = std::make_unique<Renderer>(world);
        world.pointer().SetScreenSize(WIDTH, HEIGHT);
        world.scenes().CreateScene("Bench");

        SceneObject& camera = world.CreateObject("Camera");
        camera.SetTag(Camera::MAIN_CAMERA_TAG);
        Vector3 eye{0, 6, -8};
        camera.transform().SetPositionAndRotation(eye, LookRotation(Vector3(0, 0, 6) - eye));
        camera.AddComponent<Camera>();
        world.CreateObject("Sun").AddComponent<Light>()->transform().SetEulerAngles({50, -30, 0});

        ResourceStore& store = world.Service<ResourceStore>();
        for (int i = 0; i < meshes; ++i) {
            SceneObject& object = world.CreateObject("Mesh");
            object.transform().SetPosition({float(i % 10) - 4.5f, 0.3f, float(i / 10) * 0.8f});
            object.transform().SetLocalScale(Vector3(0.5f));
            PrimitiveShape shape = i % 3 == 0   ? PrimitiveShape::Sphere
                                   : i % 3 == 1 ? PrimitiveShape::Box
                                                : PrimitiveShape::Cylinder;
            object.AddComponent<MeshFilter>()->SetSharedMesh(&store.SharedPrimitive(shape));
            object.AddComponent<MeshRenderer>()->color = {0.3f + 0.003f * float(i), 0.6f, 0.8f, 1};
        }
        if (withTube) {
            SceneObject& object = world.CreateObject("Tube");
            object.AddComponent<MeshFilter>();
            object.AddComponent<MeshRenderer>()->color = {0.15f, 0.15f, 0.2f, 1};
            tube = object.AddComponent<Tube>().Get();
        }
        for (int i = 0; i < 3; ++i)
            Frame();
    }

    void Frame() {
        world.Frame(1.0 / 60.0);
        renderer->Finish();
    }
};

void BM_LitSceneWithRebuiltTube(benchmark::State& state) {
    Scene scene(int(state.range(0)), true);
    long allocationsBefore = bench::AllocationCount();
    for (auto _ : state)
        scene.Frame();
    long allocations = bench::AllocationCount() - allocationsBefore;
    const Renderer::Stats& stats = scene.renderer->LastFrameStats();
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["meshes"] = stats.meshesDrawn;
    state.counters["triangles"] = stats.triangles;
    state.counters["tube_triangles"] =
        double(scene.tube->GetComponent<MeshFilter>()->SharedMesh()->TriangleCount());
    state.counters["uploads_per_frame"] = stats.meshUploads;
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    scene.world.Quit();
}
BENCHMARK(BM_LitSceneWithRebuiltTube)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scene with nothing rebuilt (what the tube adds), and with no meshes at all (the
// fixed cost of a frame: clearing, the UI pass, the buffers of a 540 x 960 picture).
void BM_LitSceneStill(benchmark::State& state) {
    Scene scene(int(state.range(0)), false);
    long allocationsBefore = bench::AllocationCount();
    for (auto _ : state)
        scene.Frame();
    long allocations = bench::AllocationCount() - allocationsBefore;
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocations_per_frame"] = double(allocations) / double(state.iterations());
    scene.world.Quit();
}
BENCHMARK(BM_LitSceneStill)->Arg(0)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
