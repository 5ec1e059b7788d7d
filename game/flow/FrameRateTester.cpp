/*
 * Describes the component's one number to the engine, ranged from 0 to MAX_FRAME_RATE.
 */
#include "game/flow/FrameRateTester.h"

#include "engine/core/TypeInfo.h"

void FrameRateTester::Describe(engine::TypeBuilder<FrameRateTester>& t) {
    t.Base<engine::Behaviour>()
        .Field<&FrameRateTester::frameRate, 0, MAX_FRAME_RATE>("frameRate")
        .Unit("frames per second");
}
