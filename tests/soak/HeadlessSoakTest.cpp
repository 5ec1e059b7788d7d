// The showcase run headless for a long time, as `chargeline --headless` runs it (offscreen
// window, renderer, the frames in flight bounded): its resident memory must stay flat once it
// has warmed up. Measured in this process, from /proc/self/status.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/Showcase.h"
#include "engine/data/AssetLibrary.h"
#include "engine/platform/Window.h"
#include "engine/render/FramesInFlight.h"
#include "engine/render/Renderer.h"
#include "support/WorldFixture.h"

namespace {

using namespace engine;

/// VmRSS of this process in KiB, or -1 when the kernel does not say.
long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = -1;
            status >> kib;
            return kib;
        }
        status.ignore(1 << 12, '\n');
    }
    return -1;
}

class HeadlessSoak : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        RegisterShowcaseTypes();
        WorldFixture::SetUp();
    }
};

TEST_F(HeadlessSoak, ShowcaseMemoryStaysFlatOverTwentyThousandFrames) {
    constexpr long WARM = 1'000, FRAMES = 20'000;
    constexpr double DT = 1.0 / 60.0;
    WindowSettings settings;
    settings.offscreen = true;
    Window window(settings);
    world().pointer().SetScreenSize(window.DrawableWidth(), window.DrawableHeight());
    auto renderer = std::make_unique<Renderer>(world());
    world().scenes().SetBuildList(world().Service<AssetLibrary>().LoadBuildList());
    int showcase = world().scenes().BuildIndexOf("Showcase");
    ASSERT_GE(showcase, 0);
    ASSERT_TRUE(world().scenes().LoadSceneNow(showcase).IsLoaded());

    long warm = -1;
    {
        FramesInFlight inFlight;
        for (long frame = 1; frame <= FRAMES; ++frame) {
            world().Frame(DT);
            inFlight.EndFrame();
            if (frame == WARM) warm = ResidentKiB();
        }
    }
    const long end = ResidentKiB();
    ASSERT_GT(warm, 0) << "no VmRSS in /proc/self/status";
    RecordProperty("rss_kib_at_1000", std::to_string(warm));
    RecordProperty("rss_kib_at_end", std::to_string(end));
    std::printf("VmRSS: %ld KiB at frame %ld, %ld KiB at frame %ld (%.3fx)\n", warm, WARM, end,
                FRAMES, double(end) / double(warm));
    EXPECT_LE(double(end), 1.2 * double(warm));
    renderer.reset();
}

}  // namespace
