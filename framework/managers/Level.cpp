/*
 * Registers a level's two data fields and checks them against each other.
 */
#include "framework/managers/Level.h"

#include "engine/core/FieldIO.h"
#include "engine/core/TypeInfo.h"

namespace BriskCore::Managers {

void Level::Describe(engine::TypeBuilder<Level>& t) {
    t.Base<engine::DataAsset>()
        .Field<&Level::hasAdditiveScene>("hasAdditiveScene")
        .Field<&Level::levelScene>("levelScene");
}

// A level without the flag passes with an empty scene name, since loading it reads no name.
void Level::OnLoaded() {
    if (hasAdditiveScene && levelScene.SceneName().empty())
        throw engine::DataError(
            "(file).fields.levelScene: expected a scene name, since hasAdditiveScene is set");
}

}  // namespace BriskCore::Managers
