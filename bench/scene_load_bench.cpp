// Loading a generated scene file of 1,000 objects: parsing, creating every object and
// component, resolving references, setting fields and running the handlers.
#include <benchmark/benchmark.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "engine/core/EventHook.h"
#include "engine/core/TypeInfo.h"
#include "engine/data/AssetLibrary.h"
#include "engine/world/World.h"

namespace {

using namespace engine;

// The keys in Describe must match the keys under "fields" that GenerateScene writes, so a renamed
// or added field has to change in both places.
class Prop final : public Behaviour {
public:
    int charge = 0;
    float speed = 1.0f;
    Vector3 offset{0.0f};
    std::string label;
    Ref<SceneObject> neighbour;
    EventHook<> OnFull;
    void Flash() {}

    static void Describe(TypeBuilder<Prop>& type) {
        type.Base<Behaviour>()
            .Field<&Prop::charge>("charge")
            .Field<&Prop::speed>("speed")
            .Field<&Prop::offset>("offset")
            .Field<&Prop::label>("label")
            .Field<&Prop::neighbour>("neighbour")
            .Field<&Prop::OnFull>("OnFull")
            .Operation<&Prop::Flash>("Flash");
    }
};

std::string GenerateScene(int count) {
    nlohmann::json objects = nlohmann::json::array();
    for (int i = 0; i < count; ++i) {
        // Each entry takes two ids, odd for the object and even for its component: i = 0 gives 1
        // and 2, i = 1 gives 3 and 4.
        int id = i * 2 + 1;
        // The references form a ring. With 1,000 objects every entry but the last points forward
        // to one later in the file, and i = 999 wraps round to id 1.
        int neighbour = ((i + 1) % count) * 2 + 1;
        // Brace depth decides the JSON shape: a list of string-keyed pairs becomes an object, and
        // one more pair of braces makes "components" and "OnFull" arrays of one object.
        objects.push_back(
            {{"id", id},
             {"name", "Prop " + std::to_string(i)},
             {"transform", {{"position", {i, 0, i * 0.5}}, {"euler", {0, i % 360, 0}}}},
             {"components",
              {{{"type", "Prop"},
                {"id", id + 1},
                {"fields",
                 {{"charge", i},
                  {"speed", 2.5},
                  {"offset", {1, 2, 3}},
                  {"label", "prop"},
                  {"neighbour", {{"ref", neighbour}}},
                  {"OnFull",
                   {{{"target", {{"ref", neighbour + 1}}}, {"operation", "Flash"}}}}}}}}}});
    }
    return nlohmann::json({{"objects", objects}}).dump();
}

void BM_LoadSceneFile(benchmark::State& state) {
    TypeRegistry::Add<Prop>(__FILE__);
    const std::string text = GenerateScene(int(state.range(0)));
    for (auto _ : state) {
        World world;
        AssetLibrary& library = world.Service<AssetLibrary>();
        // The builder runs inside LoadSceneNow, so parsing the text falls within the timed span,
        // while making the World and generating the text do not.
        world.scenes().SetBuildList({{"Generated", [&](World&, Scene& scene) {
                                          library.BuildSceneFromText(scene, text,
                                                                     "scenes/Generated.json");
                                      }}});
        auto start = std::chrono::steady_clock::now();
        world.scenes().LoadSceneNow(0);
        auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
        if (world.scenes().SceneAt(0).Get()->ObjectCount() != size_t(state.range(0)))
            state.SkipWithError("load failed");
    }
}
// UseManualTime makes the benchmark report what SetIterationTime was given.
BENCHMARK(BM_LoadSceneFile)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
