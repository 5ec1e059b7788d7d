#include "engine/platform/AssetDirectory.h"

#include <cstdlib>

namespace engine {

std::filesystem::path AssetDirectory::Root() {
    if (const char* overridden = std::getenv("CHARGELINE_ASSETS"); overridden && *overridden)
        return overridden;
    return CHARGELINE_DEFAULT_ASSETS;
}

}  // namespace engine
