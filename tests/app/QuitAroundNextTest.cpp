// Level 1 played by the autoplay bot from fresh preferences, as `--headless --autoplay` plays
// it, and the game quit at every frame from the win to ten frames after the bot's Next: the
// one level that the win earns is saved once, whatever the frame, and the game started again
// from what the quit saved plays level 2 under its own number. Each quit runs in a child
// process forked at its frame (the quit handlers, then the last save, into a file of its own),
// so a single play covers every frame.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Autoplay.h"
#include "app/Showcase.h"
#include "engine/data/AssetLibrary.h"
#include "engine/platform/Window.h"
#include "engine/ui/Text.h"
#include "framework/managers/LevelSystem.h"
#include "game/flow/GameStateManager.h"
#include "game/ui/LevelNumberText.h"
#include "support/WorldFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const fs::path ASSETS = fs::path(CHARGELINE_SOURCE_DIR) / "assets";
constexpr int FRAMES_AFTER_NEXT = 10;

class QuitAroundNext : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        RegisterShowcaseTypes();  // the build list ships the showcase scene too
        WorldFixture::SetUp();
        delta = 1.0 / 60.0;  // the executable's headless frame
    }
    void StartGame() {
        world().Service<AssetLibrary>().SetRoot(ASSETS);
        SetBuildList(world().Service<AssetLibrary>().LoadBuildList());
        world().pointer().SetScreenSize(WindowSettings{}.width, WindowSettings{}.height);
        world().scenes().LoadSceneNow(0);
    }
    BriskCore::Core::LevelSystem& Levels() {
        return static_cast<BriskCore::Core::LevelSystem&>(
            world().Service<AssetLibrary>().Asset("LevelSystem"));
    }

    // Quits the game as it stands, in a child process, saving to `path`; whether it did.
    bool QuitInAChild(const fs::path& path) {
        pid_t child = fork();
        if (child == 0) {
            world().prefs().SaveTo(path);
            world().Quit();
            _exit(fs::exists(path) ? 0 : 1);
        }
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
               WEXITSTATUS(status) == 0;
    }

    // "number/index/highest" as a saved file holds them (0 for a key it lacks).
    static std::string Saved(const fs::path& path) {
        nlohmann::json values = nlohmann::json::parse(std::ifstream(path));
        auto read = [&](const char* key) { return std::to_string(values.value(key, 0)); };
        return read("LastSavedLevelNumber") + "/" + read("LastSavedLevelIndex") + "/" +
               read("HighestSavedLevelNumber");
    }
};

TEST_F(QuitAroundNext, EveryQuitFromTheWinToAfterNextSavesTheNextLevelOnce) {
    StartGame();
    Autoplay bot(AutoplayMode::Win);
    BriskCore::Managers::Level* first = nullptr;
    long won = 0, next = 0;
    std::map<long, fs::path> quits;  // by frame
    for (long frame = 1; !next || frame <= next + FRAMES_AFTER_NEXT; ++frame) {
        ASSERT_LT(frame, 3000) << "level 1 was not won and left by Next";
        bot.Feed(world(), delta);
        world().Frame(delta);
        if (!first) first = Levels().CurrentLevel();
        // Looked up, not through Instance(), which would make one while there is none.
        auto* manager = world().FindFirstOfType<GameStateManager>();
        if (!won && manager && manager->Won()) won = frame;
        if (won && !next && Levels().CurrentLevel() != first) next = frame;
        if (!won) continue;
        fs::path path = tempDir() / ("quit-" + std::to_string(frame) + ".json");
        ASSERT_TRUE(QuitInAChild(path)) << "the quit at frame " << frame;
        quits[frame] = path;
    }
    ASSERT_EQ(bot.LevelsEnded(), 1);
    ASSERT_GT(next, won);

    // Level 2 at index 1, reached once: the number it plays under and the highest one reached.
    std::map<std::string, fs::path> outcomes;  // one start per distinct file
    for (const auto& [frame, path] : quits) {
        EXPECT_EQ(Saved(path), "2/1/2")
            << "quit at frame " << frame << " (the win at " << won << ", Next at " << next << ")";
        outcomes.emplace(Saved(path), path);
    }
    for (const auto& [saved, path] : outcomes) {
        fs::copy_file(path, prefsPath(), fs::copy_options::overwrite_existing);
        RestartWorld();
        StartGame();
        LevelNumberText* label = nullptr;
        ASSERT_TRUE(StepUntil(
            [&] {
                label = world().FindFirstOfType<LevelNumberText>();
                return label && label->GetComponent<Text>()->text != "";
            },
            120))
            << saved;
        EXPECT_EQ(label->GetComponent<Text>()->text, "Level 2") << "started from " << saved;
        EXPECT_TRUE(world().scenes().SceneByName("Level02").IsLoaded()) << "started from " << saved;
    }
}

}  // namespace
