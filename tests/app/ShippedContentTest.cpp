// The game's shipped data: every template and every scene of the build list loads and runs a
// few frames without a single warning or error, and level 1 plays from fresh preferences.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Showcase.h"
#include "engine/data/AssetLibrary.h"
#include "engine/render/Light.h"
#include "engine/ui/Text.h"
#include "engine/world/RunningList.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/managers/LevelSystem.h"
#include "game/flow/GameStateManager.h"
#include "game/flow/LevelSystemLoader.h"
#include "game/ui/GameMenu.h"
#include "game/ui/LevelNumberText.h"
#include "support/WorldFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const fs::path ASSETS = fs::path(CHARGELINE_SOURCE_DIR) / "assets";

class ShippedContent : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        RegisterShowcaseTypes();  // the build list ships the showcase scene too
        WorldFixture::SetUp();
    }
    AssetLibrary& Library() {
        AssetLibrary& library = world().Service<AssetLibrary>();
        library.SetRoot(ASSETS);
        return library;
    }
    // Warnings and errors logged so far, one per line.
    std::string Problems() const {
        std::string text;
        for (const LogLine& line : const_cast<ShippedContent*>(this)->log().Lines())
            if (line.level != LogLevel::Info) text += line.message + "\n";
        return text;
    }
};

TEST_F(ShippedContent, EveryTemplateLoadsWithNoProblem) {
    int checked = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(ASSETS / "templates")) {
        std::string name = entry.path().stem().string();
        EXPECT_NO_THROW(Library().Template(name)) << name;
        ++checked;
    }
    EXPECT_GE(checked, 9);
    EXPECT_EQ(Problems(), "");
}

TEST_F(ShippedContent, EverySceneOfTheBuildListRunsWithNoProblem) {
    std::vector<BuildListEntry> list = Library().LoadBuildList();
    ASSERT_GE(list.size(), 5u);
    EXPECT_EQ(list.front().name, "Main");
    EXPECT_EQ(list.back().name, "Showcase");
    for (size_t i = 0; i < list.size(); ++i) {
        RestartWorld();
        SetBuildList(Library().LoadBuildList());
        EXPECT_TRUE(world().scenes().LoadSceneNow(int(i)).IsLoaded()) << list[i].name;
        Step(60);  // Main goes on to load level 1 behind its loading screen
        EXPECT_EQ(Problems(), "") << list[i].name;
    }
}

// From fresh preferences Main loads level 1; played with no input its cable lasts to the
// level-end phone, the level is won once, and the win panel opens; Next saves level 2.
TEST_F(ShippedContent, LevelOneIsWonWithNoInputAndNextSavesLevelTwo) {
    SetBuildList(Library().LoadBuildList());
    delta = 1.0 / 60.0;
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(StepUntil([&] { return world().scenes().SceneByName("Level01").IsLoaded(); }, 30));
    ASSERT_TRUE(StepUntil(
        [&] {
            return GameStateManager::Find(world()) && GameStateManager::Find(world())->Finished();
        },
        60 * 40));
    EXPECT_TRUE(GameStateManager::Find(world())->Won());
    GameMenu* menu = nullptr;
    ASSERT_TRUE(StepUntil(
        [&] {
            for (SceneObject* root : world().scenes().SceneByName("Level01").Get()->RootObjects())
                if (auto* found = root->GetComponent<GameMenu>()) menu = found;
            return menu && menu->ActivePanel();
        },
        120));
    EXPECT_EQ(menu->ActivePanel()->Name(), "WinPanel");
    EXPECT_EQ(Problems(), "");

    menu->LoadNextLevel();
    ASSERT_TRUE(StepUntil([&] { return world().scenes().SceneByName("Level02").IsLoaded(); }, 30));
    EXPECT_EQ(BriskCore::Managers::LevelSaveManager::GetLastSavedLevelNumber(&world()), 2);
}

// Level 3 started at its scene (the executable's --scene) is the level 3 that saved progress
// leads to from the main scene: the same lights (the main scene's sun), the same label and
// the same number reported when play starts.
TEST_F(ShippedContent, ALevelStartedAtItsSceneIsLitAndNumberedAsFromTheMainScene) {
    struct Seen {
        size_t lights = 0;
        std::string label;
        std::string reported;
    };
    auto play = [&](bool direct) {
        RestartWorld();
        world().prefs().DeleteAll();
        SetBuildList(Library().LoadBuildList());
        if (direct) {
            auto& levels =
                static_cast<BriskCore::Core::LevelSystem&>(Library().Asset("LevelSystem"));
            EXPECT_TRUE(LevelSystemLoader::StartAtLevelScene(levels, "Level03"));
        } else {
            BriskCore::Managers::LevelSaveManager::SaveLevel(&world(), 3, 2);
            world().scenes().LoadSceneNow(0);
        }
        Seen seen;
        EXPECT_TRUE(StepUntil([&] { return !analytics().Events().empty(); }, 30));
        Step();  // every first frame of the level has run
        seen.lights = RunningList<Light>::InLookupOrder(world()).size();
        if (LevelNumberText* label = world().FindFirstOfType<LevelNumberText>())
            seen.label = label->GetComponent<Text>()->text;
        if (!analytics().Events().empty()) seen.reported = analytics().Events().front().level;
        EXPECT_EQ(Problems(), "");
        return seen;
    };
    Seen normal = play(false), direct = play(true);
    EXPECT_EQ(normal.lights, 1u);
    EXPECT_EQ(direct.lights, normal.lights);
    EXPECT_EQ(normal.label, "Level 3");
    EXPECT_EQ(direct.label, normal.label);
    EXPECT_EQ(normal.reported, "3");
    EXPECT_EQ(direct.reported, normal.reported);
}

}  // namespace
