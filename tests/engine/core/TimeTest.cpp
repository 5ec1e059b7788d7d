/*
 * Drives the world's clock with chosen frame lengths and checks what game code sees of it. Each
 * test sets the fixture's delta, advances whole frames with Step, then reads either a tick counter
 * on a component or the world's Time. Game time runs at the time scale and decides how many fixed
 * steps a frame gets, while real time ignores the scale.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/WorldFixture.h"

using namespace engine;

namespace {

class FixedCounter : public Behaviour {
public:
    int fixedTicks = 0;
    void FixedTick() override { ++fixedTicks; }
};

class Clock : public testing_support::WorldFixture {};

TEST_F(Clock, FixedStepsPerFrameFollowGameTime) {
    struct Case {
        double frameDelta;
        float timeScale;
        int frames;
        int expectedSteps;
    };
    const Case cases[] = {
        {0.02, 1.0f, 50, 50},      // one step a frame
        {1.0 / 60, 1.0f, 60, 50},  // 50 steps per second of game time
        {0.02, 0.5f, 50, 25},      // half speed, half the steps
        {0.02, 2.0f, 50, 100},     // double speed, two a frame
        {0.02, 0.0f, 50, 0},       // frozen: none
        {0.3, 1.0f, 2, 16},        // 15 due per frame, capped at 8
    };
    for (const Case& c : cases) {
        // A new world for each case keeps leftover time and earlier counters from leaking into the
        // next count.
        RestartWorld();
        delta = c.frameDelta;
        world().time().SetTimeScale(c.timeScale);
        auto& counter = *Create("C").AddComponent<FixedCounter>();
        Step(c.frames);
        EXPECT_EQ(counter.fixedTicks, c.expectedSteps)
            << "delta " << c.frameDelta << " scale " << c.timeScale;
    }
}

TEST_F(Clock, CapDropsTheBacklog) {
    delta = 0.3;
    auto& counter = *Create("C").AddComponent<FixedCounter>();
    Step(1);  // first-frame handler only, then 8 steps and the rest dropped
    // Counts just the next frame. That frame is worth one step, so if the 7 steps beyond the cap
    // (15 due, 8 run) had been kept, more than one tick would show.
    counter.fixedTicks = 0;
    delta = 0.02;
    Step(1);
    EXPECT_EQ(counter.fixedTicks, 1);
}

TEST_F(Clock, DeltasAndClocks) {
    world().time().SetTimeScale(0.5f);
    delta = 0.1;
    Step(3);
    Time& time = world().time();
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.1f);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 0.05f);
    // Three frames of 0.1 s at half speed make 0.15 s of game time against 0.3 s of real time.
    EXPECT_NEAR(time.GameTime(), 0.15, 1e-9);
    EXPECT_NEAR(time.RealTime(), 0.3, 1e-9);
    EXPECT_EQ(time.FrameCount(), 3);
    delta = 5.0;  // a long stall is capped at maximumDeltaTime
    Step();
    EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 1.0f / 3.0f);
}

TEST_F(Clock, FixedTickSeesTheFixedStep) {
    struct Probe : Behaviour {
        float seen = 0;
        // Reads the ordinary DeltaTime on purpose: inside a fixed tick it reports the fixed step
        // and not the frame's length.
        void FixedTick() override { seen = world().time().DeltaTime(); }
    };
    world().time().SetFixedDeltaTime(0.01f);
    auto& probe = *Create("P").AddComponent<Probe>();
    Step(2);
    EXPECT_FLOAT_EQ(probe.seen, 0.01f);
}

TEST_F(Clock, TimeScaleAndFixedStepAreKeptInBounds) {
    Time& time = world().time();
    struct Case {
        float set;
        float kept;
    };
    for (Case c : {Case{-1.0f, 0.0f}, Case{250.0f, 100.0f}, Case{0.25f, 0.25f}}) {
        time.SetTimeScale(c.set);
        EXPECT_FLOAT_EQ(time.TimeScale(), c.kept);
    }
    // NaN is ignored with a warning, so the 0.25 from the last case stays. The count of one also
    // shows that the two clamped values above gave no warning.
    time.SetTimeScale(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(time.TimeScale(), 0.25f);
    EXPECT_EQ(log().Count(LogLevel::Warning), 1u);
    time.SetFixedDeltaTime(0.0f);
    EXPECT_FLOAT_EQ(time.FixedDeltaTime(), 0.0001f);
}

}  // namespace
