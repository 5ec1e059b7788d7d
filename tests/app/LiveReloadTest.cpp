// The live reload as the executable does it (headless, --watch): a small game in the test's
// folder plays level 1 while the test rewrites its files. Each save that loads restarts the
// level on the new content (its root objects counted in the log line); each that does not is
// reported with its file and place while the level plays on, and the next good save reloads.
#include <gtest/gtest.h>

#include <string>

#include "support/GameProcess.h"
#include "support/TwoLevelGame.h"
#include "support/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

class LiveReloadRun : public testing_support::WorldFixture {};

// Level 1 with `objects` plain objects and the sign template placed once.
std::string LevelWith(int objects) {
    std::string text = R"({ "objects": [ { "template": "Sign", "name": "Sign" })";
    for (int i = 1; i < objects; ++i)
        text += R"(, { "name": "Block )" + std::to_string(i) + R"(" })";
    return text + " ] }";
}

TEST_F(LiveReloadRun, ASavedLevelReloadsABrokenSaveIsReportedAndTheNextGoodOneReloads) {
    fs::path game = tempDir() / "game";
    testing_support::WriteTwoLevelGame(game);
    testing_support::WriteGameFile(game, "templates/Sign.json", R"({ "name": "Sign" })");
    testing_support::WriteGameFile(game, "scenes/Level01.json", LevelWith(1));
    testing_support::WriteGameFile(game, "scenes/Level02.json", LevelWith(1));
    testing_support::RunningGame run(
        CHARGELINE_EXE, tempDir(),
        {"--headless", "--watch", "--scene", "Level01", "--frames", "100000000", "--assets",
         game.string(), "--prefs", (tempDir() / "prefs.json").string(), "--analytics",
         (tempDir() / "analytics.jsonl").string()});
    ASSERT_TRUE(run.WaitForOutput("Live reload: watching the files of Level01")) << run.Output();

    struct Step {
        const char* what;
        const char* file;
        std::string text;
        std::string printed;  // the line that shows it was taken
    };
    const std::string keptOn = " (the level plays on as it was loaded)";
    const Step steps[] = {
        {"a scene saved", "scenes/Level01.json", LevelWith(3),
         "Level01 reloaded (3 objects at its root) after scenes/Level01.json changed"},
        {"a broken scene", "scenes/Level01.json",
         R"({ "objects": [ { "name": "A" }, { "name": 3 } ] })",
         "Live reload: scenes/Level01.json: (file).objects[1].name: expected a text, got 3" +
             keptOn},
        {"the scene fixed", "scenes/Level01.json", LevelWith(2),
         "Level01 reloaded (2 objects at its root) after scenes/Level01.json changed"},
        {"a broken template it places", "templates/Sign.json", R"({ "name": "Sign", "tag": 1 })",
         "Live reload: templates/Sign.json: (file).tag: expected a text, got 1" + keptOn},
        {"the template fixed", "templates/Sign.json", R"({ "name": "Sign", "tag": "Player" })",
         "Level01 reloaded (2 objects at its root) after templates/Sign.json changed"},
    };
    size_t reloads = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        testing_support::WriteGameFile(game, step.file, step.text);
        ASSERT_TRUE(run.WaitForOutput(step.printed)) << run.Output();
        bool reloaded = step.printed.find(" reloaded ") != std::string::npos;
        reloads += reloaded ? 1 : 0;
        EXPECT_TRUE(run.WaitForOutput(" reloaded (", reloads, 0)) << run.Output();
        EXPECT_FALSE(run.WaitForOutput(" reloaded (", reloads + 1, 0))
            << "a broken save restarts nothing\n"
            << run.Output();
    }
    testing_support::GameRun end = run.Stop();
    EXPECT_EQ(end.status, 128 + 15) << end.output;  // SIGTERM ends it the ordinary way
}

}  // namespace
