/*
 * Makes sure the object has a text label at creation, so that the first frame has one to fill from
 * the level system.
 */
#include "game/ui/LevelNumberText.h"

#include <string>

#include "engine/core/TypeInfo.h"
#include "engine/ui/Text.h"
#include "engine/world/SceneObject.h"
#include "framework/managers/LevelSystem.h"

void LevelNumberText::Describe(engine::TypeBuilder<LevelNumberText>& t) {
    t.Base<engine::Behaviour>().Field<&LevelNumberText::_levelSystem>("_levelSystem");
}

void LevelNumberText::OnCreation() {
    if (!GetComponent<engine::Text>()) sceneObject().AddComponent<engine::Text>();
}

void LevelNumberText::OnFirstFrame() {
    engine::Text* label = GetComponent<engine::Text>();
    // With no level system set, the label keeps the text it already has.
    if (!label || !_levelSystem) return;
    label->text = "Level " + std::to_string(_levelSystem->CurrentLevelNumber());
}
