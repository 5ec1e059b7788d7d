/*
 * Passes joystick and pointer state into a shared data object each tick, announcing a release
 * before the new values are written.
 */
#include "game/player/InputProvider.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"
#include "game/player/InputOrder.h"
#include "game/player/PlayerInputData.h"
#include "game/player/ScreenSpaceJoytick.h"

void InputProvider::Describe(engine::TypeBuilder<InputProvider>& t) {
    t.Base<engine::Behaviour>()
        .ExecutionOrder(input_order::RELAY)
        .RequiredField<&InputProvider::joystick>("joystick")
        .RequiredField<&InputProvider::playerInputData>("playerInputData");
}

void InputProvider::Tick() {
    if (!_missing.Require<&InputProvider::playerInputData>(*this, "Tick") ||
        !_missing.Require<&InputProvider::joystick>(*this, "Tick"))
        return;
    const engine::Pointer& pointer = world().pointer();
    if (pointer.WentUp()) {
        // Listeners run before the three writes below, so during this call the shared data still
        // holds the axes and Holding flag from the previous write.
        playerInputData->OnReleased.Invoke();
        if (!playerInputData || !joystick) return;  // a listener may have destroyed either
    }
    playerInputData->Horizontal = joystick->Horizontal();
    playerInputData->Vertical = joystick->Vertical();
    playerInputData->Holding = pointer.Held();
}
