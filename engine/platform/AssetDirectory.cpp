/*
 * Works out the asset root afresh on every call, trying one source after another, so a changed
 * override takes effect at once.
 */
#include "engine/platform/AssetDirectory.h"

#include <cstdlib>
#include <system_error>

namespace engine {

namespace {
std::filesystem::path& Override() {
    static std::filesystem::path root;
    return root;
}

// Empty when the link cannot be read, which makes Root() skip the folders around the executable.
std::filesystem::path ExecutableDirectory() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : exe.parent_path();
}
}  // namespace

void AssetDirectory::SetOverride(std::filesystem::path root) {
    Override() = std::move(root);
}

std::filesystem::path AssetDirectory::Root() {
    if (!Override().empty()) return Override();
    // A variable set to an empty text counts as unset.
    if (const char* overridden = std::getenv("CHARGELINE_ASSETS"); overridden && *overridden)
        return overridden;
    // An installed or copied build carries its assets beside it; a fonts folder marks them.
    if (std::filesystem::path exe = ExecutableDirectory(); !exe.empty()) {
        // For /opt/game/bin/app this tries /opt/game/bin/assets, then /opt/game/assets.
        for (const auto& candidate : {exe / "assets", exe.parent_path() / "assets"}) {
            // With an error code, a candidate that cannot be examined counts as absent instead of
            // throwing.
            std::error_code error;
            if (std::filesystem::is_directory(candidate / "fonts", error)) return candidate;
        }
    }
    return CHARGELINE_DEFAULT_ASSETS;
}

}  // namespace engine
