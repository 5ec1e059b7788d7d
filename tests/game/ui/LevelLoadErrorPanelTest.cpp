// The error screen of a level that does not load, in a small game of its own made in the test's
// folder: a main scene with the loader and the screen, a good level 1 and a level 2 whose file
// is broken. The screen is found and tapped as a player would, through the pointer.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/data/AssetLibrary.h"
#include "engine/ui/Canvas.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/managers/LevelSystem.h"
#include "game/ui/LevelLoadErrorPanel.h"
#include "support/TwoLevelGame.h"
#include "support/WorldFixture.h"

using BriskCore::Core::LevelSystem;
using BriskCore::Managers::LevelSaveManager;

namespace {

const char* const BROKEN_LEVEL =
    R"({ "objects": [ { "name": "Lamp", "components": [
         { "type": "Light", "fields": { "intensity": "bright" } } ] } ] })";

class LevelLoadErrorPanelTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        root = tempDir() / "assets";
        testing_support::WriteTwoLevelGame(root);
        Write("scenes/Level01.json", R"({ "objects": [ { "name": "Road1" } ] })");
        Write("scenes/Level02.json", BROKEN_LEVEL);
        world().pointer().SetScreenSize(540, 960);  // canvas units are pixels
        library().SetRoot(root);
        SetBuildList(library().LoadBuildList());
    }

    void Write(const std::string& file, const std::string& text) {
        testing_support::WriteGameFile(root, file, text);
    }
    engine::AssetLibrary& library() { return world().Service<engine::AssetLibrary>(); }
    LevelSystem& levels() { return static_cast<LevelSystem&>(library().Asset("LevelSystem")); }
    LevelLoadErrorPanel* Panel() { return LevelLoadErrorPanel::Find(world()); }
    bool ScreenUp() { return Panel() && Panel()->Screen(); }
    bool Loaded(const char* scene) { return world().scenes().SceneByName(scene).IsLoaded(); }
    std::string Progress() {
        return std::to_string(LevelSaveManager::GetLastSavedLevelNumber(&world())) + "/" +
               std::to_string(LevelSaveManager::GetLastSavedLevelIndex(&world())) + "/" +
               std::to_string(LevelSaveManager::GetHighestSavedLevelNumber(&world()));
    }
    // Error screens anywhere: the main scene's reloads bring copies of the panel, which go.
    int Screens() {
        int screens = 0;
        for (engine::Scene* scene : world().scenes().ScenesForLookup())
            for (engine::SceneObject* object : scene->Objects())
                screens += object->Name() == "LoadErrorScreen" && object->ActiveInHierarchy();
        return screens;
    }
    // A finger's tap on the middle of the screen's button, where it is laid out.
    void TapTheButton() {
        engine::Vector2 at{270, 110 + 96 / 2};
        PointerDown(at);
        Step();
        PointerUp(at);
        Step();
    }

    std::filesystem::path root;
};

TEST_F(LevelLoadErrorPanelTest, ANextLevelThatDoesNotLoadShowsWhyAndTheButtonGoesBack) {
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(StepUntil([&] { return Loaded("Level01"); }, 20));
    ASSERT_NE(Panel(), nullptr);
    EXPECT_EQ(Panel()->Screen(), nullptr);

    levels().LoadNextLevel(false);  // what the win panel's Next does
    ASSERT_TRUE(StepUntil([&] { return ScreenUp(); }, 20));
    engine::SceneObject& screen = *Panel()->Screen();
    EXPECT_EQ(&screen.scene(), &world().scenes().PersistentScene());
    EXPECT_GT(screen.GetComponent<engine::Canvas>()->sortOrder, 10);  // over the loading screen
    EXPECT_EQ(Panel()->Message()->text,
              "Scene \"Level02\" could not be loaded:\nscenes/Level02.json:\n"
              "(file).objects[0].components[0].fields.intensity:\n"
              "expected a number, got \"bright\"");
    EXPECT_EQ(Panel()->BackLabel()->text, "Back to level 1");
    EXPECT_EQ(Progress(), "1/0/1");
    Step(30);
    EXPECT_TRUE(ScreenUp());  // it waits for the player
    EXPECT_EQ(Screens(), 1);

    TapTheButton();
    EXPECT_FALSE(ScreenUp());
    ASSERT_TRUE(StepUntil([&] { return Loaded("Level01"); }, 20));
    EXPECT_FALSE(world().scenes().SceneByName("Level02").IsValid());
    EXPECT_EQ(Progress(), "1/0/1");
    Step(30);
    EXPECT_FALSE(ScreenUp());
}

// With no level before it the button tries the same level again, reading its files anew.
TEST_F(LevelLoadErrorPanelTest, AFirstLevelThatDoesNotLoadCanBeTriedAgain) {
    world().prefs().SetInt(LevelSaveManager::LastSavedLevelNumberKey, 2);
    world().prefs().SetInt(LevelSaveManager::LastSavedLevelIndexKey, 1);
    world().prefs().SetInt(LevelSaveManager::HighestSavedLevelNumberKey, 2);
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(StepUntil([&] { return ScreenUp(); }, 20));
    EXPECT_EQ(Panel()->BackLabel()->text, "Try again");
    EXPECT_EQ(Progress(), "2/1/2");

    TapTheButton();  // still broken: the screen comes back
    ASSERT_TRUE(StepUntil([&] { return ScreenUp(); }, 20));
    EXPECT_EQ(Panel()->BackLabel()->text, "Try again");

    Write("scenes/Level02.json", R"({ "objects": [ { "name": "Road2" } ] })");
    TapTheButton();
    ASSERT_TRUE(StepUntil([&] { return Loaded("Level02"); }, 20));
    EXPECT_FALSE(ScreenUp());
    EXPECT_EQ(Progress(), "2/1/2");
}

}  // namespace
