// The input relay: every frame copies the joystick's axes and the pointer state into the
// shared PlayerInputData, and raises its OnReleased in the frame the pointer is let go. It
// runs after the joystick and before every ordinary component (execution order), so the
// plug's controller steers with this frame's input.
#pragma once

#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

class PlayerInputData;
class ScreenSpaceJoytick;

class InputProvider : public engine::Behaviour {
public:
    /// The joystick to read.
    engine::Ref<ScreenSpaceJoytick> joystick;
    /// The asset to write.
    engine::Ref<PlayerInputData> playerInputData;

    void Tick() override;

    static void Describe(engine::TypeBuilder<InputProvider>& t);

private:
    MissingReferences _missing;
};
