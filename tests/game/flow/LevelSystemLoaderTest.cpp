#include <gtest/gtest.h>

#include "engine/data/AssetLibrary.h"
#include "framework/managers/CoreSceneManager.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/managers/LevelSystem.h"
#include "framework/managers/SimpleLoadingUIManager.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/LevelSystemLoader.h"
#include "support/TestAssets.h"
#include "support/WorldFixture.h"

using BriskCore::Core::LevelSystem;
using BriskCore::Managers::CoreSceneManager;
using BriskCore::Managers::Level;
using BriskCore::Managers::LevelSaveManager;
using BriskCore::Managers::SimpleLoadingUIManager;
using Strings = std::vector<std::string>;

namespace {

// Kept outside the fixture because the loader that writes here is created by a scene and holds no
// reference to the test. Prepare empties it, so notes do not carry over between tests.
Strings g_notes;

// A game's own loader: its overrides receive the level system's events.
class NotingLoader : public LevelSystemLoader {
public:
    // Fills the inherited reference from code, since the scene that holds this loader is built by
    // a lambda and not read from an asset.
    void Use(LevelSystem& system) { _levelSystem = &system; }

protected:
    void OnBeforeLoadingStarted() override { g_notes.push_back("before loading"); }
    void OnLevelLoadingStarted() override { g_notes.push_back("loading started"); }
    void OnLevelLoaded(Level* level) override { g_notes.push_back("loaded " + level->Name()); }
    void OnLevelUnLoaded(Level* level) override { g_notes.push_back("unloaded " + level->Name()); }
};

class LevelSystemLoaderTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Prepare();
    }
    /// The asset library on the test assets and the level system's listeners, for this world.
    void Prepare() {
        // Two tests call Prepare a second time after a restart, so everything recorded for the
        // earlier world must go first.
        g_notes.clear();
        loadsStarted = 0;
        loadingNotifications = 0;
        // -1 stands for "no level loaded yet". The tests wait for a value of 0 or more, so a time
        // left from an earlier run would end that wait at once.
        levelLoadedAt = -1;
        // The root comes first, because the build list and the level system asset are both taken
        // from this library.
        library().SetRoot(testing_support::TestAssets("game/flow/assets"));
        SetBuildList(library().LoadBuildList());
        system = &static_cast<LevelSystem&>(library().Asset("LevelSystem"));
        system->onLevelLoadingStarted.AddListener(
            engine::Delegate<>::From([this] { ++loadsStarted; }));
        // Keeps the real time of the latest load only; a second level overwrites the first.
        system->onLevelLoaded.AddListener(engine::Delegate<Level*>::From(
            [this](Level*) { levelLoadedAt = world().time().RealTime(); }));
        CoreSceneManager::sceneLoadingEvent.Subscribe(
            engine::Delegate<bool>::From([this](bool) { ++loadingNotifications; }));
    }

    engine::AssetLibrary& library() { return world().Service<engine::AssetLibrary>(); }
    int CountLoaders() {
        int loaders = 0;
        for (engine::Scene* scene : world().scenes().ScenesForLookup())
            for (engine::SceneObject* object : scene->Objects())
                loaders += int(object->GetComponents<LevelSystemLoader>().size());
        return loaders;
    }
    std::string Progress() {
        return std::to_string(LevelSaveManager::GetLastSavedLevelNumber(&world())) + "/" +
               std::to_string(LevelSaveManager::GetLastSavedLevelIndex(&world())) + "/" +
               std::to_string(LevelSaveManager::GetHighestSavedLevelNumber(&world()));
    }
    engine::SceneObject* Canvas() {
        auto* screen = SimpleLoadingUIManager::Find(world());
        return screen && screen->canvas ? &screen->canvas->sceneObject() : nullptr;
    }

    LevelSystem* system = nullptr;
    int loadsStarted = 0;
    int loadingNotifications = 0;
    double levelLoadedAt = -1;
};

TEST_F(LevelSystemLoaderTest, StartingInTheMainSceneLoadsTheSavedLevelOnceBehindTheLoadingScreen) {
    world().scenes().LoadSceneNow(0);
    // Loading has already started inside LoadSceneNow, while the canvas is still off; it comes on
    // with the first frame.
    EXPECT_EQ(loadsStarted, 1);
    ASSERT_NE(Canvas(), nullptr);
    EXPECT_FALSE(Canvas()->ActiveSelf());
    Step();  // the first frame; the main scene's reload brings a second loader, which goes
    EXPECT_TRUE(Canvas()->ActiveSelf());
    ASSERT_TRUE(StepUntil([&] { return levelLoadedAt >= 0; }, 10));
    EXPECT_TRUE(world().scenes().SceneByName("Level01").IsLoaded());
    ASSERT_TRUE(StepUntil([&] { return !Canvas()->ActiveSelf(); }, 100));
    // The screen stays for one second of real time after the level has loaded. The tiny tolerance
    // leaves no room for a frame more or less.
    EXPECT_NEAR(world().time().RealTime() - levelLoadedAt, 1.0, 1e-9);
    Step(100);
    EXPECT_EQ(loadsStarted, 1);
    EXPECT_EQ(CountLoaders(), 1);
    EXPECT_EQ(Progress(), "1/0/1");

    // Each further level reloads the main scene again, and again its loader copy starts nothing.
    system->LoadNextLevel(false);
    Step(10);
    EXPECT_EQ(loadsStarted, 2);
    EXPECT_EQ(CountLoaders(), 1);
    EXPECT_TRUE(world().scenes().SceneByName("Level02").IsLoaded());
}

TEST_F(LevelSystemLoaderTest, StartingInsideALevelSceneRecordsItWithoutLoadingAnything) {
    // Seeded below the level being entered, so recording level 3 raises it to 3. The second half
    // seeds 9, which is above 3 and therefore stays.
    world().prefs().SetInt(LevelSaveManager::HighestSavedLevelNumberKey, 2);
    world().scenes().LoadSceneNow(3);  // Level03, which carries a loader
    EXPECT_EQ(Progress(), "3/2/3");
    Step(10);
    EXPECT_EQ(world().scenes().SceneCount(), 1);
    EXPECT_EQ(loadsStarted, 0);
    EXPECT_EQ(loadingNotifications, 0);

    RestartWorld();  // a higher number reached before is kept
    Prepare();
    world().prefs().SetInt(LevelSaveManager::HighestSavedLevelNumberKey, 9);
    world().scenes().LoadSceneNow(3);
    EXPECT_EQ(Progress(), "3/2/9");
}

// A run started at a level's scene (the executable's --scene) plays it as a load from the
// main scene does, under its own number: one load, with the main scene's loader (the one
// Level03 carries destroys itself) starting nothing more, the main scene active and the
// level on top of it; a higher number reached before is kept as the highest.
TEST_F(LevelSystemLoaderTest, StartingAtALevelSceneLoadsItOnTheMainSceneUnderItsOwnNumber) {
    struct Case {
        const char* scene;
        int highestBefore;  // 0: fresh preferences
        int index;
        std::string progress;
    };
    const Case cases[] = {{"Level02", 0, 1, "2/1/2"}, {"Level03", 9, 2, "3/2/9"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        RestartWorld();
        world().prefs().DeleteAll();
        Prepare();
        if (c.highestBefore > 0)
            world().prefs().SetInt(LevelSaveManager::HighestSavedLevelNumberKey, c.highestBefore);
        ASSERT_TRUE(LevelSystemLoader::StartAtLevelScene(*system, c.scene));
        EXPECT_EQ(Progress(), c.progress);
        ASSERT_TRUE(StepUntil([&] { return levelLoadedAt >= 0; }, 10));
        Step(100);
        EXPECT_EQ(loadsStarted, 1);
        EXPECT_EQ(CountLoaders(), 1);
        EXPECT_EQ(world().scenes().SceneCount(), 2);
        EXPECT_EQ(world().scenes().ActiveScene().Name(), "Main");
        EXPECT_TRUE(world().scenes().SceneByName(c.scene).IsLoaded());
        EXPECT_EQ(system->CurrentLevel(), system->levels[size_t(c.index)].Get());
        EXPECT_EQ(Progress(), c.progress);
        ASSERT_NE(Canvas(), nullptr);
        EXPECT_FALSE(Canvas()->ActiveSelf()) << "the loading screen went down after the load";
        GameStateManager* manager = GameStateManager::Find(world());
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->sceneObject().scene().Name(), c.scene);
    }

    // From there the game goes on as usual: the next level replaces it.
    system->LoadNextLevel(false);
    Step(10);
    EXPECT_EQ(loadsStarted, 2);
    EXPECT_FALSE(world().scenes().SceneByName("Level03").IsValid());
    EXPECT_TRUE(world().scenes().SceneByName("Level01").IsLoaded());  // the list wraps
    EXPECT_EQ(Progress(), "4/0/9");
}

TEST_F(LevelSystemLoaderTest, StartingAtASceneNoLevelHasDoesNothing) {
    for (const char* scene : {"Main", "Nowhere", ""}) {
        EXPECT_FALSE(LevelSystemLoader::StartAtLevelScene(*system, scene)) << scene;
        Step(3);
        EXPECT_EQ(world().scenes().SceneCount(), 0) << scene;
        EXPECT_EQ(loadsStarted, 0) << scene;
        EXPECT_FALSE(world().prefs().HasKey(LevelSaveManager::LastSavedLevelNumberKey)) << scene;
    }
}

// Launched inside a level scene that carries no loader, the first load request brings the
// main scene and its loader; that loader finds the level system started and adds no load.
TEST_F(LevelSystemLoaderTest, ALoadAskedForInALevelSceneWithoutALoaderRunsAlone) {
    world().scenes().LoadSceneNow(2);  // Level02
    Step(3);
    system->LoadNextLevel(false);
    Step(20);
    EXPECT_EQ(loadsStarted, 1);
    EXPECT_EQ(CountLoaders(), 1);
    // Nothing was recorded at launch, so the next level is index 1: Level02 again, fresh.
    EXPECT_EQ(world().scenes().SceneCount(), 2);
    EXPECT_TRUE(world().scenes().SceneByName("Level02").IsLoaded());
    EXPECT_EQ(world().scenes().ActiveScene().Name(), "Main");
    EXPECT_EQ(Progress(), "2/1/2");
}

TEST_F(LevelSystemLoaderTest, QuittingOnTheWinScreenResumesAtTheNextLevel) {
    struct Case {
        const char* name;
        bool win;
        std::string progressAfterQuit;
    };
    for (const Case& c : {Case{"won", true, "2/1/2"}, Case{"lost", false, "1/0/1"}}) {
        RestartWorld();
        world().prefs().DeleteAll();
        Prepare();
        world().scenes().LoadSceneNow(0);
        ASSERT_TRUE(StepUntil([&] { return levelLoadedAt >= 0; }, 10)) << c.name;
        Step();
        GameStateManager* manager = GameStateManager::Find(world());
        ASSERT_EQ(&manager->sceneObject().scene(), world().scenes().SceneByName("Level01").Get());
        if (c.win)
            manager->Win();
        else
            manager->GameOver();
        world().Quit();
        EXPECT_EQ(Progress(), c.progressAfterQuit) << c.name;
    }

    // The next run starts there.
    RestartWorld();
    Prepare();
    world().scenes().LoadSceneNow(0);
    Step(3);
    EXPECT_TRUE(world().scenes().SceneByName("Level01").IsLoaded());  // the lost run saved nothing
}

TEST_F(LevelSystemLoaderTest, EveryLevelBringsAFreshGameStateManager) {
    world().scenes().LoadSceneNow(0);
    Step(3);
    GameStateManager::Find(world())->Win();
    system->LoadNextLevel(false);
    Step(5);
    GameStateManager* next = GameStateManager::Find(world());
    EXPECT_EQ(&next->sceneObject().scene(), world().scenes().SceneByName("Level02").Get());
    EXPECT_FALSE(next->Finished());
}

TEST_F(LevelSystemLoaderTest, ADerivedLoaderIsToldEverythingAndLetsGoWhenItShutsDown) {
    std::vector<engine::BuildListEntry> build = library().LoadBuildList();
    build[0].source = [this](engine::World& w, engine::Scene& s) {
        w.CreateObject("Loader", s).AddComponent<NotingLoader>()->Use(*system);
    };
    SetBuildList(build);
    world().scenes().LoadSceneNow(0);
    Step(3);
    EXPECT_EQ(g_notes, (Strings{"before loading", "loading started", "loaded Level01"}));
    EXPECT_EQ(CountLoaders(), 1);

    g_notes.clear();
    world().DestroyImmediate(&LevelSystemLoader::Find(world())->sceneObject());
    EXPECT_EQ(system->CurrentLevel(), nullptr);
    EXPECT_EQ(system->PreviousLevel(), nullptr);
    Level& level = *system->levels[0];
    system->onLevelLoadingStarted.Invoke();
    system->onLevelLoaded.Invoke(&level);
    system->onLevelUnloaded.Invoke(&level);
    EXPECT_TRUE(g_notes.empty());
}

}  // namespace
