// The game's own per-frame cost while the plug charges a phone: 50 coils and 20 phones (each
// with its charge effects and fill display) stand in one world, and the charger gets the
// phone's contact report every frame, as the physics step would deliver it. The same world
// without the game components is timed as the baseline, so the difference between the two
// is what the game components cost a frame, with the routines and tweens they start. The
// cable is long enough for the whole run and is not stepped (its follow rule has its own
// benchmark). Allocations are reported per frame and per stack.
#include <benchmark/benchmark.h>

#include "bench/support/AllocationCounter.h"
#include "engine/deform/InflateDeformer.h"
#include "engine/deform/MagnetDeformer.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "engine/world/World.h"
#include "game/cable/Cable.h"
#include "game/feedback/PhoneChargeDeformer.h"
#include "game/interactables/ChargeImg.h"
#include "game/interactables/Chargeable.h"
#include "game/interactables/Charger.h"
#include "game/interactables/Collectible.h"

using namespace engine;

namespace {

constexpr int COILS = 50;
constexpr int PHONES = 20;
constexpr int FRAMES = 6000;  // 100 s of play at 60 frames a second
constexpr double DELTA = 1.0 / 60.0;

struct Level {
    World world;
    Charger* charger = nullptr;
    Cable* cable = nullptr;
    Chargeable* phone = nullptr;
    SceneObject* phoneContact = nullptr;

    explicit Level(bool withGame) {
        world.scenes().CreateScene("Bench");
        SceneObject& fragment = world.CreateObject("Fragment");
        fragment.SetActive(false);
        for (int i = 0; i < COILS; ++i) {
            SceneObject& coil = world.CreateObject("Coil");
            if (!withGame) continue;
            auto& magnet = *coil.AddComponent<MagnetDeformer>();
            auto& collectible = *coil.AddComponent<Collectible>();
            collectible.actorTag = "Player";
            collectible.magnetDeformer = &magnet;
        }
        for (int i = 0; i < PHONES; ++i) {
            SceneObject& root = world.CreateObject("Phone");
            SceneObject& body = world.CreateObject("PhoneBody");
            body.transform().SetParent(&root.transform(), false);
            SceneObject& contact = world.CreateObject("PhoneCollider");
            contact.SetTag("Obstacle");
            contact.transform().SetParent(&root.transform(), false);
            SceneObject& fill = world.CreateObject("Fill");
            if (!withGame) continue;
            auto& image = *fill.AddComponent<Image>();
            auto& chargeable = *root.AddComponent<Chargeable>();
            chargeable.phoneGameObj = &body.transform();
            chargeable.chargeImg = &image;
            chargeable.maxCharge = 1 << 30;  // never full: the contact lasts the whole run
            auto& inflate = *body.AddComponent<InflateDeformer>();
            inflate.SetEnabled(false);
            auto& magnet = *body.AddComponent<MagnetDeformer>();
            body.SetActive(false);
            auto& effects = *body.AddComponent<PhoneChargeDeformer>();
            effects.chargeable = &chargeable;
            effects.chargeDeformer = &inflate;
            effects.magnetDeformer = &magnet;
            body.SetActive(true);
            auto& display = *fill.AddComponent<ChargeImg>();
            display.chargeable = &chargeable;
            display.img = &image;
            if (i == 0) {
                phone = &chargeable;
                phoneContact = &contact;
            }
        }
        SceneObject& plug = world.CreateObject("Plug");
        if (withGame) {
            plug.SetActive(false);
            cable = plug.AddComponent<Cable>().Get();
            cable->fragmentTemplate = &fragment;
            cable->fragmentCount = FRAMES / 8;  // two fragments a second are consumed
            cable->SetEnabled(false);
            charger = plug.AddComponent<Charger>().Get();
            charger->actorTag = "Obstacle";
            charger->cable = cable;
            plug.SetActive(true);
        }
        world.Service<Tweens>();
        for (int i = 0; i < 120; ++i)  // two seconds of charging: routines and tweens settle
            Frame();
    }
    void Frame() {
        if (charger) charger->CheckActorCollision(*phoneContact);
        world.Frame(DELTA);
    }
};

void Run(benchmark::State& state, bool withGame) {
    Level level(withGame);
    int chargeBefore = withGame ? level.phone->CurrentCharge() : 0;
    long allocationsBefore = bench::AllocationCount();
    for (auto _ : state)
        level.Frame();
    long allocations = bench::AllocationCount() - allocationsBefore;
    double frames = double(state.iterations());
    state.counters["allocs_per_frame"] = double(allocations) / frames;
    if (withGame) {
        int stacks = level.phone->CurrentCharge() - chargeBefore;
        if (stacks <= 0 || level.cable->Finished() || level.cable->FragmentsLinked().empty())
            state.SkipWithError("the charger did not charge all along");
        state.counters["stacks"] = double(stacks);
        state.counters["allocs_per_stack"] = stacks ? double(allocations) / stacks : 0.0;
    }
}

void BM_FrameWithGameComponents(benchmark::State& state) {
    Run(state, true);
}
void BM_FrameWithoutGameComponents(benchmark::State& state) {
    Run(state, false);
}
BENCHMARK(BM_FrameWithGameComponents)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWithoutGameComponents)->Iterations(FRAMES)->Unit(benchmark::kMicrosecond);

}  // namespace
