/*
 * Decides once, from the level system's current number, whether its object stays visible; without
 * a level system the object is left as it is.
 */
#include "game/interactables/Arrow.h"

#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"
#include "framework/managers/LevelSystem.h"

void Arrow::Describe(engine::TypeBuilder<Arrow>& t) {
    t.Base<engine::Behaviour>().RequiredField<&Arrow::levelSystem>("levelSystem");
}

void Arrow::OnFirstFrame() {
    if (!_missing.Require<&Arrow::levelSystem>(*this, "OnFirstFrame")) return;
    int level = levelSystem->CurrentLevelNumber();
    world().log().Info("cur lvel = " + std::to_string(level));
    // 1, 2 and 3 keep it; 0 and 4 both hide it.
    if (level < 1 || level > 3) sceneObject().SetActive(false);
}
