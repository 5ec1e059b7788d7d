// The current input, shared between components that need not know each other: a data asset
// (assets/data/PlayerInputData.json) that InputProvider writes every frame and PlayerController
// reads. Being an asset it outlives scenes and holds whatever the relay last wrote.
#pragma once

#include "engine/core/EventHook.h"
#include "engine/data/DataAsset.h"

class PlayerInputData : public engine::DataAsset {
public:
    /// The joystick's horizontal axis this frame, -1..1.
    float Horizontal = 0.0f;
    /// The joystick's vertical axis this frame, -1..1.
    float Vertical = 0.0f;
    /// Pointer button 0 is held this frame.
    bool Holding = false;
    /// Raised in the frame in which pointer button 0 is released.
    engine::EventHook<> OnReleased;

    static void Describe(engine::TypeBuilder<PlayerInputData>& t);
};
