/*
 * Checks that a settings component sets the engine's target frame rate once, when it is created,
 * and that FrameRateTester only holds a number. The first test builds the component in code; the
 * table tests pass a small scene text through the asset library, so the field's range check is
 * covered too. Each table case restarts the world, so the target starts again at -1 and a value
 * left from the case before cannot pass for a result.
 */
#include <gtest/gtest.h>

#include "engine/data/AssetLibrary.h"
#include "game/flow/FrameRateTester.h"
#include "game/flow/GameSettingsHandler.h"
#include "support/WorldFixture.h"

namespace {

class GameSettingsHandlerTest : public testing_support::WorldFixture {
protected:
    // Loads a scene of one object carrying `component` with `fields`, as scene 0.
    void LoadScene(const std::string& component, const std::string& fields) {
        // One object with one component, which is why the expected error path reads
        // objects[0].components[0].
        std::string text =
            R"({ "objects": [ { "id": 1, "name": "Settings", "components": [ { "type": ")" +
            component + R"(", "id": 2, "fields": )" + fields + " } ] } ] }";
        // The text is captured by copy, so the loader stays usable after this method has returned.
        SetBuildList({{"Main", [this, text](engine::World&, engine::Scene& scene) {
                           world().Service<engine::AssetLibrary>().BuildSceneFromText(
                               scene, text, "scenes/Main.json");
                       }}});
        world().scenes().LoadSceneNow(0);
    }
};

TEST_F(GameSettingsHandlerTest, TheFrameRateIsAppliedOnceWhenCreated) {
    EXPECT_EQ(world().time().TargetFrameRate(), -1);  // the engine's own default: uncapped
    engine::SceneObject& object = Create("Settings");
    object.SetActive(false);
    auto& handler = *object.AddComponent<GameSettingsHandler>();
    Step();
    EXPECT_EQ(world().time().TargetFrameRate(), -1);  // not created while inactive
    object.SetActive(true);
    // No frame is stepped in between: the rate is applied during activation itself.
    EXPECT_EQ(world().time().TargetFrameRate(), 60);

    handler.targetFrameRate = 30;  // later edits and enable cycles change nothing
    handler.SetEnabled(false);
    handler.SetEnabled(true);
    // Three frames give a value that is re-read per frame the chance to show; 60 must survive the
    // edit to 30.
    Step(3);
    EXPECT_EQ(world().time().TargetFrameRate(), 60);
}

TEST_F(GameSettingsHandlerTest, TheValueComesFromTheSceneFileWithinTheSliderRange) {
    struct Case {
        const char* fields;
        int applied;        // the engine's target afterwards
        const char* error;  // nullptr: loads
    };
    const Case cases[] = {
        {"{}", 60, nullptr},
        {R"({ "targetFrameRate": 144 })", 144, nullptr},
        {R"({ "targetFrameRate": 0 })", -1, nullptr},  // 0 asks for no cap
        {R"({ "targetFrameRate": 145 })", -1,
         "scenes/Main.json: (file).objects[0].components[0].fields.targetFrameRate: expected a "
         "whole number from 0 to 144, got 145"},
        {R"({ "targetFrameRate": -30 })", -1, "expected a whole number from 0 to 144, got -30"},
    };
    for (const Case& c : cases) {
        RestartWorld();
        LoadScene("GameSettingsHandler", c.fields);
        // A rejected value is not clamped: 145 leaves the target at -1, not at 144.
        EXPECT_EQ(world().time().TargetFrameRate(), c.applied) << c.fields;
        if (!c.error) {
            EXPECT_NE(world().FindFirstOfType<GameSettingsHandler>(), nullptr) << c.fields;
            EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u) << c.fields;
            continue;
        }
        // A field out of range costs the whole component, which is not created with its default of
        // 60 instead.
        EXPECT_EQ(world().FindFirstOfType<GameSettingsHandler>(), nullptr) << c.fields;
        ASSERT_EQ(log().Count(engine::LogLevel::Error), 1u) << c.fields;
        // Searched as a part of the message, so a case may give the full text with its path or
        // only the ending.
        EXPECT_NE(log().Lines().back().message.find(c.error), std::string::npos)
            << log().Lines().back().message;
    }
}

TEST_F(GameSettingsHandlerTest, FrameRateTesterHoldsItsValueAndLeavesTheFrameRateAlone) {
    struct Case {
        const char* fields;
        int frameRate;
        bool loads;
    };
    const Case cases[] = {
        {"{}", 60, true},
        {R"({ "frameRate": 0 })", 0, true},
        {R"({ "frameRate": 144 })", 144, true},
        {R"({ "frameRate": 200 })", 0, false},
    };
    for (const Case& c : cases) {
        RestartWorld();
        LoadScene("FrameRateTester", c.fields);
        Step(3);
        auto* tester = world().FindFirstOfType<FrameRateTester>();
        EXPECT_EQ(tester != nullptr, c.loads) << c.fields;
        if (tester) {
            // Reached only when the component loaded, so the 0 in the row with 200 is never
            // compared.
            EXPECT_EQ(tester->frameRate, c.frameRate) << c.fields;
        }
        // Holds in every row, with or without a component.
        EXPECT_EQ(world().time().TargetFrameRate(), -1) << c.fields;
    }
}

}  // namespace
