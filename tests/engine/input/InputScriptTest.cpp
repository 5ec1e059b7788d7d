/*
 * Checks a scripted pointer: events due at a frame number or a time are fed to a Pointer frame by
 * frame, and the state it samples is recorded. Most tests build a script, play it through one
 * shared helper and compare the whole trace, one state per frame, with the expected list. Others
 * feed frames by hand to skip some or to add events midway. The later tests cover drags spread
 * over frames, repeated runs giving equal traces, and the text form with the exact message for
 * each malformed line.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PointerState.h"
#include "engine/input/InputScript.h"

namespace engine {
namespace {

using namespace inputtest;
using Trace = std::vector<PointerState>;

constexpr PointerAction DOWN = PointerAction::Down;
constexpr PointerAction MOVE = PointerAction::Move;
constexpr PointerAction UP = PointerAction::Up;

// Drives the script like the headless runner: frame 1 starts at real time 0 and each frame
// adds `delta` by summing, so times land as inexactly as they do in a real run.
Trace Play(InputScript& script, long frames, double delta = 1.0 / 60.0) {
    // Feeding uses the script up, so one that is to be played again must be copied beforehand. The
    // trace counts from 0: entry 2 is frame 3.
    Pointer pointer;
    Trace trace;
    double realTime = 0.0;
    for (long frame = 1; frame <= frames; ++frame) {
        // Feed comes before Sample, so what is due in a frame shows in that same frame's state.
        script.Feed(pointer, frame, realTime);
        pointer.Sample();
        trace.push_back(PointerState::Of(pointer));
        realTime += delta;
    }
    return trace;
}

TEST(InputScriptFeed, ByFramePushesInFrameOrderKeepingTiesInScriptOrder) {
    InputScript script;
    // Written out of order on purpose. The two moves share frame 2 and must stay in the order
    // written: the state then ends at (3, 3), whereas swapped it would end at (2, 2).
    script.AtFrame(3, UP, {5, 5})
        .AtFrame(1, DOWN, {1, 1})
        .AtFrame(2, MOVE, {2, 2})
        .AtFrame(2, MOVE, {3, 3});
    EXPECT_EQ(Play(script, 4), (Trace{Pressed(1, 1), Held(3, 3), Released(5, 5), Free(5, 5)}));
    EXPECT_TRUE(script.Finished());
}

TEST(InputScriptFeed, FinishedOnlyOnceTheLastEventIsPushed) {
    InputScript script;
    script.AtFrame(1, DOWN, {0, 0}).AtFrame(2, UP, {0, 0});
    // The pointer is not sampled in this test: whether the script is finished depends on what has
    // been fed, not on what the pointer made of it.
    Pointer pointer;
    EXPECT_FALSE(script.Finished());
    script.Feed(pointer, 1, 0.0);
    EXPECT_FALSE(script.Finished());
    script.Feed(pointer, 2, 0.0);
    EXPECT_TRUE(script.Finished());
}

TEST(InputScriptFeed, ByTimeJoinsTheFirstFrameWhoseSummedTimeReachesIt) {
    // With 0.1 s frames the sums for frames 9 and 11 fall just short of 0.8 and 1.0.
    InputScript script;
    script.AtTime(1.0, UP, {9, 9})
        .AtTime(0.25, MOVE, {2, 2})
        .AtTime(0.0, DOWN, {1, 1})
        .AtTime(0.8, MOVE, {4, 4})
        .AtTime(0.25, MOVE, {3, 3});
    // Frame 4, at about 0.3 s, is the first to reach 0.25, so both moves land there. Frame 9 must
    // still take the 0.8 event and frame 11 the 1.0 event although their sums are a hair short, so
    // the comparison needs a small allowance.
    EXPECT_EQ(Play(script, 12, 0.1),
              (Trace{Pressed(1, 1), Held(1, 1), Held(1, 1), Held(3, 3), Held(3, 3), Held(3, 3),
                     Held(3, 3), Held(3, 3), Held(4, 4), Held(4, 4), Released(9, 9), Free(9, 9)}));
}

TEST(InputScriptFeed, SkippedFramesPushEverythingDueAtOnceInOrder) {
    InputScript script;
    // The drag covers frames 2 to 5, so the first feed at frame 6 finds all of it due and the
    // pointer sees a whole tap ending at (30, 30). The press for frame 8 waits and comes with
    // frame 9.
    script.Drag(2, 4, {0, 0}, {30, 30}).AtFrame(8, DOWN, {7, 7});
    Pointer pointer;
    script.Feed(pointer, 6, 0.0);
    pointer.Sample();
    EXPECT_EQ(PointerState::Of(pointer), Tapped(30, 30));
    script.Feed(pointer, 9, 0.0);
    pointer.Sample();
    EXPECT_EQ(PointerState::Of(pointer), Pressed(7, 7));
}

TEST(InputScriptFeed, MixedKindsNeverPushAheadOfEarlierWrittenEvents) {
    // The up is due from the first frame but is written after a press at frame 3; pushing it
    // early would drop the release and leave the pointer held.
    InputScript script;
    script.AtFrame(3, DOWN, {1, 1}).AtTime(0.0, UP, {2, 2});
    EXPECT_EQ(Play(script, 4, 0.1), (Trace{Free(0, 0), Free(0, 0), Tapped(2, 2), Free(2, 2)}));
}

TEST(InputScriptFeed, MixedKindsSortEachRunOfOneKindOnItsOwn) {
    // The constructor must sort like the builder calls. The timed pair becomes 0.1, 0.2 and the
    // frame pair 1, 2, but the frame pair stays behind the timed one: though due by frame 2, it
    // waits for the 0.2 s event at frame 3.
    InputScript script({
        {ScriptedPointerEvent::When::Time, 0, 0.2, {MOVE, {2, 2}}},
        {ScriptedPointerEvent::When::Time, 0, 0.1, {DOWN, {1, 1}}},
        {ScriptedPointerEvent::When::Frame, 2, 0.0, {UP, {3, 3}}},
        {ScriptedPointerEvent::When::Frame, 1, 0.0, {MOVE, {9, 9}}},
    });
    // Frame 3 (0.2 s) pushes the second timed event, then both frame events, sorted.
    EXPECT_EQ(Play(script, 4, 0.1), (Trace{Free(0, 0), Pressed(1, 1), Released(3, 3), Free(3, 3)}));
}

TEST(InputScriptFeed, EventAddedAfterFeedingStartedIsStillPushed) {
    InputScript script;
    script.AtFrame(1, DOWN, {1, 1}).AtFrame(3, MOVE, {3, 3}).AtFrame(9, UP, {9, 9});
    Pointer pointer;
    // Pushes the events for frames 1 and 3 and leaves the one for frame 9 waiting, so the script
    // is partly used when the next event is added.
    for (long frame = 1; frame <= 4; ++frame)
        script.Feed(pointer, frame, 0.0);
    pointer.Sample();
    // Already due and earlier than fed events: it must join the next frame, not slip in
    // among the events already pushed.
    script.AtFrame(2, MOVE, {2, 2});
    // Sorting the late event in front of the one for frame 3 would shift that event past the place
    // reached, so (3, 3) would be pushed a second time and (2, 2) skipped. Held(2, 2) rules this
    // out.
    script.Feed(pointer, 5, 0.0);
    pointer.Sample();
    EXPECT_EQ(PointerState::Of(pointer), Held(2, 2));
    EXPECT_FALSE(script.Finished());
}

struct DragCase {
    // Also used as the test's name in the suite below, so it must be unique and made of letters
    // and digits, without spaces.
    std::string name;
    // The number of frames counts both the press and the release: 5 frames from frame 3 run from 3
    // to 7.
    long startFrame, frames;
    Vector2 from, to;
    Trace expected;  // from frame 1
};

// GoogleTest finds this overload by the argument's type and prints the name in place of the raw
// bytes of the struct.
void PrintTo(const DragCase& c, std::ostream* out) {
    *out << c.name;
}

class InputScriptDragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(InputScriptDragTest, PressesMovesLinearlyAndReleasesOnTheLastFrame) {
    const DragCase& c = GetParam();
    InputScript script;
    script.Drag(c.startFrame, c.frames, c.from, c.to);
    // The length of the expected trace decides how many frames are played, so it must reach at
    // least to the release for the script to be finished.
    EXPECT_EQ(Play(script, long(c.expected.size())), c.expected);
    EXPECT_TRUE(script.Finished());
}

// A drag over n frames has n - 1 steps. "QuarterSteps" has 5 frames, so the pointer goes a quarter
// of the way in each: (25, -10), (50, -20), (75, -30), then the release at (100, -40). A single
// frame leaves no step to divide the way into, and both press and release fall in it, ending at
// the target.
INSTANTIATE_TEST_SUITE_P(
    InputScript, InputScriptDragTest,
    ::testing::Values(
        DragCase{"OneFrameIsATap",
                 2,
                 1,
                 {10, 10},
                 {20, 30},
                 Trace{Free(0, 0), Tapped(20, 30), Free(20, 30)}},
        DragCase{"TwoFramesMoveStraightToTheEnd",
                 1,
                 2,
                 {10, 10},
                 {20, 30},
                 Trace{Pressed(10, 10), Released(20, 30), Free(20, 30)}},
        DragCase{"QuarterSteps",
                 3,
                 5,
                 {0, 0},
                 {100, -40},
                 Trace{Free(0, 0), Free(0, 0), Pressed(0, 0), Held(25, -10), Held(50, -20),
                       Held(75, -30), Released(100, -40), Free(100, -40)}},
        DragCase{"ThirdSteps",
                 1,
                 4,
                 {10, 10},
                 {40, 70},
                 Trace{Pressed(10, 10), Held(20, 30), Held(30, 50), Released(40, 70)}},
        DragCase{"StandingStill",
                 1,
                 3,
                 {5, 5},
                 {5, 5},
                 Trace{Pressed(5, 5), Held(5, 5), Released(5, 5)}}),
    [](const ::testing::TestParamInfo<DragCase>& info) { return info.param.name; });

TEST(InputScriptDrag, BackToBackDragsReleaseBeforePressingInTheSharedFrame) {
    InputScript script;
    // The first drag releases in frame 3 and the second presses in that same frame. Keeping the
    // written order gives a release and then a new press; the other way round, the release would
    // end the new press.
    script.Drag(1, 3, {0, 0}, {10, 0}).Drag(3, 2, {50, 50}, {60, 60});
    EXPECT_EQ(Play(script, 4),
              (Trace{Pressed(0, 0), Held(5, 0), Repressed(50, 50), Released(60, 60)}));
}

TEST(InputScriptDrag, EndsExactlyOnTheTarget) {
    // Interpolating these to t = 1 lands a few ulps off; a drag must still end on the target
    // exactly, not merely within the tolerance the other drag tests allow.
    const Vector2 to{-0.9f, 3.3f};
    InputScript script;
    script.Drag(1, 3, {1000.3f, 7.7f}, to);
    Pointer pointer;
    for (long frame = 1; frame <= 3; ++frame) {
        // The time stays at 0 throughout: a drag is placed by frame numbers alone.
        script.Feed(pointer, frame, 0.0);
        pointer.Sample();
    }
    EXPECT_EQ(pointer.Position().x, to.x);
    EXPECT_EQ(pointer.Position().y, to.y);
}

// Besides throwing, the refused call must leave nothing behind: the script still counts as
// finished, as one with no events does.
TEST(InputScriptDrag, RejectsFewerThanOneFrame) {
    for (long frames : {0L, -1L}) {
        InputScript script;
        EXPECT_THROW(script.Drag(1, frames, {0, 0}, {1, 1}), std::invalid_argument) << frames;
        EXPECT_TRUE(script.Finished()) << frames;
    }
}

// Plays one text three ways: parsed, copied from the parsed script, and parsed again. The traces
// must be equal, even where events by frame and by time alternate.
TEST(InputScriptDeterminism, SameScriptGivesTheSameRunEveryTime) {
    const char* text =
        "frame 3 down 10 10\n"
        "frame 3 move 12 14\n"
        "frame 9 up 40 44\n"
        "time 0.25 down 100 100\n"
        "time 0.25 move 101 102\n"
        "time 0.4 up 120 130\n"
        "frame 40 down 1 1\n"
        "frame 41 up 2 2\n";
    InputScript first = InputScript::Parse(text, "replay.input");
    // Copied before the first is played, since playing moves a script on and a later copy would
    // start at its end.
    InputScript copy = first;
    InputScript second = InputScript::Parse(text, "replay.input");
    Trace reference = Play(first, 60);
    EXPECT_EQ(Play(copy, 60), reference);
    EXPECT_EQ(Play(second, 60), reference);
    // Anchors the shared trace to known states, so three equally wrong runs cannot pass. Frame 3
    // has a press at (10, 10) and a move to (12, 14), which gives one pressed state at the later
    // place.
    EXPECT_EQ(reference[2], Pressed(12, 14));
    EXPECT_EQ(reference[59], Free(2, 2));
}

TEST(InputScriptParse, PlaysLikeTheSameScriptBuiltInCode) {
    // The text mixes both kinds of line ending, blank lines, indented comments, tabs, runs of
    // spaces and an exponent, and its last line has no line break. None of this may change what is
    // played.
    InputScript parsed = InputScript::Parse(
        "# warm-up tap\r\n"
        "\r\n"
        "frame 2 down 100 200\r\n"
        "   # indented comment\n"
        "\tframe  2\tup   100.5   -20 \n"
        "time 0.05 move 1e2 3.25\n"
        "time 0.1 down 0 0\n"
        "frame 0 up 7 8",
        "tap.input");
    InputScript built;
    built.AtFrame(2, DOWN, {100, 200})
        .AtFrame(2, UP, {100.5f, -20})
        .AtTime(0.05, MOVE, {100, 3.25f})
        .AtTime(0.1, DOWN, {0, 0})
        .AtFrame(0, UP, {7, 8});
    // Frame 7 is the first to reach 0.1 s; the frame-0 release waits behind that press.
    Trace expected = Play(built, 10);
    // These three checks pin down the script built in code before the parsed one is compared with
    // it. With frames of 1/60 s, entry 3 is frame 4, at 0.05 s, and entry 6 is frame 7, at 0.1 s.
    EXPECT_EQ(expected[1], Tapped(100.5f, -20));
    EXPECT_EQ(expected[3], Free(100, 3.25f));
    EXPECT_EQ(expected[6], Tapped(7, 8));
    EXPECT_EQ(Play(parsed, 10), expected);
}

// Text that holds only blank lines and comments is valid and gives no events, so the script is
// finished before anything is fed.
TEST(InputScriptParse, EmptyTextGivesAFinishedScript) {
    for (const char* text : {"", "\n\n", "# nothing\n   \n"}) {
        EXPECT_TRUE(InputScript::Parse(text, "empty.input").Finished()) << text;
    }
}

struct MalformedCase {
    std::string name;
    // One line without its line break; the test puts it between good lines as the fourth of the
    // text.
    std::string line;
    std::string expected;  // the message after "<source>:<line>: "
};

void PrintTo(const MalformedCase& c, std::ostream* out) {
    *out << c.name;
}

class InputScriptMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(InputScriptMalformedTest, ThrowsNamingSourceLineAndWhatWasExpected) {
    // Line 4, after a comment, a blank line and a good line, which must all be counted.
    std::string text = "# header\n\nframe 1 down 0 0\n" + GetParam().line + "\nframe 9 up 0 0\n";
    // The whole message is compared, source name and line number included. FAIL() returns from the
    // test instead of throwing, so the catch below does not swallow it, and an exception of
    // another type fails the test as well.
    try {
        InputScript::Parse(text, "levels/intro.input");
        FAIL() << "no error for: " << GetParam().line;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "levels/intro.input:4: " + GetParam().expected);
    }
}

// Each row is wrong in one place, and the message must name what was expected there and the word
// found, or the end of the line. Words are split at whitespace only, so "1,2" is one bad x
// coordinate. A carriage return is not part of the last word, and a comment needs a line to
// itself.
INSTANTIATE_TEST_SUITE_P(
    InputScript, InputScriptMalformedTest,
    ::testing::Values(
        MalformedCase{"UnknownKeyword", "press 1 down 1 2",
                      "expected 'frame' or 'time', got 'press'"},
        MalformedCase{"KeywordIsCaseSensitive", "Frame 1 down 1 2",
                      "expected 'frame' or 'time', got 'Frame'"},
        MalformedCase{"FrameMissing", "frame", "expected a frame number, got end of line"},
        MalformedCase{"FrameNotANumber", "frame x down 1 2", "expected a frame number, got 'x'"},
        MalformedCase{"FrameFractional", "frame 1.5 down 1 2",
                      "expected a frame number, got '1.5'"},
        MalformedCase{"FrameWithJunkAttached", "frame 12down 1 2",
                      "expected a frame number, got '12down'"},
        MalformedCase{"FrameTooLarge", "frame 99999999999999999999999 down 1 2",
                      "expected a frame number, got '99999999999999999999999'"},
        MalformedCase{"FrameNegative", "frame -3 down 1 2",
                      "expected a non-negative frame number, got '-3'"},
        MalformedCase{"TimeMissing", "time", "expected a time in seconds, got end of line"},
        MalformedCase{"TimeNotANumber", "time soon down 1 2",
                      "expected a time in seconds, got 'soon'"},
        MalformedCase{"TimeNotFinite", "time inf down 1 2",
                      "expected a time in seconds, got 'inf'"},
        MalformedCase{"TimeNegative", "time -0.5 down 1 2",
                      "expected a non-negative time, got '-0.5'"},
        MalformedCase{"ActionMissing", "frame 1",
                      "expected 'down', 'move' or 'up', got end of line"},
        MalformedCase{"ActionUnknown", "time 0.5 press 1 2",
                      "expected 'down', 'move' or 'up', got 'press'"},
        MalformedCase{"CoordinatesMissing", "frame 1 down",
                      "expected an x coordinate, got end of line"},
        MalformedCase{"YMissing", "frame 1 move 10", "expected a y coordinate, got end of line"},
        MalformedCase{"XNotANumber", "frame 1 down abc 2", "expected an x coordinate, got 'abc'"},
        MalformedCase{"CommaSeparatedCoordinates", "frame 1 down 1,2",
                      "expected an x coordinate, got '1,2'"},
        MalformedCase{"YNotFinite", "frame 1 up 1 nan", "expected a y coordinate, got 'nan'"},
        MalformedCase{"XOutOfRange", "frame 1 up 1e999 2", "expected an x coordinate, got '1e999'"},
        MalformedCase{"TrailingJunk", "frame 1 down 1 2 3", "expected end of line, got '3'"},
        MalformedCase{"TrailingJunkBeforeCarriageReturn", "frame 1 down 1 2 z\r",
                      "expected end of line, got 'z'"},
        MalformedCase{"TrailingComment", "frame 1 down 1 2 # note",
                      "expected end of line, got '#'"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

}  // namespace
}  // namespace engine
