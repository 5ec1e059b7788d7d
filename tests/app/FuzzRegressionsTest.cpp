// Every input a fuzz target once crashed on (tests/fuzz/regressions/TARGET/*) runs through
// that target's harness in the normal test build: a loader's gets a clean error, and one of a
// target that plays the game (which may be a good file) is played without a fault.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FuzzTargets.h"

namespace fs = std::filesystem;

namespace {

TEST(FuzzRegressions, EveryCrashInputGetsACleanErrorOrPlays) {
    fuzzing::RegisterTypes();  // the showcase's too: its scene is among the seeds
    fs::path folder = fs::path(CHARGELINE_SOURCE_DIR) / "tests/fuzz/regressions";
    int replayed = 0;
    for (const fs::directory_entry& targetFolder : fs::directory_iterator(folder)) {
        if (!targetFolder.is_directory()) continue;
        const fuzzing::Target* target =
            fuzzing::FindTarget(targetFolder.path().filename().string());
        ASSERT_NE(target, nullptr) << targetFolder.path() << " names no fuzz target";
        for (const fs::directory_entry& input : fs::directory_iterator(targetFolder.path())) {
            std::ifstream file(input.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << file.rdbuf();
            // A crash or a fault of the harness aborts the whole test program; a clean error
            // comes back as text.
            std::string errors = target->run(bytes.str());
            if (!target->plays) {
                EXPECT_FALSE(errors.empty()) << input.path() << " was accepted";
            }
            ++replayed;
        }
    }
    std::printf("replayed %d fuzz regression inputs\n", replayed);
}

}  // namespace
