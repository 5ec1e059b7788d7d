/*
 * Overwrites the pace of the charger that touches it with two durations set in the level. The base
 * class handles the contact first, so an object without a Charger still gets that handling. The
 * charger's former values are not kept, and nothing here puts them back.
 */
#include "game/interactables/LevelEndFirstTrigger.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/SceneObject.h"
#include "game/interactables/Charger.h"

void LevelEndFirstTrigger::Describe(engine::TypeBuilder<LevelEndFirstTrigger>& t) {
    t.Base<BasicInteractable>()
        .Field<&LevelEndFirstTrigger::levelEndStackScaleDuration>("levelEndStackScaleDuration",
                                                                  engine::AtLeast(0))
        .Unit("seconds")
        .Field<&LevelEndFirstTrigger::levelEndOneChargeStackDuration>(
            "levelEndOneChargeStackDuration", engine::AtLeast(0))
        .Unit("seconds");
}

void LevelEndFirstTrigger::OnCollided(engine::SceneObject& go) {
    BasicInteractable::OnCollided(go);
    Charger* charger = go.GetComponent<Charger>();
    if (!charger) return;
    charger->stackScaleDuration = levelEndStackScaleDuration;
    charger->oneChargeStackDuration = levelEndOneChargeStackDuration;
}
