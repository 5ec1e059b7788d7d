/*
 * Feeds a Pointer sequences of raw down, move and up events and checks what it reports after each
 * Sample(). A test case is a list of frames; ReportsEachFrame pushes a frame's events, samples
 * once and compares the whole PointerState with the expected one. The Pointer is kept across the
 * frames of a case, so their order matters: an expectation depends on what came before it. A
 * separate test covers the limits of the screen size.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "PointerState.h"
#include "engine/input/Pointer.h"

namespace engine {
namespace {

using namespace inputtest;

PointerEvent DownAt(float x, float y) {
    return {PointerAction::Down, {x, y}};
}
PointerEvent MoveTo(float x, float y) {
    return {PointerAction::Move, {x, y}};
}
PointerEvent UpAt(float x, float y) {
    return {PointerAction::Up, {x, y}};
}

struct Frame {
    std::vector<PointerEvent> events;  // pushed before this frame's Sample()
    PointerState expected;
};

struct SequenceCase {
    std::string name;
    std::vector<Frame> frames;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SequenceCase. Failure output then names the case instead of dumping its bytes.
void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.name;
}

class PointerSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(PointerSequenceTest, ReportsEachFrame) {
    // One Pointer serves the whole sequence: held state and position have to carry over from frame
    // to frame, as in PressMoveRelease, where a frame without events still expects Held(10, 20).
    Pointer pointer;
    const std::vector<Frame>& frames = GetParam().frames;
    for (size_t i = 0; i < frames.size(); ++i) {
        for (const PointerEvent& event : frames[i].events)
            pointer.Push(event);
        pointer.Sample();
        // Frames are numbered from 1 in the message, so "frame 2" is the second entry of the case.
        // EXPECT rather than ASSERT lets the later frames still be checked.
        EXPECT_EQ(PointerState::Of(pointer), frames[i].expected) << "frame " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pointer, PointerSequenceTest,
    ::testing::Values(
        // Edges last one frame, held and position persist; the last frame also catches events
        // of earlier frames being applied again.
        SequenceCase{"PressMoveRelease",
                     {{{DownAt(10, 20)}, Pressed(10, 20)},
                      {{}, Held(10, 20)},
                      {{MoveTo(30, 40)}, Held(30, 40)},
                      {{UpAt(50, 60)}, Released(50, 60)},
                      {{}, Free(50, 60)},
                      {{}, Free(50, 60)}}},
        SequenceCase{"HoverMovesWithoutPressing",
                     {{{MoveTo(5, 6), MoveTo(7, 8)}, Free(7, 8)}, {{}, Free(7, 8)}}},
        SequenceCase{"TapWithinOneFrame",
                     {{{DownAt(1, 2), UpAt(3, 4)}, Tapped(3, 4)}, {{}, Free(3, 4)}}},
        SequenceCase{"ReleaseAndPressAgainWithinOneFrame",
                     {{{DownAt(1, 1)}, Pressed(1, 1)},
                      {{UpAt(2, 2), DownAt(3, 3)}, Repressed(3, 3)},
                      {{}, Held(3, 3)}}},
        SequenceCase{"LastEventOfTheFrameSetsPosition",
                     {{{DownAt(1, 1), MoveTo(2, 2), UpAt(3, 3), MoveTo(4, 4)}, Tapped(4, 4)}}},
        SequenceCase{"PressAgainOnTheFrameAfterRelease",
                     {{{DownAt(1, 1)}, Pressed(1, 1)},
                      {{UpAt(2, 2)}, Released(2, 2)},
                      {{DownAt(3, 3)}, Pressed(3, 3)}}},
        // A duplicate press is not a nested one: the first release frees the pointer.
        SequenceCase{"DuplicateDownInALaterFrameIgnored",
                     {{{DownAt(1, 1)}, Pressed(1, 1)},
                      {{DownAt(2, 2)}, Held(2, 2)},
                      {{UpAt(3, 3)}, Released(3, 3)}}},
        SequenceCase{"DuplicateDownInTheSameFrameIgnored",
                     {{{DownAt(1, 1), DownAt(2, 2), UpAt(3, 3)}, Tapped(3, 3)}, {{}, Free(3, 3)}}},
        SequenceCase{"UpWhileFreeIgnored",
                     {{{UpAt(1, 1)}, Free(1, 1)},
                      {{DownAt(2, 2)}, Pressed(2, 2)},
                      {{UpAt(3, 3), UpAt(4, 4)}, Released(4, 4)},
                      {{UpAt(5, 5)}, Free(5, 5)}}},
        SequenceCase{"DownAfterAnIgnoredUpInTheSameFrameStillPresses",
                     {{{UpAt(1, 1), DownAt(2, 2)}, Pressed(2, 2)}}}),
    [](const ::testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

TEST(PointerScreenSize, KeepsEachSideAtLeastOnePixel) {
    struct Case {
        int width, height;
        int expectedWidth, expectedHeight;
    };
    // Zero and negative sides become 1 while the other side stays as given: -5 x 720 is expected
    // to read back as 1 x 720.
    for (Case c : {Case{1280, 720, 1280, 720}, Case{0, 0, 1, 1}, Case{-5, 720, 1, 720},
                   Case{540, -1, 540, 1}, Case{1, 1, 1, 1}}) {
        Pointer pointer;
        pointer.SetScreenSize(c.width, c.height);
        EXPECT_EQ(pointer.ScreenWidth(), c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_EQ(pointer.ScreenHeight(), c.expectedHeight) << c.width << "x" << c.height;
    }
}

}  // namespace
}  // namespace engine
