/*
 * Checks what a world keeps beyond its objects: preferences that reach a file, and services that
 * live as long as the world. Preferences are written from handlers, then read from disk or through
 * a restarted world. A service is made on first request, called at its points in each frame and
 * destroyed with its world.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "support/WorldFixture.h"

using namespace engine;

namespace {

class WorldPrefs : public testing_support::WorldFixture {
protected:
    // Reads the disk and not the live preferences, so it sees just what has been saved. A missing
    // or empty file makes the parse throw.
    nlohmann::json ReadFile() {
        std::ifstream file(prefsPath());
        return nlohmann::json::parse(file);
    }
};

TEST_F(WorldPrefs, ChangesReachTheFileByTheEndOfTheFrame) {
    struct Saver : Behaviour {
        // Runs within the frame, ahead of the save, so after two frames the file holds 2.
        void Tick() override { world().prefs().SetInt("LastSavedLevelNumber", int(world().time().FrameCount())); }
    };
    Create("S").AddComponent<Saver>();
    Step(2);
    EXPECT_EQ(ReadFile()["LastSavedLevelNumber"], 2);
}

TEST_F(WorldPrefs, QuitSavesAndAFreshWorldReadsThemBack) {
    struct QuitSaver : Behaviour {
        void OnApplicationQuit() override { world().prefs().SetInt("HighestSavedLevelNumber", 9); }
    };
    Create("Q").AddComponent<QuitSaver>();
    world().Quit();
    RestartWorld();
    EXPECT_EQ(world().prefs().GetInt("HighestSavedLevelNumber"), 9);
}

}  // namespace

namespace {

// Lives outside the service because it is read after the service is destroyed.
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
    // FindService reports null and makes nothing, while Service creates the instance on first use
    // and returns the same one afterwards.
    EXPECT_EQ(world().FindService<CountingService>(), nullptr);
    CountingService& service = world().Service<CountingService>();
    EXPECT_EQ(&world().Service<CountingService>(), &service);
    Step(3);
    EXPECT_EQ(service.steps, 3);  // one fixed step per 0.02 s frame
    EXPECT_EQ(service.tweens, 3);
    // Destroys the old world and its service, so the service reference must not be used from here
    // on.
    RestartWorld();
    EXPECT_EQ(g_serviceLog, std::vector<std::string>{"gone"});
    EXPECT_EQ(world().FindService<CountingService>(), nullptr);
}

}  // namespace
