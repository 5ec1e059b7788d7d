/*
 * Registers the marker type, which adds no behaviour of its own.
 */
#include "game/interactables/CollectableAnimation.h"

REGISTER_TYPE(CollectableAnimation);
