// Thousands of level swaps from the test level files, through the start-up loader and the level
// system as the game plays them: memory stays flat once the first swaps have filled the
// allocator's pools. Resident memory is read from /proc/self/status. CHARGELINE_LONG_RUN set
// (the "long" ctest label) swaps thousands of times; the short run in ./test a few hundred.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/data/AssetLibrary.h"
#include "framework/managers/LevelSystem.h"
#include "support/TestAssets.h"
#include "support/WorldFixture.h"

namespace {

using BriskCore::Core::LevelSystem;
using BriskCore::Managers::Level;

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    ADD_FAILURE() << "no VmRSS in /proc/self/status";
    return 0;
}

class LevelSwapSoakTest : public testing_support::WorldFixture {};

TEST_F(LevelSwapSoakTest, ThousandsOfLevelSwapsKeepMemoryFlat) {
    const int swaps = std::getenv("CHARGELINE_LONG_RUN") ? 5000 : 150;
    const int warmUp = 50;
    auto& library = world().Service<engine::AssetLibrary>();
    library.SetRoot(testing_support::TestAssets("game/flow/assets"));
    SetBuildList(library.LoadBuildList());
    auto& system = static_cast<LevelSystem&>(library.Asset("LevelSystem"));
    int loaded = 0;
    system.onLevelLoaded.AddListener(engine::Delegate<Level*>::From([&](Level*) { ++loaded; }));
    world().scenes().LoadSceneNow(0);  // its loader loads the saved level
    ASSERT_TRUE(StepUntil([&] { return loaded == 1; }, 20));

    long before = 0;
    for (int swap = 1; swap <= warmUp + swaps; ++swap) {
        if (swap == warmUp + 1) before = ResidentKiB();
        // Mostly onward, with restarts between, as players go.
        if (swap % 4 == 0)
            system.RestartLevel();
        else
            system.LoadNextLevel(false);
        ASSERT_TRUE(StepUntil([&] { return loaded == swap + 1; }, 20)) << "swap " << swap;
        Step();
        ASSERT_EQ(world().scenes().SceneCount(), 2) << "swap " << swap;
    }
    long after = ResidentKiB();
    std::printf("level swaps: %d after %d to warm up; resident %ld KiB before, %ld KiB after\n",
                swaps, warmUp, before, after);
    EXPECT_LT(after - before, 8 * 1024) << "resident memory grew by " << after - before << " KiB";
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

}  // namespace
