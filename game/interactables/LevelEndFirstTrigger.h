// The interactable at the end of the track. When the plug's charger touches it, the charger
// takes the level's end-of-track pace: its consumed-fragment scale duration and its stack
// interval become the two values here, so the rest of the cable flows into the level-end
// phone as fast as the level wants. Sequences already running keep their duration, and a
// stack wait already begun runs out with the old interval.
#pragma once

#include "game/interactables/BasicInteractable.h"

class LevelEndFirstTrigger : public BasicInteractable {
public:
    /// Given to the charger's stackScaleDuration, seconds.
    float levelEndStackScaleDuration = 0.0f;
    /// Given to the charger's oneChargeStackDuration, scaled seconds.
    float levelEndOneChargeStackDuration = 0.0f;

    /// Sets the end-of-track pace on the Charger of go itself (its parents are not searched).
    void OnCollided(engine::SceneObject& go) override;

    static void Describe(engine::TypeBuilder<LevelEndFirstTrigger>& t);
};
