// Every scene file in the tree (the shipped ones and the tests' own) saves in a form that
// loads back, and saving that again says the same.
#include <gtest/gtest.h>

#include <filesystem>

#include "FuzzTargets.h"
#include "app/Showcase.h"
#include "engine/data/AssetLibrary.h"
#include "support/WorldFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Asset roots: folders with a build list.
std::vector<fs::path> AssetRoots() {
    fs::path source = CHARGELINE_SOURCE_DIR;
    std::vector<fs::path> roots{source / "assets"};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source / "tests"))
        if (entry.path().filename() == "build.json") roots.push_back(entry.path().parent_path());
    return roots;
}

class SceneFiles : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        RegisterShowcaseTypes();
        WorldFixture::SetUp();
    }

    // The scene `name` of `root` loaded alone, as a level would be, and saved; empty when it
    // does not load (the message is in the log).
    std::string LoadAndSave(const fs::path& root, const std::string& name,
                            const std::string& text) {
        RestartWorld();
        AssetLibrary& library = world().Service<AssetLibrary>();
        library.SetRoot(root);
        SetBuildList({{name, [&library, name, text](World&, Scene& scene) {
                           library.BuildSceneFromText(scene, text, "scenes/" + name + ".json");
                       }}});
        SceneHandle scene = world().scenes().LoadSceneNow(0);
        if (!scene.IsLoaded()) return {};
        return library.SaveScene(*scene.Get());
    }
};

TEST_F(SceneFiles, EverySceneFileLoadsBackFromItsSavedForm) {
    int checked = 0;
    for (const fs::path& root : AssetRoots()) {
        world().Service<AssetLibrary>().SetRoot(root);
        for (const BuildListEntry& entry : world().Service<AssetLibrary>().LoadBuildList()) {
            fs::path file = root / "scenes" / (entry.name + ".json");
            std::string text =
                world().Service<AssetLibrary>().ReadFile("scenes/" + entry.name + ".json");
            std::string saved = LoadAndSave(root, entry.name, text);
            if (saved.empty()) {
                // Only a folder of deliberately broken files may hold a scene that fails.
                EXPECT_NE(root.filename(), "assets")
                    << file << ": " << log().Lines().back().message;
                continue;
            }
            std::string again = LoadAndSave(root, entry.name, saved);
            ASSERT_FALSE(again.empty())
                << file << " saved does not load back: " << log().Lines().back().message << "\n"
                << saved;
            EXPECT_TRUE(fuzzing::SavedScenesAgree(saved, again)) << file << "\n"
                                                                 << saved << "\n---\n"
                                                                 << again;
            ++checked;
        }
    }
    EXPECT_GT(checked, 5);  // the shipped scene and the test levels were found
}

}  // namespace
