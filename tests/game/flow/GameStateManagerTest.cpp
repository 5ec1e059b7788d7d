#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "framework/managers/GameStateEvents.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/managers/LevelSystem.h"
#include "game/flow/GameStateManager.h"
#include "support/WorldFixture.h"

using BriskCore::Core::GameStateEvents;
using BriskCore::Core::LevelSystem;
using BriskCore::Managers::LevelSaveManager;
using Strings = std::vector<std::string>;

namespace {

class GameStateManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        events = std::make_unique<GameStateEvents>();
        levelSystem = std::make_unique<LevelSystem>();
        // Called once per test. The listeners stay on the events across RestartWorld, so the table
        // tests only clear `raised`; listening again would record each raise twice.
        Listen();
    }
    void Listen() {
        auto note = [this](const char* what) {
            return engine::Delegate<>::From([this, what] { raised.push_back(what); });
        };
        events->OnPlay.AddListener(note("play"));
        events->OnWin.AddListener(note("win"));
        events->OnGameOver.AddListener(note("over"));
    }
    GameStateManager& MakeManager(bool autoPlay = true) {
        auto& made = *Create("GameState").AddComponent<GameStateManager>();
        made.gameStateEvents = events.get();
        made.levelSystem = levelSystem.get();
        // Set after creation but before the first step, in time for the first frame, where the
        // automatic play is decided.
        made.autoPlayGame = autoPlay;
        return made;
    }

    std::unique_ptr<GameStateEvents> events;
    std::unique_ptr<LevelSystem> levelSystem;
    Strings raised;
};

TEST_F(GameStateManagerTest, ADuplicateThatDestroysItselfGetsNoFirstFrame) {
    MakeManager();
    // The reference turns false once the duplicate is destroyed, so it can be tested without
    // touching a dead object.
    engine::Ref<GameStateManager> copy = &MakeManager();
    ASSERT_TRUE(copy);  // goes at the end of the frame
    Step(3);
    EXPECT_FALSE(copy);
    // One "play" for two managers: the duplicate was gone before it could raise its own.
    EXPECT_EQ(raised, Strings{"play"});
}

TEST_F(GameStateManagerTest, PlayIsRaisedOnTheFirstFrameAndOnEveryPlayCall) {
    struct Case {
        bool autoPlay;
        int playCalls;
        size_t plays;
    };
    // Automatic play and calls add up: with autoPlay on and one call the count is 1 + 1 = 2; with
    // it off only the calls count.
    for (const Case& c :
         {Case{true, 0, 1}, Case{true, 1, 2}, Case{false, 0, 0}, Case{false, 2, 2}}) {
        RestartWorld();
        raised.clear();
        GameStateManager& manager = MakeManager(c.autoPlay);
        Step(3);
        for (int i = 0; i < c.playCalls; ++i)
            manager.Play();
        Step(3);
        // Builds a list of c.plays copies of "play", which is empty for 0.
        EXPECT_EQ(raised, Strings(c.plays, "play")) << c.autoPlay << " " << c.playCalls;
    }
}

TEST_F(GameStateManagerTest, OnlyTheFirstEndOfALevelCounts) {
    struct Case {
        Strings calls;
        Strings raised;
        bool won;
    };
    const Case cases[] = {
        {{"Win", "GameOver"}, {"win"}, true},
        {{"GameOver", "Win"}, {"over"}, false},
        {{"Win", "Win"}, {"win"}, true},  // the cable and the level-end phone both report
        {{"GameOver", "GameOver", "Win"}, {"over"}, false},
    };
    for (const Case& c : cases) {
        RestartWorld();
        raised.clear();
        GameStateManager& manager = MakeManager(false);  // ends are accepted before play, too
        for (const std::string& call : c.calls) {
            if (call == "Win")
                GameStateManager::Find(world())->Win();
            else
                manager.GameOver();
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_TRUE(manager.Finished());
        EXPECT_EQ(manager.Won(), c.won);
    }
}

TEST_F(GameStateManagerTest, ListenersOfTheEndSeeTheFinalStateAndCannotEndItAgain) {
    GameStateManager& manager = MakeManager(false);
    Strings seen;
    // Runs inside the raise of win. The state has to be final before listeners are called, or the
    // nested Win() would raise the event again from within itself.
    events->OnWin.AddListener(engine::Delegate<>::From([&] {
        seen.push_back(manager.Finished() && manager.Won() ? "finished, won" : "not yet");
        manager.GameOver();
        manager.Win();
    }));
    manager.Win();
    EXPECT_EQ(seen, (Strings{"finished, won"}));
    // The nested GameOver and Win left no further entries.
    EXPECT_EQ(raised, (Strings{"win"}));
}

// A player who leaves on the win panel in any way (a killed app included) goes on at the next
// level: the win itself saves it, into the file by the end of its frame, and the listeners of
// the win, the analytics report among them, still read the level being played. A quit saves
// nothing of its own, so it cannot count the win a second time.
TEST_F(GameStateManagerTest, AWinSavesTheNextLevelAtOnceAndAQuitNothingMore) {
    struct Case {
        const char* name;
        const char* end;    // "", "Win" or "GameOver"
        const char* saved;  // number/index/highest, in the file after the end's frame
    };
    const Case cases[] = {
        {"won", "Win", "7/1/7"},
        {"lost", "GameOver", "6/0/6"},
        {"mid-level", "", "6/0/6"},
    };
    auto inFile = [this] {
        nlohmann::json values = nlohmann::json::parse(std::ifstream(prefsPath()));
        auto read = [&](const char* key) { return std::to_string(values.value(key, 0)); };
        return read("LastSavedLevelNumber") + "/" + read("LastSavedLevelIndex") + "/" +
               read("HighestSavedLevelNumber");
    };
    std::vector<int> seenByTheWin;  // the number shown, then the one stored
    events->OnWin.AddListener(engine::Delegate<>::From([&] {
        seenByTheWin = {levelSystem->CurrentLevelNumber(),
                        LevelSaveManager::GetLastSavedLevelNumber(&world())};
    }));
    for (const Case& c : cases) {
        RestartWorld();
        world().prefs().DeleteAll();
        levelSystem = std::make_unique<LevelSystem>();  // a new run loads its assets anew
        LevelSaveManager::SaveLevel(&world(), 6,
                                    0);  // the sixth level, at the first entry of the list
        GameStateManager& manager = MakeManager();
        Step(2);
        if (std::string(c.end) == "Win") manager.Win();
        if (std::string(c.end) == "GameOver") manager.GameOver();
        Step();
        EXPECT_EQ(inFile(), c.saved) << c.name;
        if (std::string(c.end) == "Win") EXPECT_EQ(seenByTheWin, (std::vector<int>{6, 7}));
        world().Quit();
        EXPECT_EQ(inFile(), c.saved) << c.name << ", after the quit";
    }
}

}  // namespace
