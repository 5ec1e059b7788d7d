// The map of a level (--map LevelNN --screenshot PATH) as the executable draws it: things are
// where the level file puts them. The expected pixel comes from the placement's numbers in the
// shipped scene file, taken along the file's road (its spline, loaded here), and the map's
// frame as the run prints it. Colours are matched by their hue in a neighbourhood, not
// exactly, so a change of light or shading does not break the test, and each case has a
// control: the same colour is not where nothing of that kind stands.
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/data/AssetLibrary.h"
#include "engine/spline/Spline.h"
#include "game/look/Palette.h"
#include "support/GameProcess.h"
#include "support/TwoLevelGame.h"
#include "support/WorldFixture.h"

namespace {

namespace fs = std::filesystem;

const fs::path ASSETS = fs::path(CHARGELINE_SOURCE_DIR) / "assets";
// Pixels around the expected place searched for the kind's colour: a coil stands edge-on to
// the camera above, a thin stroke about its centre.
constexpr int NEIGHBOURHOOD = 6;
// The map's own colour for the end zone band (app/LevelMap.cpp), drawn unlit.
constexpr float END_ZONE_RGB[3] = {0.2f, 0.8f, 0.35f};

nlohmann::json ReadJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

struct MapFrame {
    float pixelsPerUnit = 0, left = 0, top = 0;
    int width = 0, height = 0;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[size_t(y * width + x) * 3]; }
};

// Whether a pixel is of `colour` (RGB 0..1) whatever its light: the same channel proportions
// within 0.3 (the sky's light and the fog pale a colour's weakest channel), and coloured, not
// grey.
bool OfColour(const unsigned char* pixel, const float* colour) {
    float top = float(std::max({pixel[0], pixel[1], pixel[2]}));
    float bottom = float(std::min({pixel[0], pixel[1], pixel[2]}));
    if (top < 40 || top - bottom < 0.35f * top) return false;
    float want = std::max({colour[0], colour[1], colour[2]});
    for (int c = 0; c < 3; ++c)
        if (std::abs(float(pixel[c]) / top - colour[c] / want) > 0.3f) return false;
    return true;
}

// The count of pixels of `colour` within NEIGHBOURHOOD of the world point (x, z).
int ColourNear(const Picture& picture, const MapFrame& frame, float x, float z,
               const float* colour) {
    int px = int(std::lround((x - frame.left) * frame.pixelsPerUnit));
    int py = int(std::lround((frame.top - z) * frame.pixelsPerUnit));
    int found = 0;
    for (int y = std::max(0, py - NEIGHBOURHOOD);
         y <= std::min(picture.height - 1, py + NEIGHBOURHOOD); ++y)
        for (int x2 = std::max(0, px - NEIGHBOURHOOD);
             x2 <= std::min(picture.width - 1, px + NEIGHBOURHOOD); ++x2)
            if (OfColour(picture.At(x2, y), colour)) ++found;
    return found;
}

// The placement (distance, offset) of the `nth` holder named `name` in the level's file.
std::pair<float, float> Placement(const nlohmann::json& scene, const std::string& name, int nth) {
    for (const auto& object : scene["objects"]) {
        if (object.value("name", "") != name || !object.contains("components")) continue;
        const auto& placement = object["components"][0];
        if (placement["type"] != "RoadPlacement" || nth-- > 0) continue;
        return {placement["fields"]["distance"].get<float>(),
                placement["fields"].value("offset", 0.0f)};
    }
    ADD_FAILURE() << "no " << name << " #" << nth << " in the level";
    return {0, 0};
}

// The first MeshRenderer colour of a template: what its kind looks like.
// The colour a template's first drawn part shows: its Look's paint from the palette (the hazard
// yellow of a striped one), or else its renderer's own colour.
std::vector<float> TemplateColour(const nlohmann::json& object) {
    auto rgb = [](engine::Color c) { return std::vector<float>{c.r, c.g, c.b}; };
    for (const auto& component : object.value("components", nlohmann::json::array())) {
        if (component["type"] != "Look") continue;
        const nlohmann::json fields = component.value("fields", nlohmann::json::object());
        if (fields.value("stripes", false)) return rgb(PaintColor(Paint::HazardYellow));
        for (const auto& [paint, name] : engine::EnumNames<Paint>::names)
            if (fields.value("paint", "") == name) return rgb(PaintColor(paint));
    }
    for (const auto& component : object.value("components", nlohmann::json::array()))
        if (component["type"] == "MeshRenderer" && component.contains("fields") &&
            component["fields"].contains("color"))
            return component["fields"]["color"].get<std::vector<float>>();
    for (const auto& child : object.value("children", nlohmann::json::array()))
        if (auto found = TemplateColour(child); !found.empty()) return found;
    return {};
}

class LevelMapRun : public testing_support::WorldFixture {
protected:
    // The world point `offset` units right of the level's road, `distance` along it.
    engine::Vector3 RoadPoint(const std::string& level, float distance, float offset) {
        RestartWorld();
        engine::AssetLibrary& library = world().Service<engine::AssetLibrary>();
        library.SetRoot(ASSETS);
        SetBuildList(library.LoadBuildList());
        engine::SceneHandle scene =
            world().scenes().LoadSceneNow(world().scenes().BuildIndexOf(level));
        EXPECT_TRUE(scene.IsLoaded()) << level;
        for (engine::SceneObject* root : scene.Get()->RootObjects())
            if (root->Name() == "Road") {
                engine::SplineSample at =
                    root->GetComponent<engine::Spline>()->SampleAtDistance(distance);
                return at.position + glm::normalize(glm::cross(at.up, at.tangent)) * offset;
            }
        ADD_FAILURE() << "no Road in " << level;
        return {};
    }

    // Draws the level's map into the test's folder and reads it and its printed frame.
    bool Draw(const std::string& level, MapFrame& frame, Picture& picture) {
        fs::path png = tempDir() / (level + ".png");
        testing_support::GameRun run =
            testing_support::RunGame(CHARGELINE_EXE, tempDir(),
                                     {"--map", level, "--screenshot", png.string(), "--prefs",
                                      (tempDir() / "prefs.json").string(), "--analytics",
                                      (tempDir() / "analytics.jsonl").string()});
        EXPECT_EQ(run.status, 0) << run.output;
        size_t at = run.output.find("Map of " + level + ": ");
        if (at == std::string::npos ||
            std::sscanf(run.output.c_str() + at + 8 + level.size(),
                        "%f pixels a unit, left edge x %f, top edge z %f, %d x %d pixels",
                        &frame.pixelsPerUnit, &frame.left, &frame.top, &frame.width,
                        &frame.height) != 5) {
            ADD_FAILURE() << "no map frame printed:\n" << run.output;
            return false;
        }
        int channels = 0;
        unsigned char* pixels =
            stbi_load(png.string().c_str(), &picture.width, &picture.height, &channels, 3);
        if (!pixels) {
            ADD_FAILURE() << png << ": " << stbi_failure_reason();
            return false;
        }
        picture.rgb.assign(pixels, pixels + size_t(picture.width) * size_t(picture.height) * 3);
        stbi_image_free(pixels);
        EXPECT_EQ(picture.width, frame.width);
        EXPECT_EQ(picture.height, frame.height);
        return true;
    }
};

TEST_F(LevelMapRun, TheEndZoneACoilAndAnObstacleAreWhereTheLevelFilePutsThem) {
    struct Case {
        const char* level;
        const char* holder;
        int nth;
        const char* templateFile;  // its colour; none: the end zone's band
        float controlDistance;     // a place on the road, beside it, with nothing of the kind
        float controlOffset;
    };
    const Case cases[] = {
        {"Level01", "EndZone", 0, nullptr, 50.0f, 0.0f},
        {"Level01", "Coil", 1, "templates/Coil.json", 20.0f, -1.0f},
        {"Level02", "Obstacle", 0, "templates/Obstacle.json", 30.0f, 1.5f},
        {"Level07", "EndZone", 0, nullptr, 110.0f, 0.0f},            // past three bends
        {"Level07", "Coil", 0, "templates/Coil.json", 16.0f, 1.0f},  // in the first bend
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.level) + " " + c.holder);
        nlohmann::json scene = ReadJson(ASSETS / "scenes" / (std::string(c.level) + ".json"));
        MapFrame frame;
        Picture picture;
        if (!Draw(c.level, frame, picture)) continue;
        std::vector<float> colour(END_ZONE_RGB, END_ZONE_RGB + 3);
        if (c.templateFile) colour = TemplateColour(ReadJson(ASSETS / c.templateFile));
        ASSERT_GE(colour.size(), 3u);
        auto [distance, offset] = Placement(scene, c.holder, c.nth);
        engine::Vector3 placed = RoadPoint(c.level, distance, offset);
        engine::Vector3 control = RoadPoint(c.level, c.controlDistance, c.controlOffset);
        EXPECT_GT(ColourNear(picture, frame, placed.x, placed.z, colour.data()), 0)
            << "at distance " << distance << ", offset " << offset;
        EXPECT_EQ(ColourNear(picture, frame, control.x, control.z, colour.data()), 0)
            << "at the control, distance " << c.controlDistance << ", offset " << c.controlOffset;
    }
}

TEST_F(LevelMapRun, ANameThatIsNotALevelIsRefused) {
    struct Case {
        const char* name;
        std::string said;
    };
    const std::string notALevel = "\" is not a level of the build list (the levels: Level01, ";
    for (const Case& c : {Case{"Showcase", "--map: \"Showcase" + notALevel},
                          Case{"Main", "--map: \"Main" + notALevel},
                          Case{"Level99", "--map: \"Level99" + notALevel},
                          Case{"", "--map: expected a level's scene name, got an empty one"}}) {
        const char* name = c.name;
        testing_support::GameRun run = testing_support::RunGame(
            CHARGELINE_EXE, tempDir(),
            {"--map", name, "--screenshot", (tempDir() / "map.png").string(), "--prefs",
             (tempDir() / "prefs.json").string(), "--analytics",
             (tempDir() / "analytics.jsonl").string()});
        EXPECT_EQ(run.status, 2) << name << "\n" << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(tempDir() / "map.png")) << name;
    }
}

// Drawing a map plays nothing: no analytics line (the level's start would count as a play),
// given a file or not, and nothing of the user's own touched.
TEST_F(LevelMapRun, AMapWritesNoAnalyticsAndLeavesTheUsersFilesAlone) {
    fs::path analytics = tempDir() / "analytics.jsonl";
    for (bool named : {true, false}) {
        std::vector<std::string> args = {"--map", "Level02", "--screenshot",
                                         (tempDir() / "map.png").string()};
        if (named) args.insert(args.end(), {"--analytics", analytics.string()});
        testing_support::GameRun run = testing_support::RunGame(CHARGELINE_EXE, tempDir(), args);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_TRUE(fs::exists(tempDir() / "map.png"));
        EXPECT_TRUE(!fs::exists(analytics) || fs::file_size(analytics) == 0) << named;
        EXPECT_FALSE(fs::exists(tempDir() / "user")) << "the user's folders were written";
    }
}

// A level the map cannot draw is refused with the scene and the reason, and no picture.
TEST_F(LevelMapRun, ALevelWithNoRoadOrARoadTooLongForAMapIsRefused) {
    struct Case {
        const char* what;
        std::string scene;
        std::string said;
    };
    const Case cases[] = {
        {"no road", R"({ "objects": [ { "name": "Ground" } ] })",
         "--map: the scene Level01 has no object \"Road\" with a spline"},
        {"a road 1,000 units long",
         R"({ "objects": [ { "name": "Road", "components": [ { "type": "Spline", "fields": {
             "points": [ { "position": [0, 0, 0] }, { "position": [0, 0, 1000] } ] } } ] } ] })",
         "--map: the road of Level01 spans 13 by 1013 units with the margins: more than a map "
         "of 8192 pixels a side holds at 10 pixels a unit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path game = tempDir() / "game";
        testing_support::WriteTwoLevelGame(game);
        testing_support::WriteGameFile(game, "scenes/Level01.json", c.scene);
        testing_support::GameRun run = testing_support::RunGame(
            CHARGELINE_EXE, tempDir(),
            {"--map", "Level01", "--assets", game.string(), "--screenshot",
             (tempDir() / "map.png").string(), "--prefs", (tempDir() / "prefs.json").string()});
        EXPECT_EQ(run.status, 2) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        EXPECT_FALSE(fs::exists(tempDir() / "map.png"));
    }
}

}  // namespace
