/*
 * Drives a LevelSystem through a world that is stepped frame by frame, checking the saved
 * progress, the open scenes and a journal of events. A test typically writes progress, opens Main,
 * asks for a load and then steps, because the store changes partly at the call and partly once
 * scenes are in. The stage letters in the comments mean: A brings in a fresh main scene, B drops
 * the scene the game was started in if that was not Main, C swaps the level scenes. A second
 * fixture reads level assets from disk to pin down which files are accepted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <set>

#include "engine/data/AssetLibrary.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/managers/LevelSystem.h"
#include "support/SceneLoadingJournal.h"
#include "support/TestAssets.h"
#include "support/WorldFixture.h"

using BriskCore::Core::LevelSystem;
using BriskCore::Managers::Level;
using BriskCore::Managers::LevelSaveManager;
using testing_support::SceneLoadingJournal;
using Strings = std::vector<std::string>;

namespace {

using RecordingLevel = testing_support::JournaledLevel;

// In the expected journals "true" stands for a scene request, load or unload, and "false" for a
// finished load. A full swap with the main scene reloaded therefore shows four "true" (Main out,
// Main in, old level out, new level in) and two "false".
class LevelSystemTest : public testing_support::WorldFixture {
protected:
    // The order matters: the journal is built on the world that WorldFixture::SetUp creates, and
    // the recording levels are in the library before LevelSystem is fetched, so its level list
    // resolves to them.
    void SetUp() override {
        engine::TypeRegistry::Add<RecordingLevel>(__FILE__);
        WorldFixture::SetUp();
        library().SetRoot(testing_support::TestAssets("framework/assets"));
        SetBuildList(library().LoadBuildList());
        journal = std::make_unique<SceneLoadingJournal>(world());
        // The pointer is static and shared by the recording levels, so a level that a test adds
        // later writes to the same journal.
        RecordingLevel::journal = journal.get();
        // The level list in data/LevelSystem.json refers to these by name.
        for (const char* name : {"Level01", "Level02", "Level03"}) {
            auto level = std::make_unique<RecordingLevel>();
            level->hasAdditiveScene = true;
            level->levelScene = std::string(name);
            library().AddAsset(name, std::move(level));
        }
        // The level list does not name this one; a test that needs a level without a scene has to
        // put it into system->levels itself.
        library().AddAsset("SceneLess", std::make_unique<RecordingLevel>());
        system = &static_cast<LevelSystem&>(library().Asset("LevelSystem"));
        // These listeners write the lower-case "started", "loaded" and "unloaded" entries, which
        // mark what the level system reports. The capitalised "Load" and "Unload" entries come
        // from the recording levels and mark what was asked for.
        system->onLevelLoadingStarted.AddListener(
            engine::Delegate<>::From([this] { journal->Add("started"); }));
        system->onLevelLoaded.AddListener(engine::Delegate<Level*>::From(
            [this](Level* level) { journal->Add("loaded " + level->Name()); }));
        system->onLevelUnloaded.AddListener(engine::Delegate<Level*>::From(
            [this](Level* level) { journal->Add("unloaded " + level->Name()); }));
    }
    void TearDown() override {
        // The static pointer is cleared before the journal it points to is destroyed, and the
        // journal goes before the world it was built on.
        RecordingLevel::journal = nullptr;
        journal.reset();
        WorldFixture::TearDown();
    }

    engine::AssetLibrary& library() { return world().Service<engine::AssetLibrary>(); }
    // The cast is unchecked, so the name must belong to a Level. The library hands out the same
    // object that the level list refers to, which lets tests compare addresses with
    // CurrentLevel().
    Level& LevelAsset(const std::string& name) {
        return static_cast<Level&>(library().Asset(name));
    }

    /// Last saved number / index / highest number, as the store holds them.
    std::string Progress() {
        // A highest number that was never written reads as 1, so this text cannot tell a saved 1
        // from a missing key. Tests that care about the difference ask HasKey as well.
        return std::to_string(LevelSaveManager::GetLastSavedLevelNumber(&world())) + "/" +
               std::to_string(LevelSaveManager::GetLastSavedLevelIndex(&world())) + "/" +
               std::to_string(LevelSaveManager::GetHighestSavedLevelNumber(&world()));
    }
    // Writes the keys directly, so a test can lower the highest number or store values such as -5
    // or INT_MAX that normal play would not produce.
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
    std::string ActiveScene() { return world().scenes().ActiveScene().Name(); }
    /// Journal entries from `from` on.
    Strings Since(size_t from) {
        // The offset must not exceed the number of entries. With five entries, Since(2) returns
        // the last three, which lets a test check only what a step has added.
        return Strings(journal->entries.begin() + long(from), journal->entries.end());
    }

    /// The application start with only the main scene open, as the start-up loader does it.
    void StartUp() {
        world().scenes().LoadSceneNow(0);
        system->LoadLastSavedLevel();
        Step(2);
        // The name comes from the index as it stands after the load, so an unreduced index works
        // too: a stored 4 has become 1 by now and Level02 is expected. ASSERT_EQ can only be used
        // in a function returning void, so this helper must stay void.
        ASSERT_EQ(OpenScenes(), (Strings{"Main", "Level0" + std::to_string(Index() + 1)}));
        // Only the entries go; the frame count runs on. In a new world the next entry carries "@2"
        // because of the two steps above.
        journal->entries.clear();
    }
    int Index() { return LevelSaveManager::GetLastSavedLevelIndex(&world()); }

    std::unique_ptr<SceneLoadingJournal> journal;
    LevelSystem* system = nullptr;
};

TEST_F(LevelSystemTest, StartUpReloadsTheMainSceneThenLoadsTheSavedLevelOnTopOfIt) {
    // Both main scenes have the same name, so only the id can show that the scene was replaced.
    uint64_t startUpMain = world().scenes().LoadSceneNow(0).Id();
    system->LoadLastSavedLevel();
    EXPECT_EQ(system->CurrentLevel(), &LevelAsset("Level01"));
    EXPECT_EQ(system->PreviousLevel(), nullptr);
    EXPECT_EQ(Progress(), "1/0/1");
    EXPECT_EQ(journal->entries, (Strings{"started@0", "true@0"}));

    Step();  // the fresh main scene is in: B keeps it, C asks for the level scene
    EXPECT_NE(world().scenes().SceneByName("Main").Id(), startUpMain);
    EXPECT_EQ(Since(2), (Strings{"Load Level01@1", "true@1", "false@1"}));
    EXPECT_FALSE(world().prefs().HasKey("HighestSavedLevelNumber"));  // 1 is not above 1

    Step();
    EXPECT_EQ(Since(5), (Strings{"loaded Level01@2", "false@2"}));
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level01"}));
    EXPECT_EQ(ActiveScene(), "Main");
    EXPECT_EQ(Progress(), "1/0/1");
    EXPECT_EQ(journal->Plain(), (Strings{"started", "true", "Load Level01", "true", "false",
                                         "loaded Level01", "false"}));
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(LevelSystemTest, NextLevelReloadsTheMainSceneAndSwapsTheLevelScenes) {
    StartUp();
    int64_t f = world().time().FrameCount();
    // StartUp has already used up frames, so expected entries are built relative to the frame of
    // the call: with f = 2, at("true", 1) gives "true@3".
    auto at = [f](const char* what, int frame) { return what + ("@" + std::to_string(f + frame)); };
    system->LoadNextLevel(false);
    EXPECT_EQ(Progress(), "2/1/1");  // number and index move now, the highest number at C
    EXPECT_EQ(system->PreviousLevel(), &LevelAsset("Level01"));
    EXPECT_EQ(system->CurrentLevel(), &LevelAsset("Level02"));

    Step();  // the main scene is gone; level 1's scene became active meanwhile
    // Scenes are listed in the order in which they came in, so the reloaded Main stands behind
    // Level01 until the old level scene is gone.
    EXPECT_EQ(OpenScenes(), (Strings{"Level01", "Main"}));
    EXPECT_EQ(Progress(), "2/1/1");
    Step();  // the main scene is back: C
    EXPECT_EQ(Progress(), "2/1/2");
    EXPECT_EQ(ActiveScene(), "Main");
    Step();
    EXPECT_EQ(journal->entries,
              (Strings{at("started", 0), at("true", 0),                                // A: unload
                       at("true", 1),                                                  // A: load
                       at("Unload Level01", 2), at("true", 2), at("Load Level02", 2),  // C
                       at("true", 2), at("false", 2),                                  // main in
                       at("unloaded Level01", 3), at("loaded Level02", 3), at("false", 3)}));
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level02"}));
    EXPECT_EQ(ActiveScene(), "Main");
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(LevelSystemTest, RestartUnloadsAndReloadsTheSameLevelScene) {
    StartUp();
    // The restarted scene has the same name as the old one, so the id is kept to prove that a new
    // one was loaded.
    uint64_t before = world().scenes().SceneByName("Level01").Id();
    system->RestartLevel();
    Step(4);
    EXPECT_EQ(journal->Plain(),
              (Strings{"started", "true", "true", "Unload Level01", "true", "Load Level01",
                       "true" /* the second unload, still open */, "true", "false",
                       "unloaded Level01", "loaded Level01", "false"}));
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level01"}));
    EXPECT_NE(world().scenes().SceneByName("Level01").Id(), before);
    EXPECT_EQ(Progress(), "1/0/1");
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(LevelSystemTest, AfterTheLastLevelTheIndexWrapsWhileTheNumberCountsOn) {
    SetProgress(3, 2, 3);
    StartUp();
    EXPECT_EQ(system->CurrentLevel(), &LevelAsset("Level03"));
    system->LoadNextLevel(false);
    // With three levels index 2 is the last, so the next index is (2 + 1) % 3 = 0 while the number
    // goes from 3 to 4. The highest number is still 3, as it follows only when the main scene is
    // back.
    EXPECT_EQ(Progress(), "4/0/3");
    Step(3);
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level01"}));
    EXPECT_EQ(Progress(), "4/0/4");
    system->LoadNextLevel(false);
    Step(3);
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level02"}));
    EXPECT_EQ(Progress(), "5/1/5");
}

TEST_F(LevelSystemTest, RecyclingWithRandomLevelsNeverPicksTheStoredIndex) {
    std::vector<engine::Ref<Level>> three = system->levels;
    // Two levels are the tightest case, since only one other index is left to pick; three leave a
    // real choice. The copy of the full list is put back after the loop.
    for (int count : {2, 3}) {
        system->levels.assign(three.begin(), three.begin() + count);
        for (int stored = 0; stored < count; ++stored) {
            std::set<int> picks;
            for (uint64_t seed = 1; seed <= 40; ++seed) {
                world().random().Seed(seed);
                // LoadNextLevel moves number and index at the call, so the progress is written
                // anew for each seed. No step is needed here, because the pick is already in the
                // store when the call returns.
                SetProgress(count, stored, count);  // the list has been played through
                system->LoadNextLevel(true);
                int pick = Index();
                EXPECT_NE(pick, stored) << count << " levels, seed " << seed;
                EXPECT_EQ(system->CurrentLevel(), system->levels[pick].Get());
                EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(&world()), count + 1);
                picks.insert(pick);
            }
            // Forty fixed seeds keep the result repeatable. The set must hold one index for two
            // levels and two for three, so a picker that favoured a single neighbour would fail.
            EXPECT_EQ(picks.size(), size_t(count - 1))
                << "every other level comes up, " << count << " levels, stored index " << stored;
        }
    }
    system->levels = three;
    // Number 2 of three levels makes the next number 3, which is still within the list, so the
    // random flag has no effect and the index goes from 1 to 2. The highest number stays at 2 as
    // no frame is stepped.
    SetProgress(2, 1, 2);  // not yet through the list: in order
    system->LoadNextLevel(true);
    EXPECT_EQ(Index(), 2);
    EXPECT_EQ(Progress(), "3/2/2");

    // The rule against repeating the stored index has to give way here, as index 0 is the only one
    // there is.
    system->levels = {&LevelAsset("Level02")};  // one level: the same one again
    SetProgress(5, 0, 5);
    system->LoadNextLevel(true);
    EXPECT_EQ(Index(), 0);
    EXPECT_EQ(system->CurrentLevel(), &LevelAsset("Level02"));
}

TEST_F(LevelSystemTest, BadIndicesAndAnEmptyListAreRefusedWithAnError) {
    struct Case {
        const char* name;
        bool emptyList;
        std::function<void(LevelSystem&)> call;
        const char* error;
        int numberAfter;  // the stored number; 0: never written
    };
    // The stored number shows how far a call gets before it is refused. Next counts up first, from
    // the default 1 to 2, and loading the last saved level writes the 1 it read, while a restart
    // and an invalid number leave the key unwritten.
    const Case cases[] = {
        {"number 0", false, [](LevelSystem& s) { s.LoadLevel(0); }, "Level index must be valid!",
         0},
        {"negative number", false, [](LevelSystem& s) { s.LoadLevel(-3); },
         "Level index must be valid!", 0},
        {"next, empty", true, [](LevelSystem& s) { s.LoadNextLevel(false); },
         "At least one level is needed to load!", 2},
        {"random, empty", true, [](LevelSystem& s) { s.LoadNextLevel(true); },
         "At least one level is needed to load!", 2},
        {"restart, empty", true, [](LevelSystem& s) { s.RestartLevel(); },
         "At least one level is needed to load!", 0},
        {"last saved, empty", true, [](LevelSystem& s) { s.LoadLastSavedLevel(); },
         "At least one level is needed to load!", 1},
    };
    world().scenes().LoadSceneNow(0);
    std::vector<engine::Ref<Level>> levels = system->levels;
    for (const Case& c : cases) {
        // The store is emptied for each case so that the fallback 0 read below really means the
        // number was not written by this call.
        world().prefs().DeleteAll();
        log().Clear();
        journal->entries.clear();
        system->levels = c.emptyList ? std::vector<engine::Ref<Level>>{} : levels;
        c.call(*system);
        // The steps give a load that was wrongly started the time to show up in the journal.
        Step(2);
        ASSERT_EQ(log().Lines().size(), 1u) << c.name;
        EXPECT_EQ(log().Lines()[0].level, engine::LogLevel::Error) << c.name;
        EXPECT_EQ(log().Lines()[0].message, c.error) << c.name;
        EXPECT_TRUE(journal->entries.empty()) << c.name;  // nothing started, no scene asked for
        EXPECT_EQ(system->CurrentLevel(), nullptr) << c.name;
        EXPECT_FALSE(world().prefs().HasKey("LastSavedLevelIndex")) << c.name;
        EXPECT_EQ(world().prefs().GetInt("LastSavedLevelNumber", 0), c.numberAfter) << c.name;
    }
}

TEST_F(LevelSystemTest, LoadingByNumberClampsToTheHighestSavedNumber) {
    struct Case {
        const char* name;
        std::function<void(LevelSystem&)> call;
        int highest;
        int expectedIndex;
    };
    // The number asked for is first limited to the highest saved one and then turned into an
    // index: LoadLevel(10) with highest 2 becomes number 2 and index 1. With highest 5 and three
    // levels the index is (5 - 1) % 3 = 1.
    const Case cases[] = {
        {"LoadLevel(2)", [](LevelSystem& s) { s.LoadLevel(2); }, 3, 1},
        {"LoadLevel(10), highest 3", [](LevelSystem& s) { s.LoadLevel(10); }, 3, 2},
        {"LoadLevel(10), highest 2", [](LevelSystem& s) { s.LoadLevel(10); }, 2, 1},
        // The highest saved number names the level: index = number - 1, modulo the count.
        {"highest 1", [](LevelSystem& s) { s.LoadHighestSavedLevel(); }, 1, 0},
        {"highest 3", [](LevelSystem& s) { s.LoadHighestSavedLevel(); }, 3, 2},
        {"highest 5", [](LevelSystem& s) { s.LoadHighestSavedLevel(); }, 5, 1},
    };
    for (const Case& c : cases) {
        SetProgress(1, 0, c.highest);
        c.call(*system);
        EXPECT_EQ(Index(), c.expectedIndex) << c.name;
        EXPECT_EQ(system->CurrentLevel(), system->levels[c.expectedIndex].Get()) << c.name;
        // Choosing a level by its number moves the stored index only; the count of levels played
        // stays at the 1 written above.
        EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(&world()), 1) << c.name;  // unchanged
    }
}

TEST_F(LevelSystemTest, QuittingAfterAWinResumesAtTheNextLevel) {
    SetProgress(4, 0, 4);  // the fourth level played, the list wrapped to its first entry
    // Number and index each go up by one, without regard to the length of the list.
    system->SaveNextLevel();
    EXPECT_EQ(Progress(), "5/1/5");
    SetProgress(5, 3, 5);  // the stored index is not reduced: the next load does it
    system->SaveNextLevel();
    EXPECT_EQ(Progress(), "6/4/6");
    // Loading turns the stored index 4 into 4 % 3 = 1 and writes that back, while the number 6
    // stays.
    StartUp();
    EXPECT_EQ(system->CurrentLevel(), &LevelAsset("Level02"));
    EXPECT_EQ(Progress(), "6/1/6");
}

// A win stores the progress at once, exactly as Next would leave it, and only once; until the
// next load the level system still shows the level being played.
TEST_F(LevelSystemTest, AWinStoresWhatNextWouldAtOnceAndOnlyOnce) {
    struct Case {
        const char* name;
        int number, index, highest;  // the level being played
        const char* saved;           // number/index/highest after the win
    };
    // The win reduces the index itself, unlike SaveNextLevel: (2 + 1) % 3 = 0 for the last level
    // and (4 + 1) % 3 = 2 for index 4. In the third case the new number 3 is below 5, so the
    // highest number stays.
    const Case cases[] = {
        {"the first level", 1, 0, 1, "2/1/2"},
        {"the last of the list: the index wraps", 3, 2, 3, "4/0/4"},
        {"below the highest number reached", 2, 1, 5, "3/2/5"},
        {"an index not yet reduced", 5, 4, 5, "6/2/6"},
    };
    world().scenes().LoadSceneNow(0);
    for (const Case& c : cases) {
        SetProgress(c.number, c.index, c.highest);
        system->LoadNextLevel(false);
        // The highest number is raised only after the main scene has come back, so the progress
        // Next leaves can be read only after stepping.
        Step(4);
        std::string afterNext = Progress();

        // Back to the same starting values, so that the win and Next are compared from the same
        // level.
        SetProgress(c.number, c.index, c.highest);
        system->SaveWonLevel();
        EXPECT_EQ(Progress(), c.saved) << c.name;
        EXPECT_EQ(Progress(), afterNext) << c.name;
        system->SaveWonLevel();  // the cable and the level-end phone both win
        EXPECT_EQ(Progress(), c.saved) << c.name;
        // Between the win and the next load these getters describe the level being played, so they
        // differ from the store, which is already one level ahead.
        EXPECT_EQ(system->CurrentLevelNumber(), c.number) << c.name;
        EXPECT_EQ(system->CurrentLevelIndex(), c.index) << c.name;
        EXPECT_EQ(system->HighestSavedLevelNumber(), c.highest) << c.name;
        // With the level in play forgotten, the getters fall back to the store, hence number + 1
        // below. It also keeps this win from carrying over into the next case.
        system->Clear();  // forgets the level in play, keeps what the win stored
        EXPECT_EQ(Progress(), c.saved) << c.name;
        EXPECT_EQ(system->CurrentLevelNumber(), c.number + 1) << c.name;
    }
}

// Level 2 is won, so level 3 is stored; then each way on stores and loads what it would with
// nothing saved at the win. Next goes one level on, not two, and keeps the highest number the
// win raised, so a game that ends before the level swap resumes at level 3 as level 3.
TEST_F(LevelSystemTest, AfterAWinNextGoesOneLevelOnAndRetryPlaysTheLevelAgain) {
    struct Case {
        const char* name;
        std::function<void(LevelSystem&)> load;
        const char* atOnce;  // number/index/highest right after the call
        const char* level;   // the level scene loaded
        const char* saved;   // after the load
    };
    // Retry takes the win back entirely, the raised highest number included. LoadLevel(1) also
    // returns to number 2 but moves the index to 0, since picking a level does not change the
    // number.
    const Case cases[] = {
        {"Next", [](LevelSystem& s) { s.LoadNextLevel(false); }, "3/2/3", "Level03", "3/2/3"},
        {"Retry", [](LevelSystem& s) { s.RestartLevel(); }, "2/1/2", "Level02", "2/1/2"},
        {"level 1", [](LevelSystem& s) { s.LoadLevel(1); }, "2/0/2", "Level01", "2/0/2"},
    };
    for (const Case& c : cases) {
        SetProgress(2, 1, 2);
        StartUp();
        system->SaveWonLevel();
        ASSERT_EQ(Progress(), "3/2/3");
        c.load(*system);
        EXPECT_EQ(Progress(), c.atOnce) << c.name;
        Step(4);
        EXPECT_EQ(OpenScenes(), (Strings{"Main", c.level})) << c.name;
        EXPECT_EQ(Progress(), c.saved) << c.name;
        // std::stoi stops at the first slash, so "3/2/3" yields the number 3.
        EXPECT_EQ(system->CurrentLevelNumber(), std::stoi(c.saved)) << c.name;
    }

    // Past the end of the list: a random level other than the one just won.
    std::set<int> picks;
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        world().random().Seed(seed);
        SetProgress(3, 2, 3);
        system->SaveWonLevel();  // stores index 0
        // The level to avoid is the one just won, index 2, and not the stored index 0. That is why
        // 0 must be among the picks.
        system->LoadNextLevel(true);
        EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(&world()), 4) << seed;
        picks.insert(Index());
    }
    EXPECT_EQ(picks, (std::set<int>{0, 1}));
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(LevelSystemTest, LaunchedInsideALevelSceneTheFirstLoadBringsTheMainSceneAndDropsTheStart) {
    world().scenes().LoadSceneNow(2);  // Level02, no main scene
    // Without this the store's defaults would describe the first level, and Next would lead to
    // Level02 instead of Level03.
    system->SaveLevel(2, 1);           // what the start-up loader records
    system->LoadNextLevel(false);
    EXPECT_EQ(Progress(), "3/2/2");
    Step(3);
    // Level02 leaves without an "Unload" or "unloaded" entry: it was not loaded by the level
    // system, so it is dropped as the starting scene and not as a previous level.
    EXPECT_EQ(journal->entries, (Strings{"started@0", "true@0",  // A: the main scene, additively
                                         "true@1", "false@1",    // B: the starting scene goes
                                         "Load Level03@2", "true@2",  // C
                                         "loaded Level03@3", "false@3"}));
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level03"}));
    EXPECT_EQ(ActiveScene(), "Main");
    EXPECT_EQ(Progress(), "3/2/3");

    // The main scene's build index came from the runtime: the next swap makes it active.
    journal->entries.clear();
    system->LoadNextLevel(false);
    Step(4);
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level01"}));
    EXPECT_EQ(ActiveScene(), "Main");
    // The journal ends with "unloaded Level03", "loaded Level01", "false", so the third entry from
    // the end is the old level's report.
    EXPECT_EQ(journal->Plain()[journal->Plain().size() - 3], "unloaded Level03");
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(LevelSystemTest, LaunchedInsideALevelSceneARestartLoadsThatLevelAfresh) {
    // The restart must not keep the scene the game was started in, although it is the right level;
    // the id tells the two apart.
    uint64_t started = world().scenes().LoadSceneNow(2).Id();
    system->SaveLevel(2, 1);
    system->RestartLevel();
    Step(4);
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level02"}));
    EXPECT_NE(world().scenes().SceneByName("Level02").Id(), started);
    // The first "true" is the main scene's load and the second the starting scene's unload.
    // Level02 is asked for only after that, so the old and the new scene of that name do not get
    // mixed up.
    EXPECT_EQ(journal->Plain(), (Strings{"started", "true", "true", "false", "Load Level02", "true",
                                         "loaded Level02", "false"}));
}

TEST_F(LevelSystemTest, ALevelWithoutASceneIsReportedAtOnceAndTheOldSceneWhenItIsGone) {
    system->levels[1] = &LevelAsset("SceneLess");
    StartUp();
    system->LoadNextLevel(false);
    Step(3);
    // The first three entries belong to the main scene's reload. The call came in frame 2, so the
    // swap happens in frame 4. SceneLess has nothing to wait for and is reported in that same
    // frame, while the old scene needs one more to go.
    EXPECT_EQ(Since(3), (Strings{"Unload Level01@4", "true@4", "Load SceneLess@4",
                                 "loaded SceneLess@4", "false@4", "unloaded Level01@5"}));
    EXPECT_EQ(OpenScenes(), (Strings{"Main"}));

    journal->entries.clear();  // and back to a level with a scene: the unload is reported at once
    system->LoadNextLevel(false);
    Step(3);
    // Main is the only open scene here, as at start-up, so its reload shows a single "true" before
    // the swap instead of the two seen when a level scene is open beside it.
    EXPECT_EQ(journal->Plain(),
              (Strings{"started", "true", "Unload SceneLess", "unloaded SceneLess", "Load Level03",
                       "true", "false", "loaded Level03", "false"}));
}

TEST_F(LevelSystemTest, APreviousLevelSceneClosedElsewhereIsNotReported) {
    StartUp();
    world().scenes().UnloadSceneAsync("Level01");
    // Lets the unload finish first, so that the swap finds the previous level's scene already
    // gone.
    Step();
    system->LoadNextLevel(false);
    Step(3);
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level02"}));
    for (const std::string& entry : journal->Plain())
        EXPECT_NE(entry, "unloaded Level01");
    // A missing previous scene must not leave the swap waiting: the last level's load still has to
    // finish.
    EXPECT_EQ(journal->Plain().back(), "false");
}

TEST_F(LevelSystemTest, WithoutTheMainSceneReloadTheSwapStartsAtOnceAndMainKeepsItsState) {
    // Set before StartUp so that the first load, too, leaves the open main scene in place.
    system->reloadMainSceneOnLoading = false;
    StartUp();
    // An object of the first main scene, held to show later that it outlived the swap; a reload
    // would have replaced it.
    engine::Ref<engine::SceneObject> content =
        world().scenes().SceneByName("Main").Get()->RootObjects().front();
    system->LoadNextLevel(false);
    // No frame has passed since the call: with no main scene to wait for, both level scenes are
    // requested at once. The next step adds the remaining three entries, which makes eight.
    EXPECT_EQ(journal->Plain(),
              (Strings{"started", "Unload Level01", "true", "Load Level02", "true"}));
    Step();
    EXPECT_EQ(journal->Plain().size(), 8u);
    EXPECT_TRUE(content);
    EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level02"}));
}

TEST_F(LevelSystemTest, OverridingTheLightingMakesTheLevelSceneActiveAfterItIsReported) {
    system->overrideMainSceneLighting = true;
    std::vector<std::string> activeWhenReported;
    system->onLevelLoaded.AddListener(engine::Delegate<Level*>::From(
        [&](Level*) { activeWhenReported.push_back(ActiveScene()); }));
    StartUp();
    EXPECT_EQ(ActiveScene(), "Level01");
    system->LoadNextLevel(false);
    Step(3);
    EXPECT_EQ(ActiveScene(), "Level02");
    // Listeners still see Main as the active scene, because the switch to the level scene comes
    // after the report. A listener that needs the level's lighting in force cannot rely on it yet.
    EXPECT_EQ(activeWhenReported, (Strings{"Main", "Main"}));
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(LevelSystemTest, ClearForgetsTheLevelsButNotTheProgress) {
    StartUp();
    system->Clear();
    EXPECT_EQ(system->CurrentLevel(), nullptr);
    EXPECT_EQ(system->PreviousLevel(), nullptr);
    EXPECT_EQ(Progress(), "1/0/1");
}

// Has no recording levels and no journal, so levels here are built from the files under the
// library's root.
class LevelSystemFiles : public testing_support::WorldFixture {
protected:
    engine::AssetLibrary& library() { return world().Service<engine::AssetLibrary>(); }
    // Creates missing folders first, since opening an ofstream does not do so and the write would
    // be lost without an error.
    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((tempDir() / path).parent_path());
        std::ofstream(tempDir() / path) << text;
    }
};

// A load whose level scene or main scene does not load keeps nothing of itself in the store
// (the highest number, never saved before, is not saved either), reports the level with the
// runtime's message and no load, and RestartLevel then brings back the level played before.
TEST_F(LevelSystemTest, ALevelThatDoesNotLoadLeavesTheProgressAsItWasAndRestartGoesBack) {
    // A working copy of the build list. Each case changes its main entry and installs the list
    // again with SetBuildList, while entry 0 has to remain the main scene.
    std::vector<engine::BuildListEntry> build = library().LoadBuildList();
    const engine::SceneSource main = build[0].source;
    const engine::SceneSource brokenMain = [](engine::World&, engine::Scene&) {
        throw std::runtime_error("scenes/Main.json: objects[0]: expected an object");
    };
    build.push_back({"Broken", [](engine::World&, engine::Scene&) {
                         throw std::runtime_error(
                             "scenes/Broken.json: objects[2]: expected a number");
                     }});
    // The scene name is not checked when the level is made, so a level can name a scene that is
    // broken or not in the build list; the failure shows only when it is loaded.
    auto levelWithScene = [this](const char* name, const char* scene) {
        auto level = std::make_unique<RecordingLevel>();
        level->hasAdditiveScene = true;
        level->levelScene = std::string(scene);
        library().AddAsset(name, std::move(level));
        return &LevelAsset(name);
    };
    system->onLevelLoadFailed.AddListener(engine::Delegate<Level*>::From([this](Level* level) {
        journal->Add("failed " + level->Name() + ": " + system->LoadError());
    }));
    struct Case {
        const char* name;
        Level* next;  // the level after Level01
        bool mainBroken;
        const char* failure;
    };
    const Case cases[] = {
        {"its scene file is broken", levelWithScene("BrokenLevel", "Broken"), false,
         "failed BrokenLevel: Scene \"Broken\" could not be loaded: scenes/Broken.json: "
         "objects[2]: expected a number"},
        {"its scene is not in the build list", levelWithScene("UnlistedLevel", "Unlisted"), false,
         "failed UnlistedLevel: Scene \"Unlisted\" is not in the build list"},
        {"the main scene does not load", &LevelAsset("Level02"), true,
         "failed Level02: Scene \"Main\" could not be loaded: scenes/Main.json: objects[0]: "
         "expected an object"},
    };
    SetBuildList(build);
    StartUp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal->entries.clear();
        // Each case ends with Level01 in play again, so the next one can start from it without
        // another StartUp. Index 1 is the entry that LoadNextLevel reaches from there.
        system->levels[1] = c.next;
        build[0].source = c.mainBroken ? brokenMain : main;
        SetBuildList(build);
        system->LoadNextLevel(false);
        Step(4);
        Strings seen = journal->Plain();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), c.failure), 1);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), "loaded " + c.next->Name()), 0);
        EXPECT_EQ(Progress(), "1/0/1");
        EXPECT_FALSE(world().prefs().HasKey("HighestSavedLevelNumber"));
        // The failed level remains the current one even though its progress was taken back, so
        // CurrentLevel() alone does not tell whether a level is really loaded.
        EXPECT_EQ(system->CurrentLevel(), c.next);

        // The main scene must be loadable again before the restart, which reloads it as well.
        build[0].source = main;
        SetBuildList(build);
        system->RestartLevel();
        // The error is cleared by the call itself, before any frame has passed, so a stale message
        // cannot be taken for a failure of the new load.
        EXPECT_TRUE(system->LoadError().empty());
        journal->entries.clear();
        EXPECT_TRUE(StepUntil(
            [&] {
                Strings seen = journal->Plain();
                return std::count(seen.begin(), seen.end(), "loaded Level01") == 1;
            },
            10));
        EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level01"}));
        EXPECT_EQ(system->CurrentLevel(), &LevelAsset("Level01"));
        EXPECT_EQ(Progress(), "1/0/1");
    }
}

TEST_F(LevelSystemFiles, TheTestAssetsDescribeThreeLevelsWithScenes) {
    library().SetRoot(testing_support::TestAssets("framework/assets"));
    auto& system = static_cast<LevelSystem&>(library().Asset("LevelSystem"));
    EXPECT_EQ(system.mainScene.SceneName(), "Main");
    ASSERT_EQ(system.LevelCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(system.levels[i]->HasAdditiveScene());
        EXPECT_EQ(system.levels[i]->LevelScene().SceneName(), "Level0" + std::to_string(i + 1));
    }
}

TEST_F(LevelSystemFiles, BrokenLevelFilesAreRefusedWholeWithTheirPlaceNamed) {
    struct Case {
        const char* name;
        std::string levelSystem;
        std::string message;
    };
    Write("data/Good.json", R"({ "type": "Level", "fields": { "hasAdditiveScene": false } })");
    Write("data/NoScene.json", R"({ "type": "Level", "fields": { "hasAdditiveScene": true } })");
    // The messages name the file and the place in it. For a level that is itself refused, the
    // outer entry levels[0] is followed by the inner file's own message. In the second case the
    // valid Good comes first, so the null is reported as levels[1].
    const Case cases[] = {
        {"no main scene", R"({ "type": "LevelSystem", "fields": { "levels": [] } })",
         "data/LevelSystem.json: (file).fields.mainScene: expected the main scene's name"},
        {"empty entry",
         R"({ "type": "LevelSystem", "fields": { "mainScene": "Main", )"
         R"("levels": [ { "asset": "Good" }, null ] } })",
         "data/LevelSystem.json: (file).fields.levels[1]: expected a reference to a Level, got "
         "none"},
        {"level without its scene",
         R"({ "type": "LevelSystem", "fields": { "mainScene": "Main", )"
         R"("levels": [ { "asset": "NoScene" } ] } })",
         "data/LevelSystem.json: (file).fields.levels[0]: cannot load asset \"NoScene\": "
         "data/NoScene.json: (file).fields.levelScene: expected a scene name, since "
         "hasAdditiveScene is set"},
    };
    for (const Case& c : cases) {
        // A new world gives each case a library that has not yet loaded LevelSystem. The files
        // written above stay on disk for it.
        RestartWorld();
        library().SetRoot(tempDir());
        Write("data/LevelSystem.json", c.levelSystem);
        try {
            library().Asset("LevelSystem");
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const engine::DataError& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
        // Nothing of it was kept: the file is read again once it is right.
        Write("data/LevelSystem.json",
              R"({ "type": "LevelSystem", "fields": { "mainScene": "Main" } })");
        // Asking the same library again succeeds only if the refused asset was not cached. The
        // repaired file leaves out the levels, which counts as an empty list and not as an error.
        EXPECT_EQ(static_cast<LevelSystem&>(library().Asset("LevelSystem")).LevelCount(), 0);
    }
}

TEST_F(LevelSystemTest, SavedProgressNoLevelCanHaveIsDroppedWithOneWarning) {
    struct Case {
        const char* name;
        int number, index, highest;
        const char* level;      // loaded at start-up
        const char* progress;   // after it
        const char* nextLevel;  // loaded by LoadNextLevel(false)
        const char* nextProgress;
    };
    // Bad values are replaced one by one and good ones kept: INT_MAX becomes 1 while index 1
    // stays, which also keeps the next count from overflowing. An index far out of range goes to 0
    // and is not wrapped, as 2000000000 % 3 would have given 2 and so Level03.
    const Case cases[] = {
        {"index below 0", 2, -5, 2, "Level01", "2/0/2", "Level02", "3/1/3"},
        {"numbers at the int limit", INT_MAX, 1, INT_MAX, "Level02", "1/1/1", "Level03", "2/2/2"},
        {"number 0", 0, 2, 0, "Level03", "1/2/1", "Level01", "2/0/2"},
        {"index far past any list", 3, 2000000000, 3, "Level01", "3/0/3", "Level02", "4/1/4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().Clear();
        world().prefs().DeleteAll();
        SetProgress(c.number, c.index, c.highest);
        world().scenes().LoadSceneNow(0);
        system->LoadLastSavedLevel();
        Step(2);
        ASSERT_NE(system->CurrentLevel(), nullptr);
        EXPECT_EQ(system->CurrentLevel()->Name(), c.level);
        EXPECT_TRUE(world().scenes().SceneByName(c.level).IsLoaded());
        EXPECT_EQ(Progress(), c.progress);

        system->LoadNextLevel(false);
        Step(4);
        EXPECT_EQ(system->CurrentLevel()->Name(), c.nextLevel);
        EXPECT_EQ(Progress(), c.nextProgress);
        // One warning covers the whole round: the repaired values are written back, so the second
        // load finds nothing more to complain about.
        EXPECT_EQ(log().Count(engine::LogLevel::Warning), 1u);
        EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
    }

    // A highest number below 1 no longer makes the highest saved level an index below 0.
    log().Clear();
    // Taken as it is, 0 would give index 0 - 1 = -1. It is treated as 1 instead, which leads to
    // Level01.
    LevelSaveManager::SaveHighestLevelNumber(&world(), 0);
    system->LoadHighestSavedLevel();
    Step(2);
    EXPECT_EQ(system->CurrentLevel()->Name(), "Level01");
    EXPECT_EQ(log().Count(engine::LogLevel::Warning), 1u);
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

}  // namespace

// The live reload's restart: the level in play comes back from its files and the store keeps
// what it held, a win saved ahead included (Retry would have taken that back).
TEST_F(LevelSystemTest, AReloadPlaysTheLevelAgainAndLeavesTheSavedProgressAsItWas) {
    struct Case {
        const char* name;
        bool won;
        const char* saved;  // number/index/highest before and after
    };
    // After the win the store is one level ahead of the one in play, so this case shows that the
    // reload goes by the level in play and not by the stored index 2.
    const Case cases[] = {
        {"while playing", false, "2/1/2"},
        {"on the win panel", true, "3/2/3"},
    };
    for (const Case& c : cases) {
        SetProgress(2, 1, 2);
        StartUp();
        if (c.won) system->SaveWonLevel();
        ASSERT_EQ(Progress(), c.saved) << c.name;
        system->ReloadLevel();
        Step(4);
        EXPECT_EQ(OpenScenes(), (Strings{"Main", "Level02"})) << c.name;
        Strings entries = Since(0);
        // Entries from Since carry "@" and a frame number, so only the beginning is compared. The
        // capital L keeps the "loaded" reports from matching.
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const std::string& e) {
            return e.starts_with("Load Level02");
        })) << c.name;
        EXPECT_EQ(Progress(), c.saved) << c.name;
        EXPECT_EQ(system->CurrentLevelNumber(), 2) << c.name;
        // The win has to be still remembered after the reload, or Retry would start from the
        // stored 3/2/3 and play level 3.
        system->RestartLevel();  // Retry after it plays level 2 again, as after any win
        Step(4);
        EXPECT_EQ(Progress(), "2/1/2") << c.name;
        // Forgets the level in play, so that the next case starts from the progress it writes.
        system->Clear();
    }
}
