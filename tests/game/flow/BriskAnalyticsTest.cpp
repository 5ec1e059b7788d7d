#include <gtest/gtest.h>

#include <cstdio>

#include "engine/data/AssetLibrary.h"
#include "engine/spline/Spline.h"
#include "framework/managers/GameStateEvents.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/managers/LevelSystem.h"
#include "game/flow/BriskAnalytics.h"
#include "game/flow/GameStateManager.h"
#include "support/SplinePoints.h"
#include "support/TestAssets.h"
#include "support/WorldFixture.h"

using BriskCore::Core::GameStateEvents;
using BriskCore::Core::LevelSystem;
using BriskCore::Managers::LevelSaveManager;
using Strings = std::vector<std::string>;

namespace {

class BriskAnalyticsTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        events = std::make_unique<GameStateEvents>();
        levelSystem = std::make_unique<LevelSystem>();
    }

    // Set up inactive, so the references are in place when the component is enabled.
    BriskAnalytics& MakeRelay(bool withLevelSystem = true, bool withEvents = true) {
        engine::SceneObject& object = Create("Analytics");
        object.SetActive(false);
        auto& relay = *object.AddComponent<BriskAnalytics>();
        // With a flag off the reference is left as the component was built, which is how the
        // missing-reference test gets its relays.
        if (withLevelSystem) relay.levelSystem = levelSystem.get();
        if (withEvents) relay.gameStateEvents = events.get();
        object.SetActive(true);
        return relay;
    }
    // The references are set after AddComponent on an active object; this is early enough because
    // the manager raises play on its first frame, not on creation.
    GameStateManager& MakeManager() {
        auto& manager = *Create("GameState").AddComponent<GameStateManager>();
        manager.gameStateEvents = events.get();
        manager.levelSystem = levelSystem.get();
        return manager;
    }

    // "started 12", "finished won 0 12"; "+N" when extra properties were sent (those of a
    // finished play, where and when it ended, are left out here: their test reads them).
    Strings Reports() {
        Strings reports;
        for (const engine::AnalyticsEvent& event : analytics().Events()) {
            std::string text;
            if (event.kind == engine::AnalyticsEventKind::GameStarted) {
                text = "started " + event.level;
            } else {
                char score[32];
                std::snprintf(score, sizeof score, "%g", double(event.score.value_or(-1.0f)));
                text = std::string("finished ") +
                       (event.completed.value_or(false) ? "won " : "lost ") + score + " " +
                       event.level;
            }
            size_t extra = 0;
            for (const auto& [key, value] : event.properties)
                extra += key != "seconds" && key != "distance" && key != "roadLength";
            if (extra) text += " +" + std::to_string(extra);
            reports.push_back(text);
        }
        return reports;
    }

    std::unique_ptr<GameStateEvents> events;
    std::unique_ptr<LevelSystem> levelSystem;
};

TEST_F(BriskAnalyticsTest, EachPlayEventAndEachEndOfTheLevelIsOneReportWithTheLevelNumber) {
    struct Case {
        int number, index;  // saved progress: the level being played
        Strings calls;      // on the manager, after its first frame
        Strings reports;
    };
    const Case cases[] = {
        {1, 0, {"Win"}, {"started 1", "finished won 0 1"}},
        // The number keeps rising after the list has wrapped: the 12th level at index 1.
        {12, 1, {"GameOver", "Win"}, {"started 12", "finished lost 0 12"}},
        // Play raised again, and the end reported twice (cable and level-end phone).
        {5, 4, {"Play", "Win", "Win"}, {"started 5", "started 5", "finished won 0 5"}},
    };
    for (const Case& c : cases) {
        RestartWorld();
        levelSystem = std::make_unique<LevelSystem>();  // a new run loads its assets anew
        LevelSaveManager::SaveLevel(&world(), c.number, c.index);
        MakeRelay();
        GameStateManager& manager = MakeManager();
        Step(2);
        for (const std::string& call : c.calls) {
            if (call == "Play") manager.Play();
            if (call == "Win") manager.Win();
            if (call == "GameOver") manager.GameOver();
            Step();
        }
        EXPECT_EQ(Reports(), c.reports) << c.number;
    }
}

// A finished report tells the game seconds since the play began and, with the carrier given,
// how far along its track it got and the track's length; with none of them, nothing is made up.
TEST_F(BriskAnalyticsTest, AFinishedPlaySaysWhenAndWhereItEnded) {
    engine::SceneObject& road = Create("Road");
    auto& spline = *road.AddComponent<engine::Spline>();
    spline.SetPoints(
        {testing_support::SplinePointAt({0, 0, 0}), testing_support::SplinePointAt({0, 0, 40})},
        engine::Spline::Space::World);
    auto& carrier = *Create("Carrier").AddComponent<engine::TrackFollower>();
    carrier.spline = &spline;
    carrier.speed = 4.0f;
    struct Case {
        const char* name;
        bool played, withTrack;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"played on a track", true, true, {"distance", "roadLength", "seconds"}},
        {"no play reported first", false, true, {"distance", "roadLength"}},
        {"no track given", true, false, {"seconds"}},
    };
    for (const Case& c : cases) {
        BriskAnalytics& relay = MakeRelay();
        if (c.withTrack) relay.track = &carrier;
        carrier.SetDistance(0.0f);
        analytics().Clear();
        if (c.played) events->TriggerPlayEvent();
        Step(30);
        events->TriggerGameOverEvent();
        const engine::AnalyticsEvent& end = analytics().Events().back();
        std::vector<std::string> keys;
        for (const auto& [key, value] : end.properties)
            keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.name;
        auto number = [&](const char* key) { return std::get<double>(end.properties.at(key)); };
        if (c.played)
            EXPECT_NEAR(number("seconds"), 30 * world().time().DeltaTime(), 1e-6) << c.name;
        if (c.withTrack) {
            EXPECT_FLOAT_EQ(float(number("distance")), carrier.Distance()) << c.name;
            EXPECT_NEAR(number("distance"), 30 * world().time().DeltaTime() * 4.0,
                        world().time().DeltaTime() * 4.0)
                << "a frame either way";
            EXPECT_FLOAT_EQ(float(number("roadLength")), 40.0f) << c.name;
        }
        world().DestroyImmediate(&relay.sceneObject());
    }
}

TEST_F(BriskAnalyticsTest, TheNumberIsReadAtEachReport) {
    MakeRelay();
    LevelSaveManager::SaveLevel(&world(), 3, 2);
    events->TriggerPlayEvent();
    LevelSaveManager::SaveLevel(&world(), 4, 0);
    events->TriggerWinEvent();
    EXPECT_EQ(Reports(), (Strings{"started 3", "finished won 0 4"}));
}

TEST_F(BriskAnalyticsTest, ARelayThatIsNotRunningWhenTheLevelEndsReportsNothing) {
    struct Case {
        const char* how;
        bool comesBack;
    };
    const Case cases[] = {{"disabled", true}, {"deactivated", true}, {"destroyed", false}};
    for (const Case& c : cases) {
        RestartWorld();
        BriskAnalytics& relay = MakeRelay();
        // Taken while the relay exists, because the destroyed case needs the object to destroy it.
        engine::SceneObject& object = relay.sceneObject();
        GameStateManager& manager = MakeManager();
        Step(2);
        if (std::string(c.how) == "disabled") relay.SetEnabled(false);
        if (std::string(c.how) == "deactivated") object.SetActive(false);
        if (std::string(c.how) == "destroyed") world().Destroy(&object);
        // Lets a frame pass so that the destroyed relay is really gone before the win is raised.
        Step();
        manager.Win();
        Step();
        EXPECT_EQ(Reports(), (Strings{"started 1"})) << c.how;
        // After the destroyed case both `relay` and `object` refer to things that no longer exist,
        // so the rest must not run.
        if (!c.comesBack) continue;

        // Back on: nothing missed is replayed, and a second on/off cycle still listens once.
        relay.SetEnabled(true);
        // Both switches are turned back on whichever one the case used; the one that was already
        // on is unaffected.
        object.SetActive(true);
        relay.SetEnabled(false);
        relay.SetEnabled(true);
        Step();
        // Raised on the events and not through the manager, which has had its win and would ignore
        // a second end.
        events->TriggerGameOverEvent();
        EXPECT_EQ(Reports(), (Strings{"started 1", "finished lost 0 1"})) << c.how;
    }
}

TEST_F(BriskAnalyticsTest, ARelaySwitchedOffByAnEarlierListenerOfTheSameEndReportsNothing) {
    // Captured by reference and filled in below; it has to be set before the first win is raised.
    BriskAnalytics* relay = nullptr;
    // Added first, so it runs before the relay's own listener in the same raise.
    events->OnWin.AddListener(
        engine::Delegate<>::From([&] { relay->sceneObject().SetActive(false); }));
    relay = &MakeRelay();
    GameStateManager& manager = MakeManager();
    Step(2);
    manager.Win();
    // The relay's listener was still in the list when the raise began, so being switched off
    // during the raise must be enough to stop the report.
    EXPECT_EQ(Reports(), (Strings{"started 1"}));
}

TEST_F(BriskAnalyticsTest, ListenersAreTakenFromTheAssetTheyWereAddedTo) {
    BriskAnalytics& relay = MakeRelay();
    GameStateEvents other;
    relay.gameStateEvents = &other;  // changed while listening to `events`
    // Must remove the listeners from `events`, where they were added, although the field now
    // points to `other`.
    relay.SetEnabled(false);
    events->TriggerPlayEvent();
    other.TriggerPlayEvent();
    EXPECT_TRUE(Reports().empty());
    // Silence alone could also come from a disabled relay that is still registered; empty lists
    // show that the listeners were really removed.
    EXPECT_TRUE(events->OnPlay.Empty());
    EXPECT_TRUE(events->OnWin.Empty());
    EXPECT_TRUE(events->OnGameOver.Empty());

    relay.SetEnabled(true);
    // Enabling again subscribes to the asset the field holds now, so this raise is not heard and
    // only the one on `other` is reported.
    events->TriggerWinEvent();
    other.TriggerWinEvent();
    EXPECT_EQ(Reports(), (Strings{"finished won 0 1"}));
}

TEST_F(BriskAnalyticsTest, MissingReferencesReportNothing) {
    struct Case {
        bool levelSystem, events;
    };
    for (const Case& c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        RestartWorld();
        BriskAnalytics& relay = MakeRelay(c.levelSystem, c.events);
        events->TriggerPlayEvent();
        events->TriggerWinEvent();
        events->TriggerGameOverEvent();
        // Switching off has to work as well when there were no events to listen to.
        relay.SetEnabled(false);
        EXPECT_TRUE(Reports().empty()) << c.levelSystem << c.events;
        // A missing reference is accepted quietly: no report and no log line either.
        EXPECT_EQ(log().Lines().size(), 0u) << c.levelSystem << c.events;
    }
}

// The relays come with the level scenes, as in the game: each level's reports carry its own
// number, and a relay gone with its scene reports no more.
TEST_F(BriskAnalyticsTest, LevelsLoadedFromFilesReportTheirRunningNumbers) {
    engine::AssetLibrary& library = world().Service<engine::AssetLibrary>();
    library.SetRoot(testing_support::TestAssets("game/flow/analytics_assets"));
    SetBuildList(library.LoadBuildList());
    auto& system = static_cast<LevelSystem&>(library.Asset("LevelSystem"));
    auto loaded = [&](const char* scene) {
        return StepUntil([&] { return world().scenes().SceneByName(scene).IsLoaded(); }, 20);
    };
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(loaded("Level01"));
    Step(3);
    ASSERT_NE(GameStateManager::Find(world()), nullptr);
    GameStateManager::Find(world())->Win();
    Step();

    system.LoadNextLevel(false);
    ASSERT_TRUE(loaded("Level02"));
    Step(3);
    GameStateManager::Find(world())->GameOver();
    Step();

    system.LoadNextLevel(false);  // past the end of the list: Level01 again, as level 3
    ASSERT_TRUE(StepUntil([&] { return analytics().Events().size() == 5; }, 20));
    Step(5);
    EXPECT_EQ(Reports(), (Strings{"started 1", "finished won 0 1", "started 2", "finished lost 0 2",
                                  "started 3"}));
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndex(&world()), 0);
}

}  // namespace
