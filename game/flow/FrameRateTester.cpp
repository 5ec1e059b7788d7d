/*
 * Registers the component's type and has no behaviour of its own.
 */
#include "game/flow/FrameRateTester.h"

REGISTER_TYPE(FrameRateTester);
