/*
 * Checks how a menu turns the first end-of-game event into one opened panel after a delay, and how
 * a label shows the saved level number. The menu tests raise events on a GameStateEvents object,
 * step the world and read the panels' active flags and scales; Build wires the menu to that object
 * and can be called again for a fresh start. The label tests save a level before the label's first
 * frame, because its text is set then.
 */
#include <gtest/gtest.h>

#include "engine/ui/Text.h"
#include "framework/managers/GameStateEvents.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/managers/LevelSystem.h"
#include "game/ui/GameMenu.h"
#include "game/ui/LevelNumberText.h"
#include "support/WorldFixture.h"

using BriskCore::Core::GameStateEvents;
using BriskCore::Core::LevelSystem;
using BriskCore::Managers::LevelSaveManager;

namespace {

class GameMenuTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Build();
    }

    // A fresh world with a waiting menu, both panels shut and the first frame run.
    void Build() {
        // The first call, from SetUp, finds no menu and keeps the fixture's world. Later calls
        // restart the world before replacing the events and level system, because the old menu was
        // given raw pointers to both.
        if (menu) RestartWorld();
        events = std::make_unique<GameStateEvents>();
        levelSystem = std::make_unique<LevelSystem>();
        winPanel = &Create("WinPanel");
        gameOverPanel = &Create("GameOverPanel");
        winPanel->SetActive(false);
        gameOverPanel->SetActive(false);
        engine::SceneObject& object = Create("Menu");
        // Inactive until its fields are set, so the menu starts up with its events and panels in
        // place.
        object.SetActive(false);
        menu = &*object.AddComponent<GameMenu>();
        menu->levelSystem = levelSystem.get();
        menu->gameStateEvents = events.get();
        menu->winPanel = winPanel;
        menu->gameOverPanel = gameOverPanel;
        object.SetActive(true);
        Step();
    }

    // Steps until the panel is active; returns the real seconds that took (-1: never).
    double SecondsUntilOpen(engine::SceneObject& panel, int maxFrames = 200) {
        double start = world().time().RealTime();
        // At 0.02 s a frame, 200 frames allow 4 s. The -1 of a timeout fails the callers' check
        // for more than zero.
        if (!StepUntil([&] { return panel.ActiveInHierarchy(); }, maxFrames)) return -1.0;
        return world().time().RealTime() - start;
    }

    std::unique_ptr<GameStateEvents> events;
    std::unique_ptr<LevelSystem> levelSystem;
    engine::SceneObject* winPanel = nullptr;
    engine::SceneObject* gameOverPanel = nullptr;
    GameMenu* menu = nullptr;
};

TEST_F(GameMenuTest, OnlyTheFirstEndEventOpensAPanel) {
    struct Case {
        const char* events;  // W = win, G = game over, raised in one frame
        bool winOpens;
    };
    const Case cases[] = {{"WG", true}, {"GW", false}, {"WW", true}, {"GG", false}};
    for (const Case& c : cases) {
        Build();
        // No frame is stepped between letters: for "GW" the game over arrives first, so
        // gameOverPanel must open and the win behind it must be ignored.
        for (const char* e = c.events; *e; ++e) {
            if (*e == 'W') events->TriggerWinEvent();
            if (*e == 'G') events->TriggerGameOverEvent();
        }
        engine::SceneObject& expected = c.winOpens ? *winPanel : *gameOverPanel;
        engine::SceneObject& other = c.winOpens ? *gameOverPanel : *winPanel;
        EXPECT_GT(SecondsUntilOpen(expected), 0.0) << c.events;
        EXPECT_EQ(menu->ActivePanel(), &expected) << c.events;
        // A later end event, after the panel opened, opens nothing either.
        events->TriggerWinEvent();
        events->TriggerGameOverEvent();
        // 1.2 s, well past the opening delay, so a panel set off by the late events would show by
        // now.
        Step(60);
        EXPECT_FALSE(other.ActiveInHierarchy()) << c.events;
        EXPECT_TRUE(expected.ActiveInHierarchy()) << c.events;
    }
}

TEST_F(GameMenuTest, ThePanelOpensAfterTheRealTimeDelayEvenWithTimeFrozen) {
    // A delay counted in scaled time would never end at scale 0 and would take four times as long
    // at 0.25.
    for (float scale : {1.0f, 0.0f, 0.25f}) {
        Build();
        world().time().SetTimeScale(scale);
        events->TriggerGameOverEvent();
        // Frames of 0.02 s: the panel is still shut at 0.48 s and open by 0.52 s.
        Step(24);
        EXPECT_FALSE(gameOverPanel->ActiveInHierarchy()) << scale;
        // This skips over frame 25, at 0.50 s, so rounding in the summed time cannot decide the
        // result.
        Step(2);
        EXPECT_TRUE(gameOverPanel->ActiveInHierarchy()) << scale;
    }
}

TEST_F(GameMenuTest, ThePanelStretchesFromFlatToItsFullSizeWithAnElasticOvershoot) {
    winPanel->transform().SetLocalScale({3, 2, 5});  // whatever the editor left
    events->TriggerWinEvent();
    ASSERT_GT(SecondsUntilOpen(*winPanel), 0.0);
    const engine::Vector3 opened = winPanel->transform().LocalScale();
    EXPECT_FLOAT_EQ(opened.x, 1.0f);
    EXPECT_LT(opened.y, 0.5f);  // just begun from (1, 0, 0)
    float highest = 0.0f;
    for (int i = 0; i < 50; ++i) {  // 1 s, past the 0.7 s opening
        Step();
        const engine::Vector3 scale = winPanel->transform().LocalScale();
        EXPECT_FLOAT_EQ(scale.x, 1.0f);
        EXPECT_FLOAT_EQ(scale.y, scale.z);
        // The peak is kept on the way, since the scale ends at 1 and the last value cannot show
        // the overshoot.
        highest = std::max(highest, scale.y);
    }
    EXPECT_GT(highest, 1.01f);  // OutElastic overshoots before it settles
    const engine::Vector3 settled = winPanel->transform().LocalScale();
    EXPECT_FLOAT_EQ(settled.y, 1.0f);
    EXPECT_FLOAT_EQ(settled.z, 1.0f);
}

TEST_F(GameMenuTest, AMenuSwitchedOffBeforeTheEventHearsNothingAndRemovesItsListeners) {
    // Build has already run a frame with the menu enabled, so the empty lists below come from
    // switching it off.
    menu->SetEnabled(false);
    EXPECT_TRUE(events->OnWin.Empty());
    EXPECT_TRUE(events->OnGameOver.Empty());
    events->TriggerWinEvent();
    Step(60);
    EXPECT_FALSE(winPanel->ActiveInHierarchy());
    EXPECT_FALSE(menu->GameFinished());
}

TEST_F(GameMenuTest, APanelDestroyedDuringTheDelayOpensNothing) {
    events->TriggerWinEvent();
    // The delay is still running, so the menu finds its panel gone when the time is up.
    world().Destroy(winPanel);
    Step(60);
    EXPECT_EQ(menu->ActivePanel(), nullptr);
    EXPECT_TRUE(log().Lines().empty());
}

class LevelNumberTextTest : public testing_support::WorldFixture {
protected:
    engine::Text& MakeLabel() {
        engine::SceneObject& object = Create("LevelLabel");
        object.SetActive(false);
        auto& label = *object.AddComponent<LevelNumberText>();
        label._levelSystem = &levelSystem;
        object.SetActive(true);
        engine::Text* text = object.GetComponent<engine::Text>();
        EXPECT_NE(text, nullptr);  // comes with the component
        return *text;
    }
    LevelSystem levelSystem;
};

TEST_F(LevelNumberTextTest, ShowsTheSavedNumberAndLevelOneWithNoProgress) {
    struct Case {
        int number;  // 0: nothing saved
        const char* shown;
    };
    for (const Case& c : {Case{0, "Level 1"}, Case{3, "Level 3"}, Case{27, "Level 27"}}) {
        RestartWorld();
        // The row with 0 comes first, so no earlier row has saved a number before it.
        if (c.number) LevelSaveManager::SaveLevel(&world(), c.number, 0);
        engine::Text& text = MakeLabel();
        Step();
        EXPECT_EQ(text.text, c.shown);
    }
}

TEST_F(LevelNumberTextTest, TheLabelKeepsTheNumberOfItsFirstFrame) {
    LevelSaveManager::SaveLevel(&world(), 4, 3);
    engine::Text& text = MakeLabel();
    Step();
    LevelSaveManager::SaveLevel(&world(), 5, 4);
    Step(3);
    EXPECT_EQ(text.text, "Level 4");
}

TEST_F(LevelNumberTextTest, AnObjectThatHasALabelKeepsItsOwn) {
    engine::SceneObject& object = Create("LevelLabel");
    object.SetActive(false);
    // Added before LevelNumberText, which must write into this text and not add a second.
    auto& own = *object.AddComponent<engine::Text>();
    object.AddComponent<LevelNumberText>()->_levelSystem = &levelSystem;
    object.SetActive(true);
    Step();
    EXPECT_EQ(object.GetComponents<engine::Text>().size(), 1u);
    EXPECT_EQ(own.text, "Level 1");
}

}  // namespace
