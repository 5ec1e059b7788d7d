#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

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

// Under a file-size limit (ulimit -f) a write past it fails, for the writer to handle as a full
// disk, instead of SIGXFSZ ending the run mid-write. In a child: the limit goes with it.
TEST(StopSignalsTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProcess) {
    EXPECT_EXIT(
        {
            StopSignals::Install();
            char name[] = "/tmp/stop-signals-test-XXXXXX";
            int fd = ::mkstemp(name);
            ::unlink(name);
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 0;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            bool failed = ::write(fd, "x", 1) < 0 && errno == EFBIG;
            std::exit(failed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
