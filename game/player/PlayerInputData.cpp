/*
 * Registers the input asset's type, whose fields Describe lists in the header.
 */
#include "game/player/PlayerInputData.h"

REGISTER_TYPE(PlayerInputData);
