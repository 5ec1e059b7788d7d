// A level that does not load, as the executable meets it: a small game made in the test's folder
// (a main scene with the loader and the error screen, level 1, and level 2 saved as the one to
// play) with level 2 broken in one way per case. Every headless run stops with exit status 2 and a
// message that names the file at fault, leaves the saved progress as it was, and its screenshot
// shows the error screen (its backdrop and its button), not black.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/TwoLevelGame.h"
#include "support/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

struct Rgb {
    int r, g, b;
};

class LevelLoadFailure : public testing_support::WorldFixture {
protected:
    // The whole game, every file sound; level 2 is the saved level.
    void MakeGame() {
        fs::remove_all(game);
        testing_support::WriteTwoLevelGame(game);
        Write("scenes/Level01.json", R"({ "objects": [ { "name": "Road" } ] })");
        Write("scenes/Level02.json", R"({ "objects": [ { "name": "Road" } ] })");
        Write("prefs.json", SAVED_PROGRESS);
    }
    void Write(const std::string& file, const std::string& text) {
        testing_support::WriteGameFile(game, file, text);
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Runs the game headless on the folder's assets; returns its exit status.
    int Run(const std::string& options) {
        fs::path dir = tempDir();
        std::string command = "cd '" + dir.string() +
                              "' && SDL_VIDEODRIVER=offscreen LP_NATIVE_VECTOR_WIDTH=128 "
                              "CHARGELINE_PREFS='" +
                              (dir / "user/prefs.json").string() + "' XDG_CONFIG_HOME='" +
                              (dir / "user").string() + "' XDG_DATA_HOME='" +
                              (dir / "user").string() + "' '" + CHARGELINE_EXE +
                              "' --headless --assets '" + game.string() + "' --prefs '" +
                              (game / "prefs.json").string() + "' --analytics '" +
                              (dir / "analytics.jsonl").string() + "' " + options + " > '" +
                              (dir / "out.txt").string() + "' 2>&1";
        int status = std::system(command.c_str());
        output = Read(dir / "out.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void SetUp() override {
        WorldFixture::SetUp();
        game = tempDir() / "game";
    }

    // Level 2 to play, and no number saved: the load of level 2 writes one, a failed one must not.
    static constexpr const char* SAVED_PROGRESS = R"({"LastSavedLevelIndex": 1})";
    fs::path game;
    std::string output;
};

TEST_F(LevelLoadFailure, EachWayALevelCanFailStopsAHeadlessRunNamingTheFile) {
    struct Case {
        const char* name;
        std::function<void()> breakIt;
        const char* message;  // in what the run prints
        bool levelFails;      // false: the game cannot start at all
    };
    const Case cases[] = {
        {"a template that is missing",
         [this] { Write("scenes/Level02.json", R"({ "objects": [ { "template": "Ramp" } ] })"); },
         "scenes/Level02.json: (file).objects[0].template: cannot load template \"Ramp\": "
         "templates/Ramp.json: ",
         true},
        {"a reference to no object",
         [this] {
             Write("scenes/Level02.json", R"({ "objects": [ { "name": "Menu", "components": [
                 { "type": "GameMenu", "fields": { "winPanel": { "ref": 99 } } } ] } ] })");
         },
         "scenes/Level02.json: (file).objects[0].components[0].fields.winPanel: {\"ref\": 99} "
         "names no object or component of this file",
         true},
        {"a cycle of templates",
         [this] {
             Write("templates/Loop.json",
                   R"({ "name": "Loop", "children": [ { "template": "Loop" } ] })");
             Write("scenes/Level02.json", R"({ "objects": [ { "template": "Loop" } ] })");
         },
         "templates/Loop.json: placed inside itself (a cycle of templates)", true},
        {"a field of the wrong kind",
         [this] {
             Write("scenes/Level02.json", R"({ "objects": [ { "name": "Lamp", "components": [
                 { "type": "Light", "fields": { "intensity": "bright" } } ] } ] })");
         },
         "scenes/Level02.json: (file).objects[0].components[0].fields.intensity: expected a "
         "number, got \"bright\"",
         true},
        {"a level scene file that is missing", [this] { fs::remove(game / "scenes/Level02.json"); },
         "Scene \"Level02\" could not be loaded: scenes/Level02.json: ", true},
        {"a level scene left out of the build list",
         [this] { Write("build.json", R"({ "scenes": ["Main", "Level01"] })"); },
         "Scene \"Level02\" is not in the build list (build.json)", true},
        {"a level data file that is missing", [this] { fs::remove(game / "data/Level02.json"); },
         "data/Level02.json: ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeGame();
        c.breakIt();
        fs::path shot = tempDir() / "shot.png";
        fs::remove(shot);
        EXPECT_EQ(Run("--frames 300 --screenshot '" + shot.string() + "'"), 2) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
        EXPECT_EQ(nlohmann::json::parse(Read(game / "prefs.json")),
                  nlohmann::json::parse(SAVED_PROGRESS));
        if (!c.levelFails) continue;  // refused before a frame runs, as a broken start scene is
        EXPECT_NE(output.find("chargeline: stopped after frame "), std::string::npos) << output;
        int w = 0, h = 0, channels = 0;
        std::unique_ptr<unsigned char, void (*)(void*)> pixels(
            stbi_load(shot.string().c_str(), &w, &h, &channels, 3), stbi_image_free);
        ASSERT_TRUE(pixels) << output;
        auto at = [&](int x, int yFromTop) {
            const unsigned char* p = pixels.get() + (size_t(yFromTop) * w + x) * 3;
            return Rgb{p[0], p[1], p[2]};
        };
        Rgb backdrop = at(10, 10), button = at(w / 2, h - 158);
        EXPECT_TRUE(backdrop.r > 20 && backdrop.r < 40 && backdrop.b > 30 && backdrop.b < 55)
            << backdrop.r << " " << backdrop.g << " " << backdrop.b;
        EXPECT_TRUE(button.b > 200 && button.r < 90)
            << button.r << " " << button.g << " " << button.b;
    }
}

}  // namespace
