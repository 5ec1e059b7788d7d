// The main of the test programs: every type the engine, framework and game list is registered
// before any test runs, as the game's own main does. Tests of the app's showcase scene add its
// types in their fixtures; types a test defines for itself are added by that test.
#include <gtest/gtest.h>

#include "engine/EngineTypes.h"
#include "framework/FrameworkTypes.h"
#include "game/GameTypes.h"

int main(int argc, char** argv) {
    engine::RegisterEngineTypes();
    BriskCore::RegisterFrameworkTypes();
    RegisterGameTypes();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
