/*
 * Feeds raw mouse, finger and focus events to the mapper and checks which pointer events come out
 * and which inputs are swallowed. Results are in drawable pixels with y counted upwards, so the
 * sizes have to be set before mapping: both the scale and the flip depend on them. The table cases
 * each run on a fresh mapper, whose memory of the press in progress carries from step to step. The
 * last test passes mapped events on to a Pointer and samples it once.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/PointerMapper.h"

namespace engine {
namespace {

// Positions are in window units with y counted downwards. Button 1 is the left one, and fromTouch
// marks a mouse event made up from a touch.
WindowInputEvent Mouse(WindowInputKind kind, float x, float y, int button = 1,
                       bool fromTouch = false) {
    WindowInputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    e.fromTouch = fromTouch;
    return e;
}

// Positions are fractions of the window from 0 to 1, not pixels. The id tells fingers apart across
// events, and fromMouse marks a touch made up from the mouse.
WindowInputEvent Finger(WindowInputKind kind, int64_t id, float x, float y,
                        bool fromMouse = false) {
    WindowInputEvent e;
    e.kind = kind;
    e.fingerId = id;
    e.x = x;
    e.y = y;
    e.fromMouse = fromMouse;
    return e;
}

using K = WindowInputKind;
using A = PointerAction;

// An empty `expected` means the input must produce no pointer event.
struct Step {
    WindowInputEvent input;
    std::optional<PointerEvent> expected;
};

// Window sizes are in the units mouse events use and drawable sizes in pixels; they differ on
// high-density screens. Steps are not independent: each one meets the state left by those before
// it, so their order is part of the case.
struct MappingCase {
    std::string name;
    int windowWidth, windowHeight, drawableWidth, drawableHeight;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument lookup and prints the case by name, instead of falling back to
// the raw bytes of the struct.
void PrintTo(const MappingCase& c, std::ostream* out) {
    *out << c.name;
}

class PointerMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(PointerMappingTest, MapsEachEvent) {
    const MappingCase& c = GetParam();
    PointerMapper mapper;
    mapper.SetSizes(c.windowWidth, c.windowHeight, c.drawableWidth, c.drawableHeight);
    for (size_t i = 0; i < c.steps.size(); ++i) {
        std::optional<PointerEvent> got = mapper.Map(c.steps[i].input);
        const std::optional<PointerEvent>& want = c.steps[i].expected;
        // ASSERT, because the lines below dereference both optionals and must not run when only
        // one holds a value.
        ASSERT_EQ(got.has_value(), want.has_value()) << "step " << i;
        if (!want) continue;
        EXPECT_EQ(got->action, want->action) << "step " << i;
        EXPECT_FLOAT_EQ(got->position.x, want->position.x) << "step " << i;
        EXPECT_FLOAT_EQ(got->position.y, want->position.y) << "step " << i;
    }
}

// Mouse example: (100, 200) in a 540x960 window drawn at 1080x1920 doubles to (200, 400), and the
// flip gives 1920 - 400 = 1520. Finger example: (0.25, 0.25) of 1080x1920 is (270, 480), flipped
// to (270, 1440). A finger that was never accepted as the driver yields nothing on move or lift.
// Losing focus ends a held press at its last position, so (30, 60) is released there once, and a
// later lift of that finger is dropped. With all sizes zero the result is (0, 1), as for a height
// of one.
INSTANTIATE_TEST_SUITE_P(
    Pointer, PointerMappingTest,
    ::testing::Values(
        MappingCase{"MouseFlipsY",
                    540,
                    960,
                    540,
                    960,
                    {{Mouse(K::MouseDown, 10, 20), PointerEvent{A::Down, {10, 940}}},
                     {Mouse(K::MouseMove, 30, 960), PointerEvent{A::Move, {30, 0}}},
                     {Mouse(K::MouseUp, 540, 0), PointerEvent{A::Up, {540, 960}}}}},
        MappingCase{"HighDpiScalesWindowUnitsToDrawablePixels",
                    540,
                    960,
                    1080,
                    1920,
                    {{Mouse(K::MouseDown, 100, 200), PointerEvent{A::Down, {200, 1520}}},
                     {Finger(K::FingerMove, 7, 0.5f, 0.5f), std::nullopt}}},
        MappingCase{"OnlyTheLeftButtonPresses",
                    100,
                    100,
                    100,
                    100,
                    {{Mouse(K::MouseDown, 10, 10, 3), std::nullopt},
                     {Mouse(K::MouseUp, 10, 10, 3), std::nullopt},
                     {Mouse(K::MouseDown, 10, 10, 1), PointerEvent{A::Down, {10, 90}}}}},
        MappingCase{"FingerIsNormalisedAndFlipped",
                    540,
                    960,
                    1080,
                    1920,
                    {{Finger(K::FingerDown, 3, 0.25f, 0.25f), PointerEvent{A::Down, {270, 1440}}},
                     {Finger(K::FingerMove, 3, 0.5f, 1.0f), PointerEvent{A::Move, {540, 0}}},
                     {Finger(K::FingerUp, 3, 1.0f, 0.0f), PointerEvent{A::Up, {1080, 1920}}}}},
        MappingCase{"OnlyTheFirstFingerDrives",
                    100,
                    100,
                    100,
                    100,
                    {{Finger(K::FingerDown, 1, 0.1f, 0.1f), PointerEvent{A::Down, {10, 90}}},
                     {Finger(K::FingerDown, 2, 0.9f, 0.9f), std::nullopt},
                     {Finger(K::FingerMove, 2, 0.8f, 0.8f), std::nullopt},
                     {Finger(K::FingerUp, 2, 0.8f, 0.8f), std::nullopt},
                     {Finger(K::FingerMove, 1, 0.2f, 0.2f), PointerEvent{A::Move, {20, 80}}},
                     {Finger(K::FingerUp, 1, 0.2f, 0.2f), PointerEvent{A::Up, {20, 80}}},
                     // Once the first lifts, a new touch drives the pointer.
                     {Finger(K::FingerDown, 2, 0.5f, 0.5f), PointerEvent{A::Down, {50, 50}}}}},
        MappingCase{"SecondFingerStillDownWhenTheFirstLiftsStaysIgnored",
                    100,
                    100,
                    100,
                    100,
                    {{Finger(K::FingerDown, 1, 0.1f, 0.1f), PointerEvent{A::Down, {10, 90}}},
                     {Finger(K::FingerDown, 2, 0.9f, 0.9f), std::nullopt},
                     {Finger(K::FingerUp, 1, 0.1f, 0.1f), PointerEvent{A::Up, {10, 90}}},
                     {Finger(K::FingerMove, 2, 0.7f, 0.7f), std::nullopt},
                     {Finger(K::FingerUp, 2, 0.7f, 0.7f), std::nullopt}}},
        MappingCase{"SynthesisedEventsOfTheOtherDeviceAreDropped",
                    100,
                    100,
                    100,
                    100,
                    {{Finger(K::FingerDown, 1, 0.5f, 0.5f), PointerEvent{A::Down, {50, 50}}},
                     {Mouse(K::MouseDown, 50, 50, 1, /*fromTouch=*/true), std::nullopt},
                     {Mouse(K::MouseMove, 60, 50, 1, /*fromTouch=*/true), std::nullopt},
                     {Finger(K::FingerDown, 9, 0.5f, 0.5f, /*fromMouse=*/true), std::nullopt},
                     {Finger(K::FingerUp, 1, 0.5f, 0.5f), PointerEvent{A::Up, {50, 50}}}}},
        MappingCase{"LosingFocusReleasesAHeldPointerOnce",
                    100,
                    100,
                    100,
                    100,
                    {{Mouse(K::MouseDown, 30, 40), PointerEvent{A::Down, {30, 60}}},
                     {WindowInputEvent{K::FocusLost}, PointerEvent{A::Up, {30, 60}}},
                     {WindowInputEvent{K::FocusLost}, std::nullopt},
                     {Finger(K::FingerDown, 4, 0.5f, 0.5f), PointerEvent{A::Down, {50, 50}}},
                     {WindowInputEvent{K::FocusLost}, PointerEvent{A::Up, {50, 50}}},
                     {Finger(K::FingerUp, 4, 0.5f, 0.5f), std::nullopt}}},
        MappingCase{"MinimisedWindowDoesNotDivideByZero",
                    0,
                    0,
                    0,
                    0,
                    {{Mouse(K::MouseDown, 0, 0), PointerEvent{A::Down, {0, 1}}}}}),
    [](const ::testing::TestParamInfo<MappingCase>& info) { return info.param.name; });

// Press and release both arrive before the only Sample, as in a quick click within one frame. Both
// edges must be reported although the pointer ends up not held.
TEST(PointerMapperTest, FeedsThePointerThroughItsQueue) {
    PointerMapper mapper;
    mapper.SetSizes(540, 960, 1080, 1920);
    Pointer pointer;
    for (const WindowInputEvent& e : {Mouse(K::MouseDown, 100, 100), Mouse(K::MouseUp, 110, 100)})
        if (auto mapped = mapper.Map(e)) pointer.Push(*mapped);
    pointer.Sample();
    EXPECT_TRUE(pointer.WentDown());
    EXPECT_TRUE(pointer.WentUp());
    EXPECT_FALSE(pointer.Held());
    // The position is that of the last event: (110, 100) doubles to (220, 200), and 1920 - 200 =
    // 1720.
    EXPECT_EQ(pointer.Position(), Vector2(220, 1720));
}

}  // namespace
}  // namespace engine
