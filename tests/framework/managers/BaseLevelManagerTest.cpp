/*
 * Drives a level manager through first loads, advances, restarts and refused loads, and checks
 * what it reports and in which order. The test levels, the loading notifications and the manager's
 * own events all write to one journal, whose entries end in "@" and the frame number; Plain()
 * gives them without it. Tests set saved progress and level fields first, then call MakeManager,
 * which fills an inactive object and activates it. Scene work finishes in later frames, so a test
 * has to step the world before it checks the outcome.
 */
#include <gtest/gtest.h>

#include "framework/managers/BaseLevelManager.h"
#include "support/SceneLoadingJournal.h"
#include "support/WorldFixture.h"

using BriskCore::Managers::BaseLevelManager;
using BriskCore::Managers::Level;
using BriskCore::Managers::LevelSaveManager;
using testing_support::SceneLoadingJournal;
using Strings = std::vector<std::string>;

namespace {

using TestLevel = testing_support::JournaledLevel;

class TestLevelManager : public BaseLevelManager<TestLevelManager, TestLevel> {
public:
    using BaseLevelManager::LoadLevel;  // so a test can ask for an index no saved value gives
    static void Describe(engine::TypeBuilder<TestLevelManager>& t) {
        t.Base<BaseLevelManager<TestLevelManager, TestLevel>>();
    }
};

class BaseLevelManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        engine::TypeRegistry::Add<TestLevelManager>(__FILE__);
        WorldFixture::SetUp();
        SetBuildList({"Main", "Level01", "Level02", "Level03"});
        journal = std::make_unique<SceneLoadingJournal>(world());
        // The levels reach the journal through this static pointer, so it has to be set again
        // whenever the journal is replaced.
        TestLevel::journal = journal.get();
        for (const char* name : {"Level01", "Level02", "Level03"}) {
            auto level = std::make_unique<TestLevel>();
            level->SetName(name);
            // Each level is tied to the scene of its own name; a test can clear this flag to get a
            // level that has no scene to wait for.
            level->hasAdditiveScene = true;
            level->levelScene = std::string(name);
            levels.push_back(std::move(level));
        }
        world().scenes().LoadSceneNow(0);
    }
    // The world goes first, while the journal is still there for the manager's listeners to write
    // to. The static pointer is cleared before the journal is freed, so it never dangles.
    void TearDown() override {
        WorldFixture::TearDown();
        TestLevel::journal = nullptr;
        journal.reset();
    }

    TestLevelManager& MakeManager() {
        engine::SceneObject& object = Create("Levels");
        object.SetActive(false);  // fields first, as a scene file sets them before handlers run
        auto& made = *object.AddComponent<TestLevelManager>();
        // The fixture keeps ownership and the manager gets plain pointers, so the fixture's levels
        // must outlive its use of them.
        for (auto& level : levels)
            made.levels.emplace_back(level.get());
        // The listeners look up the journal through the fixture when they run, not when they are
        // added.
        made.onLevelLoadingStarted.AddListener(
            engine::Delegate<>::From([this] { journal->Add("started"); }));
        made.onLevelLoaded.AddListener(engine::Delegate<TestLevel*>::From(
            [this](TestLevel* level) { journal->Add("loaded " + level->Name()); }));
        made.onLevelUnloaded.AddListener(engine::Delegate<TestLevel*>::From(
            [this](TestLevel* level) { journal->Add("unloaded " + level->Name()); }));
        object.SetActive(true);
        manager = &made;
        return made;
    }
    // Writes the three keys directly instead of through SaveLevel, so a test can start from any
    // combination of values.
    void SetProgress(int number, int index, int highest) {
        world().prefs().SetInt(LevelSaveManager::LastSavedLevelNumberKey, number);
        world().prefs().SetInt(LevelSaveManager::LastSavedLevelIndexKey, index);
        world().prefs().SetInt(LevelSaveManager::HighestSavedLevelNumberKey, highest);
    }
    Strings OpenScenes() {
        Strings names;
        for (int i = 0; i < world().scenes().SceneCount(); ++i)
            names.push_back(world().scenes().SceneAt(i).Name());
        return names;
    }
    // Compares entries without their frame numbers, since "started@0" and "started@2" must both
    // count.
    int Started() {
        Strings plain = journal->Plain();
        return int(std::count(plain.begin(), plain.end(), "started"));
    }

    std::unique_ptr<SceneLoadingJournal> journal;
    std::vector<std::unique_ptr<TestLevel>> levels;
    TestLevelManager* manager = nullptr;
};

TEST_F(BaseLevelManagerTest, TheFirstLoadSwapsAtOnceAndKeepsTheActiveSceneAsTheMainScene) {
    SetProgress(2, 1, 2);
    TestLevelManager& m = MakeManager();
    EXPECT_EQ(m.CurrentLevelNumber(), 2);
    // The saved number is taken over at activation but the saved index is not: the index reads 0
    // until LoadLastSavedLevel, which then loads Level02, at index 1.
    EXPECT_EQ(m.CurrentLevelIndex(), 0);
    uint64_t main = world().scenes().SceneByName("Main").Id();
    m.LoadLastSavedLevel();
    EXPECT_TRUE(m.IsLoading());
    EXPECT_EQ(journal->entries, (Strings{"started@0", "Load Level02@0", "true@0"}));
    Step();
    EXPECT_FALSE(m.IsLoading());
    EXPECT_EQ(journal->Plain(),
              (Strings{"started", "Load Level02", "true", "loaded Level02", "false"}));
    EXPECT_EQ(world().scenes().SceneByName("Main").Id(), main);  // not reloaded the first time
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level02"}));
}

TEST_F(BaseLevelManagerTest, ALoadRequestedBeforeAnythingIsReportedIsDroppedButCounted) {
    TestLevelManager& m = MakeManager();
    m.LoadLastSavedLevel();
    Step();
    journal->entries.clear();
    uint64_t main = world().scenes().SceneByName("Main").Id();

    m.LoadNextLevel(false);
    m.LoadNextLevel(false);  // dropped: the number still goes up
    // Two requests from level 1 bring the number to 3, but only the accepted one moved the index,
    // from 0 to 1.
    EXPECT_EQ(m.CurrentLevelNumber(), 3);
    EXPECT_EQ(m.CurrentLevelIndex(), 1);
    EXPECT_EQ(m.CurrentLevel(), levels[1].get());
    Step(4);
    // A single "started", one unload and one load: the second request left no trace in the
    // journal.
    EXPECT_EQ(journal->Plain(),
              (Strings{"started", "true", "true", "Unload Level01", "true", "Load Level02", "true",
                       "false", "unloaded Level01", "loaded Level02", "false"}));
    EXPECT_NE(world().scenes().SceneByName("Main").Id(), main);  // reloaded by build index
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level02"}));
    // The store caught up at the swap, with the number as it was counted.
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(&world()), 3);
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndex(&world()), 1);
    EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(&world()), 3);
}

TEST_F(BaseLevelManagerTest, TheGuardLiftsAtTheFirstReportOfALoad) {
    levels[0]->hasAdditiveScene = false;
    TestLevelManager& m = MakeManager();
    m.LoadLastSavedLevel();
    EXPECT_FALSE(m.IsLoading());  // a level without a scene is reported inside the call
    m.LoadNextLevel(false);
    ASSERT_TRUE(StepUntil([&] { return !m.IsLoading(); }, 10));
    // The unload of the scene-less level was reported; its successor's scene is not in yet.
    EXPECT_EQ(journal->Plain().back(), "false");
    EXPECT_FALSE(world().scenes().SceneByName("Level02").IsLoaded());
    m.LoadNextLevel(false);
    // Three starts: the first load, the first LoadNextLevel, and the second one, which was
    // accepted although Level02's scene was not loaded yet.
    EXPECT_EQ(Started(), 3);
}

TEST_F(BaseLevelManagerTest, RestartUnloadsTheOldCopyAndLoadsANewOne) {
    TestLevelManager& m = MakeManager();
    m.LoadLastSavedLevel();
    Step();
    // Both copies are named Level01, so only the scene id can tell the new one from the old.
    uint64_t before = world().scenes().SceneByName("Level01").Id();
    journal->entries.clear();
    m.RestartLevel();
    Step(4);
    EXPECT_EQ(journal->Plain(),
              (Strings{"started", "true", "true", "Unload Level01", "true", "Load Level01", "true",
                       "false", "unloaded Level01", "loaded Level01", "false"}));
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level01"}));
    EXPECT_NE(world().scenes().SceneByName("Level01").Id(), before);
}

TEST_F(BaseLevelManagerTest, RefusedLoadsLogTheirErrorAndLeaveNothingLoading) {
    struct Case {
        const char* name;
        bool emptyList;
        int index;
        const char* error;
    };
    const Case cases[] = {
        {"empty list", true, 0, "At least one level is needed to load!"},
        {"index below 0", false, -1, "Level index must be valid!"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh world, so the build list, the main scene and the journal, which
        // is bound to a world, are all set up again.
        RestartWorld();
        SetBuildList({"Main", "Level01", "Level02", "Level03"});
        world().scenes().LoadSceneNow(0);
        journal = std::make_unique<SceneLoadingJournal>(world());
        TestLevel::journal = journal.get();
        TestLevelManager& m = MakeManager();
        // Cleared only after MakeManager has activated the manager, so the refusal comes from the
        // LoadLevel call below.
        if (c.emptyList) m.levels.clear();
        m.LoadLevel(c.index);
        EXPECT_FALSE(m.IsLoading()) << c.name;
        EXPECT_TRUE(log().Contains(engine::LogLevel::Error, c.error)) << c.name;
        // A refused load does not even report "started".
        EXPECT_TRUE(journal->entries.empty()) << c.name;
    }
}

TEST_F(BaseLevelManagerTest, SaveNextLevelStoresTheHighestNumberAndTheIndexInMemoryPlusOne) {
    SetProgress(3, 2, 3);
    TestLevelManager& m = MakeManager();
    m.LoadLastSavedLevel();
    m.SaveNextLevel();
    // The stored highest number 3 gives 4, and the index 2 taken over by the load gives 3. That is
    // one past the last of the three levels and is stored without wrapping.
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(&world()), 4);
    EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(&world()), 4);
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndex(&world()), 3);
}

}  // namespace
