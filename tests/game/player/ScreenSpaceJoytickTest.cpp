/*
 * Feeds pointer events into a test world and checks the two axis values a screen-space joystick
 * derives from them. A press seen by the joystick sets a reference point; each later frame turns
 * the movement since the previous frame into screen widths, doubles it, clamps it to -1..1 and
 * zeroes small values. Since movement is measured per frame, a finger held still reads 0. Further
 * tests cover presses and releases that share a frame or come too early, smoothing, logging and
 * touch input.
 */
#include <gtest/gtest.h>

#include "engine/platform/PointerMapper.h"
#include "game/player/ScreenSpaceJoytick.h"
#include "support/WorldFixture.h"

using engine::LogLevel;
using engine::Vector2;

namespace {

class JoystickTest : public testing_support::WorldFixture {
protected:
    static constexpr float W = 540, H = 960;  // the pointer's default screen

    // Call again after every RestartWorld, which leaves the stored pointer referring to the old
    // world.
    ScreenSpaceJoytick& MakeJoystick() {
        joystick = Create("Joystick").AddComponent<ScreenSpaceJoytick>().Get();
        return *joystick;
    }
    ScreenSpaceJoytick* joystick = nullptr;
};

TEST_F(JoystickTest, AnAxisIsTwiceThisFramesMovementInScreenWidthsClampedAndDeadZoned) {
    struct Case {
        const char* name;
        Vector2 move;  // pixels, in the frame after the press
        float horizontal, vertical;
    };
    // Doubling puts full deflection at half a width: 0.75 gives 1.5, clamped to 1. In the last row
    // 0.009 gives 0.018, under the dead zone of 0.02, while the vertical -0.01 lands right at its
    // edge, so this row is sensitive to how the limit is compared.
    const Case cases[] = {
        {"a tenth of the width across", {0.1f * W, 0}, 0.2f, 0},
        {"a tenth of the width up", {0, 0.1f * W}, 0, 0.2f},  // same unit: screen widths
        {"left and down", {-0.1f * W, -0.05f * W}, -0.2f, -0.1f},
        {"half the width or more", {0.75f * W, -0.5f * W}, 1, -1},
        {"under one percent: dead zone", {0.009f * W, -0.01f * W}, 0, 0},
    };
    for (const Case& c : cases) {
        RestartWorld();
        MakeJoystick();
        // The joystick needs one frame of its own before the press, or it would not notice it.
        Step(1);
        Vector2 start{200, 300};
        PointerDown(start);
        Step(1);  // the press frame measures no movement
        EXPECT_EQ(joystick->Horizontal(), 0.0f) << c.name;
        PointerMove(start + c.move);
        Step(1);
        EXPECT_NEAR(joystick->Horizontal(), c.horizontal, 1e-5f) << c.name;
        EXPECT_NEAR(joystick->Vertical(), c.vertical, 1e-5f) << c.name;
        Step(1);  // held still: the reference point moved with the pointer
        EXPECT_EQ(joystick->Horizontal(), 0.0f) << c.name;
        EXPECT_EQ(joystick->Vertical(), 0.0f) << c.name;
    }
}

// Both axes divide by the width. On 960 x 540 the move is 192 pixels each way and gives 0.4;
// dividing the vertical part by the height would give about 0.71.
TEST_F(JoystickTest, OneScreenWidthGivesTheSameMagnitudeOnAnyAspectRatio) {
    for (Vector2 screen : {Vector2{540, 960}, Vector2{960, 540}, Vector2{800, 800}}) {
        RestartWorld();
        // The size belongs to the world's pointer, so it is set again after each restart.
        world().pointer().SetScreenSize(int(screen.x), int(screen.y));
        MakeJoystick();
        Step(1);
        PointerDown({100, 100});
        Step(1);
        PointerMove({100 + 0.2f * screen.x, 100 + 0.2f * screen.x});
        Step(1);
        EXPECT_NEAR(joystick->Horizontal(), 0.4f, 1e-5f) << screen.x << "x" << screen.y;
        EXPECT_NEAR(joystick->Vertical(), 0.4f, 1e-5f) << screen.x << "x" << screen.y;
    }
}

// The 300 pixels would read as a full deflection if the move counted, but the button is already up
// when the frame looks at it.
TEST_F(JoystickTest, PressAndReleaseInOneFrameLeavesTheAxesAtZero) {
    MakeJoystick();
    Step(1);
    PointerDown({100, 100});
    PointerMove({400, 100});
    PointerUp({400, 100});
    Step(1);
    EXPECT_EQ(joystick->Horizontal(), 0.0f);
    PointerMove({100, 100});  // not dragging: moves give nothing
    Step(1);
    EXPECT_EQ(joystick->Horizontal(), 0.0f);
}

// The button is down when the joystick is created, but the press itself has passed. A drag starts
// with a press and not with a held button, so the 200 pixels are ignored.
TEST_F(JoystickTest, APressBeforeTheFirstFrameIsNeverSeen) {
    PointerDown({100, 100});
    Step(1);
    MakeJoystick();
    PointerMove({300, 100});
    Step(2);
    EXPECT_EQ(joystick->Horizontal(), 0.0f);
    PointerUp({300, 100});
    Step(1);
    PointerDown({300, 100});  // the next press is seen
    Step(1);
    PointerMove({354, 100});
    Step(1);
    EXPECT_NEAR(joystick->Horizontal(), 0.2f, 1e-5f);
}

// The move and the release reach the same frame, and the release wins: 100 pixels would otherwise
// give about 0.37.
TEST_F(JoystickTest, TheReleaseZeroesTheAxes) {
    MakeJoystick();
    Step(1);
    PointerDown({100, 100});
    Step(1);
    PointerMove({200, 100});
    PointerUp({200, 100});
    Step(1);
    EXPECT_EQ(joystick->Horizontal(), 0.0f);
}

TEST_F(JoystickTest, SmoothingApproachesTheRawValueAndDecaysWhenTheFingerStops) {
    MakeJoystick().useSmoothInput = true;  // rate 5 per second; one frame is 0.02 s: t = 0.1
    Step(1);
    PointerDown({0, 0});
    Step(1);
    PointerMove({0.25f * W, 0});  // raw 0.5
    Step(1);
    EXPECT_NEAR(joystick->Horizontal(), 0.05f, 1e-5f);
    Step(1);  // raw 0: keeps 90 % of the last value
    EXPECT_NEAR(joystick->Horizontal(), 0.045f, 1e-5f);
    Step(3);  // 0.0405, 0.03645, 0.0328
    EXPECT_NEAR(joystick->Horizontal(), 0.032805f, 1e-5f);
    // Each frame keeps 90%, so the fifth of these would reach about 0.0194 and is cut; the sixth
    // stays at 0.
    Step(6);  // below the dead zone of 0.02: cut to 0
    EXPECT_EQ(joystick->Horizontal(), 0.0f);
}

// Three frames give three lines: idle, press and drag, where a quarter of the width reads 0.5.
TEST_F(JoystickTest, DebugLogsBothAxesEveryFrameAlsoWhenIdle) {
    MakeJoystick().debug = true;
    Step(1);
    PointerDown({0, 100});
    Step(1);
    PointerMove({0.25f * W, 100});
    Step(1);
    std::vector<std::string> lines;
    for (const engine::LogLine& line : log().Lines())
        if (line.level == LogLevel::Info) lines.push_back(line.message);
    EXPECT_EQ(lines, (std::vector<std::string>{"hor : 0 , ver : 0", "hor : 0 , ver : 0",
                                               "hor : 0.5 , ver : 0"}));
}

TEST_F(JoystickTest, TheFirstTouchDrivesButtonZero) {
    // The platform turns a finger into the pointer; the joystick sees a touch as a drag.
    engine::PointerMapper mapper;
    mapper.SetSizes(int(W), int(H), int(W), int(H));
    // Finger positions are fractions of the window, and y is fixed, so only the horizontal axis
    // moves. An event the mapper does not turn into a pointer event is dropped here.
    auto feed = [&](engine::WindowInputKind kind, int64_t finger, float x) {
        engine::WindowInputEvent event;
        event.kind = kind;
        event.fingerId = finger;
        event.x = x;
        event.y = 0.5f;
        if (auto pointerEvent = mapper.Map(event)) world().pointer().Push(*pointerEvent);
    };
    MakeJoystick();
    Step(1);
    feed(engine::WindowInputKind::FingerDown, 7, 0.5f);
    Step(1);
    // Following this finger would move the pointer by 0.4 of the width and give 0.8 instead of
    // 0.2.
    feed(engine::WindowInputKind::FingerDown, 8, 0.9f);  // a second finger is ignored
    feed(engine::WindowInputKind::FingerMove, 7, 0.6f);  // a tenth of the width
    Step(1);
    EXPECT_NEAR(joystick->Horizontal(), 0.2f, 1e-5f);
    feed(engine::WindowInputKind::FingerUp, 7, 0.6f);
    Step(1);
    EXPECT_FALSE(world().pointer().Held());
    EXPECT_EQ(joystick->Horizontal(), 0.0f);
}

}  // namespace
