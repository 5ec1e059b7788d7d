/*
 * Checks a level asset's data and throws an error naming the field when an additive level lacks
 * its scene name.
 */
#include "framework/managers/Level.h"

#include "engine/core/FieldIO.h"

namespace BriskCore::Managers {

void Level::OnLoaded() {
    if (hasAdditiveScene && levelScene.SceneName().empty())
        throw engine::DataError(
            "(file).fields.levelScene: expected a scene name, since hasAdditiveScene is set");
}

}  // namespace BriskCore::Managers
