/*
 * Runs the base contact handling for whatever touched it, then overwrites two pace values if that
 * object has a Charger.
 */
#include "game/interactables/LevelEndFirstTrigger.h"

#include "game/interactables/Charger.h"

void LevelEndFirstTrigger::OnCollided(engine::SceneObject& go) {
    BasicInteractable::OnCollided(go);
    Charger* charger = go.GetComponent<Charger>();
    if (!charger) return;
    charger->stackScaleDuration = levelEndStackScaleDuration;
    charger->oneChargeStackDuration = levelEndOneChargeStackDuration;
}
