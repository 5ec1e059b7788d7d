// Where the game's shipped files (fonts, scenes, templates, data assets) are read from, in
// this order: a folder the executable was told (--assets), the CHARGELINE_ASSETS environment
// variable, assets/ next to the executable or one folder above it, and last the source
// tree's assets/ folder the build was configured with.
#pragma once

#include <filesystem>

namespace engine {

class AssetDirectory {
public:
    static std::filesystem::path Root();
    /// Takes precedence over everything else; empty clears it.
    static void SetOverride(std::filesystem::path root);
    static std::filesystem::path Resolve(const std::filesystem::path& relative) {
        return Root() / relative;
    }
};

}  // namespace engine
