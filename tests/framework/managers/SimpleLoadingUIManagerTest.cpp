#include <gtest/gtest.h>

#include <cmath>

#include "framework/managers/CoreSceneManager.h"
#include "framework/managers/SimpleLoadingUIManager.h"
#include "support/WorldFixture.h"

using BriskCore::Managers::CoreSceneManager;
using BriskCore::Managers::SimpleLoadingUIManager;
using engine::LoadSceneMode;

namespace {

enum class CanvasPlace { Child, Root, Self };

class SimpleLoadingUIManagerTest : public testing_support::WorldFixture {
protected:
    // The main scene holds the loading screen; A and B are empty scenes to load.
    void Start(CanvasPlace place, float loadingDelay = 1.0f, bool freeze = false) {
        SetBuildList({{"Main",
                       [=](engine::World& w, engine::Scene& s) {
                           engine::SceneObject& holder = w.CreateObject("Loading", s);
                           auto& manager = *holder.AddComponent<SimpleLoadingUIManager>();
                           manager.loadingDelay = loadingDelay;
                           manager.freezeTimeOnDelay = freeze;
                           if (place == CanvasPlace::Self) {
                               manager.canvas = holder.AddComponent<engine::Canvas>();
                               return;
                           }
                           engine::SceneObject& canvas = w.CreateObject("Canvas", s);
                           if (place == CanvasPlace::Child)
                               canvas.transform().SetParent(&holder.transform());
                           canvas.SetActive(false);
                           manager.canvas = canvas.AddComponent<engine::Canvas>();
                       }},
                      {"A", {}},
                      {"B", {}}});
        world().scenes().LoadSceneNow(0);
        manager = world().FindFirstOfType<SimpleLoadingUIManager>();
        ASSERT_NE(manager, nullptr);
    }
    bool CanvasUp() { return manager->canvas && manager->canvas->sceneObject().ActiveSelf(); }
    /// Loads `scene` additively and returns the real time at which its load completed.
    double LoadAndNoteCompletion(const std::string& scene) {
        double completedAt = -1;
        CoreSceneManager::LoadSceneAsync(world(), scene, LoadSceneMode::Additive,
                                         [&] { completedAt = world().time().RealTime(); });
        Step();
        EXPECT_GE(completedAt, 0.0);
        return completedAt;
    }
    /// Steps until the canvas goes down; the real time at the end of that frame.
    double StepUntilHidden() {
        EXPECT_TRUE(StepUntil([&] { return !CanvasUp(); }, 500));
        return world().time().RealTime();
    }

    engine::Ref<SimpleLoadingUIManager> manager;
};

TEST_F(SimpleLoadingUIManagerTest, TheScreenIsUpFromTheFirstFrameUntilTheDelayAfterTheLastLoad) {
    Start(CanvasPlace::Child);
    EXPECT_FALSE(CanvasUp());
    Step();
    EXPECT_TRUE(CanvasUp());
    Step(100);
    EXPECT_TRUE(CanvasUp());  // nothing has been loaded yet

    double first = LoadAndNoteCompletion("A");
    Step(20);
    double second = LoadAndNoteCompletion("B");  // the delay starts again from here
    double hidden = StepUntilHidden();
    EXPECT_NEAR(hidden - second, 1.0, 1e-9);
    EXPECT_GT(hidden - first, 1.0 + 20 * delta);

    CoreSceneManager::UnloadSceneAsync(world(),
                                       "A");  // a request without a completed load after it
    Step(200);
    EXPECT_TRUE(CanvasUp());
}

TEST_F(SimpleLoadingUIManagerTest, AFrozenDelayStopsGameTimeAndRestoresScaleOne) {
    Start(CanvasPlace::Child, 0.5f, true);
    Step();
    world().time().SetTimeScale(0.25f);
    LoadAndNoteCompletion("A");
    EXPECT_EQ(world().time().TimeScale(), 0.0f);
    double gameTime = world().time().GameTime();
    Step(10);
    EXPECT_EQ(world().time().GameTime(), gameTime);
    StepUntilHidden();
    EXPECT_EQ(world().time().TimeScale(), 1.0f);  // not the 0.25 from before
    Step();
    EXPECT_GT(world().time().GameTime(), gameTime);

    // A request inside a frozen delay stops it before it restores time: frozen until a later
    // delay completes.
    LoadAndNoteCompletion("B");
    CoreSceneManager::UnloadSceneAsync(world(), "A");
    Step(100);
    EXPECT_EQ(world().time().TimeScale(), 0.0f);
    EXPECT_TRUE(CanvasUp());
    LoadAndNoteCompletion("A");
    StepUntilHidden();
    EXPECT_EQ(world().time().TimeScale(), 1.0f);
}

TEST_F(SimpleLoadingUIManagerTest, ACopyInAReloadedSceneLeavesItsCanvasAloneAndGoes) {
    Start(CanvasPlace::Root);  // a canvas outside the manager's object stays behind in the scene
    Step();
    CoreSceneManager::LoadSceneAsync(world(), 0, LoadSceneMode::Single, [] {});
    Step();
    std::vector<engine::SceneObject*> roots =
        world().scenes().SceneByName("Main").Get()->RootObjects();
    ASSERT_EQ(roots.size(), 1u);  // the copy of the manager's object is gone already
    engine::SceneObject* copyCanvas = roots[0];
    ASSERT_EQ(copyCanvas->Name(), "Canvas");
    Step(100);
    EXPECT_FALSE(copyCanvas->ActiveSelf());
    int managers = 0;
    for (engine::Scene* scene : world().scenes().ScenesForLookup())
        for (engine::SceneObject* object : scene->Objects())
            managers += int(object->GetComponents<SimpleLoadingUIManager>().size());
    EXPECT_EQ(managers, 1);
    EXPECT_EQ(CoreSceneManager::sceneLoadingEvent.Count(), 1u);
    EXPECT_EQ(SimpleLoadingUIManager::Find(world()), manager.Get());
}

TEST_F(SimpleLoadingUIManagerTest, ACanvasOnTheManagersOwnObjectComesBackForTheNextLoad) {
    Start(CanvasPlace::Self, 0.2f);
    Step();
    LoadAndNoteCompletion("A");
    StepUntilHidden();
    CoreSceneManager::LoadSceneAsync(world(), "B", LoadSceneMode::Additive, [] {});
    EXPECT_TRUE(CanvasUp());
    Step();
    StepUntilHidden();
    EXPECT_EQ(log().Count(engine::LogLevel::Warning), 0u);
}

}  // namespace
