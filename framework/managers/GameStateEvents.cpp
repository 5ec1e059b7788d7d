/*
 * Registers the event asset's type; its behaviour is in the header.
 */
#include "framework/managers/GameStateEvents.h"

namespace BriskCore::Core {

REGISTER_TYPE(GameStateEvents);

}  // namespace BriskCore::Core
