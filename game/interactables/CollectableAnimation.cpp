/*
 * Describes a component that adds no fields of its own to engine::Behaviour.
 */
#include "game/interactables/CollectableAnimation.h"

#include "engine/core/TypeInfo.h"

void CollectableAnimation::Describe(engine::TypeBuilder<CollectableAnimation>& t) {
    t.Base<engine::Behaviour>();
}
