// Where the game's shipped files (fonts, later scenes and templates) are read from: the
// CHARGELINE_ASSETS environment variable when set, otherwise the source tree's assets/
// folder the build was configured with.
#pragma once

#include <filesystem>

namespace engine {

class AssetDirectory {
public:
    static std::filesystem::path Root();
    static std::filesystem::path Resolve(const std::filesystem::path& relative) {
        return Root() / relative;
    }
};

}  // namespace engine
