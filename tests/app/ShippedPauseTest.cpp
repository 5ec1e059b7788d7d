// The shipped level UI's pause: the app out of sight (AppLifecycle) stops play and opens the
// "Tap to continue" panel; a tap anywhere closes it and play goes on at the time scale it had.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data/AssetLibrary.h"
#include "engine/platform/AppLifecycle.h"
#include "engine/ui/Text.h"
#include "game/ui/PausePanel.h"
#include "support/WorldFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const fs::path ASSETS = fs::path(CHARGELINE_SOURCE_DIR) / "assets";

class ShippedPause : public testing_support::WorldFixture {
protected:
    void OpenLevelUi() {
        world().Service<AssetLibrary>().SetRoot(ASSETS);
        SetBuildList({{"Pause", [](World& w, Scene& scene) {
                           w.Service<AssetLibrary>().BuildSceneFromText(
                               scene, R"({"objects": [{"template": "LevelUI", "id": 1}]})",
                               "scenes/Pause.json");
                       }}});
        ASSERT_TRUE(world().scenes().LoadSceneNow(0).IsLoaded());
        Step();
        pause = world().FindFirstOfType<PausePanel>();
        ASSERT_TRUE(pause && pause->panel);
    }
    void Tap(Vector2 at) {
        PointerDown(at);
        Step();
        PointerUp(at);
        Step();
    }

    PausePanel* pause = nullptr;
};

TEST_F(ShippedPause, HiddenStopsPlayUntilATapAndTheTimeScaleComesBack) {
    OpenLevelUi();
    EXPECT_FALSE(pause->panel->ActiveInHierarchy());
    struct Case {
        const char* name;
        float scale;  // the time scale play had (the game's slow motion, say)
        int hides;    // times hidden before the tap
    };
    const Case cases[] = {{"at normal speed", 1.0f, 1},
                          {"in slow motion", 0.25f, 1},
                          {"hidden twice before the tap", 1.0f, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().time().SetTimeScale(c.scale);
        Step();
        for (int i = 0; i < c.hides; ++i) {
            world().Service<AppLifecycle>().ReportWasHidden();
            Step(30);
        }
        EXPECT_TRUE(pause->panel->ActiveInHierarchy());
        bool hint = false;
        for (Text* text : pause->panel->GetComponentsInChildren<Text>())
            hint |= text->text == "Tap to continue";
        EXPECT_TRUE(hint);
        double stopped = world().time().GameTime();
        Step(60);
        EXPECT_EQ(world().time().GameTime(), stopped);

        Tap(Vector2(270, 300));  // the road, not a button of the level's
        EXPECT_FALSE(pause->panel->ActiveInHierarchy());
        EXPECT_EQ(world().time().TimeScale(), c.scale);
        Step(10);
        EXPECT_GT(world().time().GameTime(), stopped);
    }
}

}  // namespace
