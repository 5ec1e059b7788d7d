// Applies the application-wide frame-rate setting: on creation it asks the engine to aim for
// `targetFrameRate` frames per second. Applied once; later changes of the field do nothing.
// It sits in the main scene, so every reload of that scene applies the value again.
#pragma once

#include "engine/world/Component.h"

class GameSettingsHandler : public engine::Behaviour {
public:
    static constexpr int MAX_FRAME_RATE = 144;

    /// Frames per second the engine is asked to aim for, 0..144; 0 leaves the pace uncapped.
    int targetFrameRate = 60;

    void OnCreation() override;

    static void Describe(engine::TypeBuilder<GameSettingsHandler>& t);
};
