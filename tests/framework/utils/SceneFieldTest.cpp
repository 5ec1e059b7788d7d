/*
 * Checks that SceneField carries a scene name as text, both in code and when an engine data file
 * supplies it as a plain string.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/data/AssetLibrary.h"
#include "framework/managers/Level.h"
#include "framework/utils/SceneField.h"
#include "support/WorldFixture.h"

using BriskCore::Utils::SceneField;

namespace {

TEST(SceneFieldTest, ANameNeverSetIsTheEmptyText) {
    SceneField field;
    const std::string& name = field;
    EXPECT_EQ(name, "");
    EXPECT_EQ(SceneField("Main").SceneName(), "Main");
}

class SceneFieldFiles : public testing_support::WorldFixture {
protected:
    engine::AssetLibrary& library() { return world().Service<engine::AssetLibrary>(); }
    void Write(const std::string& path, const std::string& text) {
        // An output file stream does not create missing folders, so the data folder has to exist
        // first.
        std::filesystem::create_directories((tempDir() / path).parent_path());
        std::ofstream(tempDir() / path) << text;
    }
};

TEST_F(SceneFieldFiles, IsWrittenInDataFilesAsTheSceneName) {
    library().SetRoot(tempDir());
    Write(
        "data/Good.json",
        R"({ "type": "Level", "fields": { "hasAdditiveScene": true, "levelScene": "Level07" } })");
    Write("data/Bad.json", R"({ "type": "Level", "fields": { "levelScene": 7 } })");
    // The cast relies on the file's "type" being Level; the asset is found by its file name
    // without the extension.
    auto& level = static_cast<BriskCore::Managers::Level&>(library().Asset("Good"));
    EXPECT_EQ(level.LevelScene().SceneName(), "Level07");
    try {
        library().Asset("Bad");
        FAIL() << "a number is not a scene name";
    } catch (const engine::DataError& e) {
        // The message gives the file, then the path to the field, then the value found there.
        EXPECT_STREQ(e.what(), "data/Bad.json: (file).fields.levelScene: expected a text, got 7");
    }
}

}  // namespace
