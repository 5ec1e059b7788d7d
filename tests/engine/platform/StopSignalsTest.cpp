#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>

#include "engine/platform/StopSignals.h"
#include "engine/platform/Window.h"

namespace {

using engine::StopSignals;

// Each test runs in a process of its own (ctest), so the handlers set here go with it.
TEST(StopSignalsTest, AStopIsNotedEvenWithSdlStartedAfterAndASecondOneEndsTheProcess) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(StopSignals::Received(), 0);
    StopSignals::Install();
    engine::Window::DisplayAvailable(nullptr);  // starts SDL's video, which takes free signals
    std::raise(SIGTERM);
    EXPECT_EQ(StopSignals::Received(), SIGTERM);
    EXPECT_STREQ(StopSignals::Name(SIGTERM), "SIGTERM");
    EXPECT_EXIT(std::raise(SIGTERM), ::testing::KilledBySignal(SIGTERM), "");
}

TEST(StopSignalsTest, ASignalIgnoredOnEntryStaysIgnored) {
    std::signal(SIGINT, SIG_IGN);
    StopSignals::Install();
    int before = StopSignals::Received();
    std::raise(SIGINT);
    EXPECT_EQ(StopSignals::Received(), before);
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_IGN);
}

}  // namespace
