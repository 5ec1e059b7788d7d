// The smallest whole game for level-loading tests: a build list of Main and two levels, the
// level system and its two level records, and a Main holding the load-error panel and the level
// system loader. The tests write the level scenes they need beside it.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace testing_support {

/// Writes `text` to `root`/`file`, making the folders on the way.
inline void WriteGameFile(const std::filesystem::path& root, const std::string& file,
                          const std::string& text) {
    std::filesystem::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
}

inline void WriteTwoLevelGame(const std::filesystem::path& root) {
    WriteGameFile(root, "build.json", R"({ "scenes": ["Main", "Level01", "Level02"] })");
    WriteGameFile(root, "data/LevelSystem.json",
                  R"({ "type": "LevelSystem", "fields": { "mainScene": "Main",
            "levels": [ { "asset": "Level01" }, { "asset": "Level02" } ] } })");
    for (const char* level : {"Level01", "Level02"})
        WriteGameFile(root, std::string("data/") + level + ".json",
                      std::string(R"({ "type": "Level", "fields": { "hasAdditiveScene": true, )") +
                          R"("levelScene": ")" + level + R"(" } })");
    WriteGameFile(root, "scenes/Main.json", R"({ "objects": [
            { "name": "LoadErrorPanel", "components": [ { "type": "LevelLoadErrorPanel",
              "fields": { "levelSystem": { "asset": "LevelSystem" } } } ] },
            { "name": "LevelSystemLoader", "components": [ { "type": "LevelSystemLoader",
              "fields": { "_levelSystem": { "asset": "LevelSystem" } } } ] } ] })");
}

}  // namespace testing_support
