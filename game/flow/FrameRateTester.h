// Holds a frame-rate value for scenes to carry and does nothing with it: nothing reads the
// field, and the engine's pace is GameSettingsHandler's business.
#pragma once

#include "engine/world/Component.h"

class FrameRateTester : public engine::Behaviour {
public:
    static constexpr int MAX_FRAME_RATE = 144;

    /// Frames per second, 0..144; not read by anything.
    int frameRate = 60;

    static void Describe(engine::TypeBuilder<FrameRateTester>& t);
};
