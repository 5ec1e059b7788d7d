/*
 * Checks what the world offers beyond scene loading: preferences saved to a file, services that
 * live as long as the world, destruction of objects that no scene holds, and the walk over running
 * components of one type. Most tests act through a small Behaviour or FrameSystem defined beside
 * them, advance frames with Step() and look at what was left behind. RestartWorld() replaces the
 * world, which shows what outlives it and what does not.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/WorldFixture.h"

using namespace engine;

namespace {

class WorldPrefs : public testing_support::WorldFixture {
protected:
    // Opens the file anew on each call, so it sees what is on disk and not the world's own copy.
    // Parsing throws if the file is missing or incomplete, which fails the test.
    nlohmann::json ReadFile() {
        std::ifstream file(prefsPath());
        return nlohmann::json::parse(file);
    }
};

TEST_F(WorldPrefs, ChangesReachTheFileByTheEndOfTheFrame) {
    struct Saver : Behaviour {
        void Tick() override {
            world().prefs().SetInt("LastSavedLevelNumber", int(world().time().FrameCount()));
        }
    };
    Create("S").AddComponent<Saver>();
    Step(2);
    // Tick wrote 1 and then 2. Finding 2 means the file was saved after the second frame's Tick; a
    // save before it would have left 1.
    EXPECT_EQ(ReadFile()["LastSavedLevelNumber"], 2);
}

TEST_F(WorldPrefs, QuitSavesAndAFreshWorldReadsThemBack) {
    struct QuitSaver : Behaviour {
        // The value is set nowhere else, so the next world can read 9 only if saving comes after
        // this handler.
        void OnApplicationQuit() override { world().prefs().SetInt("HighestSavedLevelNumber", 9); }
    };
    Create("Q").AddComponent<QuitSaver>();
    world().Quit();
    RestartWorld();
    EXPECT_EQ(world().prefs().GetInt("HighestSavedLevelNumber"), 9);
}

}  // namespace

namespace {

// Kept outside the service, because the destructor's note is read when the service no longer
// exists.
std::vector<std::string> g_serviceLog;

class CountingService : public FrameSystem {
public:
    explicit CountingService(World&) {}
    ~CountingService() override { g_serviceLog.push_back("gone"); }
    void PhysicsStep(World&) override { ++steps; }
    void AdvanceTweens(World&) override { ++tweens; }
    int steps = 0;
    int tweens = 0;
};

class Services : public testing_support::WorldFixture {};

TEST_F(Services, MadeOnceCalledAtTheirPointsAndGoneWithTheWorld) {
    g_serviceLog.clear();
    // FindService only looks; the call to Service below is what makes the instance, and a second
    // call returns the same one.
    EXPECT_EQ(world().FindService<CountingService>(), nullptr);
    CountingService& service = world().Service<CountingService>();
    EXPECT_EQ(&world().Service<CountingService>(), &service);
    Step(3);
    EXPECT_EQ(service.steps, 3);  // one fixed step per 0.02 s frame
    EXPECT_EQ(service.tweens, 3);
    // The service reference dangles from here on, which is why its counters are read first.
    RestartWorld();
    EXPECT_EQ(g_serviceLog, std::vector<std::string>{"gone"});
    EXPECT_EQ(world().FindService<CountingService>(), nullptr);
}

// Owns plain engine objects that belong to no scene, as the resource store does.
class Keeper : public FrameSystem {
public:
    explicit Keeper(World&) {}
    // True means the object was found here and destroyed by erasing its owner; returning at once
    // avoids using the iterator that erase invalidated. False means it belongs to someone else.
    bool DestroyOwned(World&, Object& object) override {
        for (auto it = kept.begin(); it != kept.end(); ++it)
            if (it->get() == &object) {
                kept.erase(it);
                return true;
            }
        return false;
    }
    std::vector<std::unique_ptr<Object>> kept;
};

TEST_F(Services, DestroyOfAnObjectOutsideTheScenesGoesToTheSystemThatOwnsIt) {
    Keeper& keeper = world().Service<Keeper>();
    keeper.kept.push_back(std::make_unique<Object>("Kept"));
    // The Ref does not own the object; it turns false once the object is destroyed, which makes
    // the moment of destruction visible.
    Ref<Object> kept = keeper.kept.back().get();
    world().Destroy(kept.Get());
    EXPECT_TRUE(kept) << "at the end of the frame, like any destruction";
    Step(1);
    EXPECT_FALSE(kept);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // Lives on the stack, so Keeper answers false and the world logs an error. The object itself
    // must be left alone, since it is destroyed at the end of this scope.
    Object stray("Stray");
    world().DestroyImmediate(&stray);
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "\"Stray\" is not owned by a scene and cannot be destroyed here"));
}

}  // namespace

namespace {

class Lookups : public testing_support::WorldFixture {};

struct Marker : Behaviour {};
struct OtherMarker : Behaviour {};

// Every running one, in lookup order; stopped, inactive and other kinds are not visited, and a
// visitor that destroys one further on (or makes new ones) does not trip the walk.
TEST_F(Lookups, ForEachRunningVisitsEveryRunningComponentOfTheType) {
    SceneHandle second = world().scenes().CreateScene("Second");
    Marker& a = *Create("A").AddComponent<Marker>();
    Create("Disabled").AddComponent<Marker>()->SetEnabled(false);
    SceneObject& inactive = Create("Inactive");
    inactive.AddComponent<Marker>();
    inactive.SetActive(false);
    Create("Other").AddComponent<OtherMarker>();
    SceneObject& later = world().CreateObject("Later", *second.Get());
    later.AddComponent<Marker>();
    Marker& b = *Create("B").AddComponent<Marker>();
    SceneObject& kept = Create("Kept");
    kept.AddComponent<Marker>();
    world().KeepAcrossLoads(kept);

    std::vector<std::string> visited;
    world().ForEachRunning<Marker>([&](Marker& marker) {
        visited.push_back(marker.sceneObject().Name());
        if (&marker == &a) {
            // B is still ahead when A is visited, so the walk has to pass over a component that
            // vanished after the walk began.
            world().DestroyImmediate(&b.sceneObject());
            Create("Made").AddComponent<Marker>();
        }
    });
    // B was destroyed in time and Made came too late. Kept comes last, having moved to the
    // persistent scene.
    EXPECT_EQ(visited, (std::vector<std::string>{"A", "Later", "Kept"}));
}

}  // namespace
