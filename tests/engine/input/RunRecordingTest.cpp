// Recordings: what RunRecorder writes, InputScript reads back to the same run, bit for bit;
// and a recording that is not whole or not in order is refused, naming its file and line.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/input/InputScript.h"
#include "engine/input/RunRecorder.h"

namespace engine {
namespace {

// One event together with the 1-based frame whose Sample() applied it. Events of the same frame
// keep their order in Trace::events.
struct Sampled {
    long frame;
    PointerEvent event;
};

// Bitwise, so a position that came back a hair off fails.
bool SameBits(float a, float b) {
    // With == the values 0.0f and -0.0f would pass as equal, and the run recorded below holds a
    // -0.0f.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// What a pointer applied, frame by frame, with its screen size each frame.
struct Trace {
    std::vector<Sampled> events;
    // One entry per frame, so index 0 belongs to frame 1, whether or not the frame had events.
    std::vector<std::pair<int, int>> screens;
};

void ExpectSameTrace(const Trace& got, const Trace& want) {
    EXPECT_EQ(got.screens, want.screens);
    // The loop indexes both vectors by the same i, so a differing count has to stop here. ASSERT
    // returns from this function alone; the calling test goes on.
    ASSERT_EQ(got.events.size(), want.events.size());
    for (size_t i = 0; i < got.events.size(); ++i) {
        const Sampled& a = got.events[i];
        const Sampled& b = want.events[i];
        EXPECT_EQ(a.frame, b.frame) << i;
        EXPECT_EQ(a.event.action, b.event.action) << i;
        EXPECT_TRUE(SameBits(a.event.position.x, b.event.position.x)) << i;
        EXPECT_TRUE(SameBits(a.event.position.y, b.event.position.y)) << i;
    }
}

TEST(RunRecording, ReadsBackAsTheSameRunBitForBit) {
    // Deltas and positions with no short decimal form, names with what would break a line.
    const std::vector<double> deltas = {0.1 + 0.2, 1.0 / 3.0, 1e-300, 0.0, 0.0171, 5e-324};
    // The names include an empty one and ones with a space, a tab, '#', '%' and a line break. The
    // values include both ends of int; the lowest is spelled -2147483647 - 1 because 2147483648
    // does not fit an int.
    const std::vector<std::pair<std::string, int>> prefs = {{"LastSavedLevelNumber", 4},
                                                            {"", -1},
                                                            {"with space\tand #hash", 2147483647},
                                                            {"100%", -2147483647 - 1},
                                                            {"ünï\ncode", 0}};
    const PointerEvent pressed{PointerAction::Down, {0.1f, 1.0f / 3.0f}};
    // The sign of -0.0f and the range of float are at stake here: 16777216 is 2^24, 3.4e38f lies
    // near the float maximum and 1e-45f rounds to the smallest subnormal.
    const PointerEvent moved{PointerAction::Move, {-0.0f, 16777216.0f}};
    const PointerEvent released{PointerAction::Up, {3.4e38f, 1e-45f}};
    const PointerEvent pressedAgain{PointerAction::Down, {7, 8}};
    // The expected replay, written by hand: events in frames 2 and 4, and the screen size seen
    // after each of the six samples. The size set in frame 3 lasts through frame 5, then frame 6
    // sees 1 x 1.
    Trace recorded{{{2, pressed}, {2, moved}, {4, released}, {4, pressedAgain}},
                   {{540, 960}, {540, 960}, {1080, 1920}, {1080, 1920}, {1080, 1920}, {1, 1}}};

    Pointer pointer;
    // Set before the recorder is built, so that 540 x 960 is the size the header is expected to
    // carry; later sizes must come back through the frames.
    pointer.SetScreenSize(540, 960);
    std::string text;
    {
        RunRecorder recorder(pointer, std::numeric_limits<uint64_t>::max(), "Level 01 #1",
                             "3f2b-4a", prefs);
        long frame = 0;
        for (double delta : deltas) {
            ++frame;
            // Fed before the recorder's frame begins or after: both are what the frame samples.
            if (frame == 2) pointer.Push(pressed);
            if (frame == 3) pointer.SetScreenSize(1080, 1920);
            if (frame == 6) pointer.SetScreenSize(1, 1);
            // Has to come before the Sample() of the same frame. The pressed event and the screen
            // changes are made ahead of this call, the other events after it.
            recorder.BeforeFrame(delta);
            if (frame == 2) pointer.Push(moved);
            if (frame == 4) {
                pointer.Push(released);
                pointer.Push(pressedAgain);
            }
            pointer.Sample();
        }
        text = recorder.Text();
    }

    InputScript script = InputScript::ParseRecording(text, "run.rec");
    const RecordedRun* run = script.Recording();
    ASSERT_NE(run, nullptr) << text;
    EXPECT_EQ(run->seed, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(run->scene, "Level 01 #1");
    EXPECT_EQ(run->session, "3f2b-4a");
    EXPECT_EQ(run->screenWidth, 540);
    EXPECT_EQ(run->screenHeight, 960);
    EXPECT_EQ(run->prefs, prefs);
    // Stops the test on a wrong frame count, since the loop below indexes run->deltas by the
    // positions of deltas.
    ASSERT_EQ(run->Frames(), long(deltas.size()));
    for (size_t i = 0; i < deltas.size(); ++i) {
        EXPECT_EQ(std::memcmp(&run->deltas[i], &deltas[i], sizeof(double)), 0) << i;
        // FrameDelta counts frames from 1, so index 0 is asked for as frame 1. The fallback -1.0
        // can't be mistaken for a recorded delta, as none of these is negative.
        EXPECT_EQ(script.FrameDelta(long(i + 1), -1.0), deltas[i]);
    }
    // Frame 7 lies past the six recorded ones, so the fallback comes back unchanged.
    EXPECT_EQ(script.FrameDelta(long(deltas.size() + 1), -1.0), -1.0);

    // Played into a fresh pointer the way the headless driver plays it.
    Pointer replayed;
    replayed.SetScreenSize(run->screenWidth, run->screenHeight);
    Trace played;
    for (long f = 1; f <= run->Frames(); ++f) {
        script.Feed(replayed, f, 0.0);
        // The listener collects what Sample() hands over, stamped with the current f. It captures
        // f and played by reference, so it must not be called once this loop has ended.
        replayed.SetSampleListener([&](const std::vector<PointerEvent>& events) {
            for (const PointerEvent& e : events)
                played.events.push_back({f, e});
        });
        replayed.Sample();
        played.screens.emplace_back(replayed.ScreenWidth(), replayed.ScreenHeight());
    }
    EXPECT_TRUE(script.Finished());
    ExpectSameTrace(played, recorded);
}

TEST(RunRecording, AnEmptyRunIsAWholeRecording) {
    Pointer pointer;
    // BeforeFrame() is not called, yet the text must still parse as whole, with zero frames. The
    // temporary recorder lives until the end of this statement, long enough for its text to be
    // stored.
    std::string text = RunRecorder(pointer, 0, "Main", "", {}).Text();
    InputScript script = InputScript::ParseRecording(text, "empty.rec");
    ASSERT_NE(script.Recording(), nullptr);
    EXPECT_EQ(script.Recording()->Frames(), 0);
    EXPECT_EQ(script.Recording()->session, "");
    EXPECT_TRUE(script.Finished());
}

// Parse takes both kinds of text: a plain script yields no RecordedRun, while one that starts with
// 'recording 1' does and supplies its own deltas in place of the fallback.
TEST(RunRecording, APlainScriptIsNoRecordingAndARecordingPlaysAsAScript) {
    EXPECT_EQ(InputScript::Parse("frame 1 down 1 2\n", "plain.input").Recording(), nullptr);
    InputScript recording = InputScript::Parse(
        "recording 1\nseed 1\nscene Main\nscreen 10 10\nframe 1 dt 0.5\nframe 1 down 1 2\nend 1\n",
        "run.rec");
    ASSERT_NE(recording.Recording(), nullptr);
    EXPECT_EQ(recording.FrameDelta(1, 0.0), 0.5);
}

// A small whole recording; each case below spoils one thing in it.
const std::vector<std::string> GOOD = {
    "recording 1",         // 1
    "seed 3",              // 2
    "scene Main",          // 3
    "screen 540 960",      // 4
    "frame 1 dt 0.02",     // 5
    "frame 1 down 10 20",  // 6
    "frame 2 dt 0.02",     // 7
    "frame 2 up 10 20",    // 8
    "end 2",               // 9
};

std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// GOOD with line `number` (1-based) replaced by `text`: nothing removes it, a text with a
// line break inserts lines.
std::string With(size_t number, const std::string& text) {
    std::vector<std::string> lines = GOOD;
    if (text.empty())
        lines.erase(lines.begin() + long(number - 1));
    else
        lines[number - 1] = text;
    return Join(lines);
}

std::string CutBy(size_t bytes) {
    std::string text = Join(GOOD);
    return text.substr(0, text.size() - bytes);
}

struct BrokenRecording {
    std::string name;
    std::string text;
    std::string expected;  // the message after "run.rec:"
};

void PrintTo(const BrokenRecording& c, std::ostream* out) {
    *out << c.name;
}

class BrokenRecordingTest : public ::testing::TestWithParam<BrokenRecording> {};

TEST_P(BrokenRecordingTest, IsRefusedNamingTheFileTheLineAndWhatIsWrong) {
    try {
        InputScript::ParseRecording(GetParam().text, "run.rec");
        // Reached when nothing was thrown. FAIL records the failure and returns from the test; an
        // exception of a type other than runtime_error would pass the handler below and be
        // reported by GoogleTest itself.
        FAIL() << "no error for:\n" << GetParam().text;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "run.rec:" + GetParam().expected);
    }
}

// The baseline for the broken cases: if GOOD itself were refused, a case could fail for a reason
// other than the line it spoils.
TEST(BrokenRecordingTest, TheUnspoiltRecordingIsAccepted) {
    InputScript script = InputScript::ParseRecording(Join(GOOD), "run.rec");
    ASSERT_NE(script.Recording(), nullptr);
    EXPECT_EQ(script.Recording()->Frames(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    RunRecording, BrokenRecordingTest,
    ::testing::Values(
        // Cut short: with no end line, or inside it, or just before its line break.
        BrokenRecording{"CutBeforeTheEndLine", With(9, ""),
                        "8: the recording stops before its 'end' line (cut short?)"},
        BrokenRecording{"CutInsideALine", CutBy(8),
                        "8: the recording stops before its 'end' line (cut short?)"},
        BrokenRecording{"CutInsideTheEndLine", CutBy(2),
                        "9: expected the number of frames, got end of line"},
        BrokenRecording{"CutBeforeTheLastLineBreak", CutBy(1),
                        "9: the last line has no line break after it (cut short?)"},
        BrokenRecording{"EndCountsOtherFrames", With(9, "end 3"),
                        "9: expected the number of frames recorded, 2, got '3'"},
        BrokenRecording{"LineAfterTheEnd", Join(GOOD) + "frame 3 dt 0.1\n",
                        "10: nothing may follow the 'end' line"},
        // Bad numbers and names.
        BrokenRecording{"DeltaNotANumber", With(7, "frame 2 dt 0.0x2"),
                        "7: expected a delta in seconds, got '0.0x2'"},
        BrokenRecording{"DeltaNegative", With(7, "frame 2 dt -0.02"),
                        "7: expected a non-negative delta in seconds, got '-0.02'"},
        BrokenRecording{"DeltaNotFinite", With(7, "frame 2 dt nan"),
                        "7: expected a delta in seconds, got 'nan'"},
        BrokenRecording{"SeedNegative", With(2, "seed -3"),
                        "2: expected a seed (a whole number), got '-3'"},
        BrokenRecording{"ScreenOfNoPixels", With(4, "screen 0 960"),
                        "4: expected a screen width from 1 to 16384, got '0'"},
        BrokenRecording{"ScreenTooLargeToDraw", With(8, "frame 2 screen 540 99999"),
                        "8: expected a screen height from 1 to 16384, got '99999'"},
        BrokenRecording{"PositionNotANumber", With(6, "frame 1 down 10 2O"),
                        "6: expected a y coordinate, got '2O'"},
        BrokenRecording{"PrefValueNotWhole", With(4, "screen 540 960\npref Level 1.5"),
                        "5: expected a whole number, got '1.5'"},
        BrokenRecording{"NameBadlyEscaped", With(3, "scene Ma%4"),
                        "3: expected a scene name, got 'Ma%4'"},
        // The header: missing, of another version, incomplete, repeated, late.
        BrokenRecording{"NoHeader", With(1, ""),
                        "1: expected 'recording 1' (the first line of a recording), got 'seed'"},
        BrokenRecording{"AnEmptyFile", "\n# nothing\n",
                        "1: expected 'recording 1' (the first line of a recording), got an "
                        "empty file"},
        BrokenRecording{"OtherVersion", With(1, "recording 2"),
                        "1: expected recording format 1, got '2'"},
        BrokenRecording{"NoSeed", With(2, ""),
                        "4: the header has no 'seed' line before the frames"},
        BrokenRecording{"NoScreenBeforeTheEnd", "recording 1\nseed 1\nscene Main\nend 0\n",
                        "4: the header has no 'screen' line before the frames"},
        BrokenRecording{"SeedTwice", With(3, "seed 4"), "3: a second 'seed' line"},
        BrokenRecording{"HeaderAfterTheFrames", With(8, "pref Level 2"),
                        "8: 'pref' belongs in the header, before the first frame"},
        // Frames out of order.
        BrokenRecording{"FrameSkipped", With(7, "frame 3 dt 0.02"),
                        "7: frame 3 is out of order: expected frame 1's events or frame 2's "
                        "'dt' line"},
        BrokenRecording{"EventOfAnEarlierFrame", With(8, "frame 1 up 10 20"),
                        "8: frame 1 is out of order: expected frame 2's events or frame 3's "
                        "'dt' line"},
        BrokenRecording{"EventBeforeItsDelta", With(5, "frame 1 down 1 1\nframe 1 dt 0.02"),
                        "5: frame 1 is out of order: expected frame 1's 'dt' line"},
        // Unknown line kinds.
        BrokenRecording{"UnknownLineKind", With(8, "press 2 up 10 20"),
                        "8: expected 'frame' or 'end', got 'press'"},
        BrokenRecording{"UnknownHeaderLine", With(4, "speed 2"),
                        "4: expected 'frame', 'end' or a header line ('seed', 'scene', "
                        "'session', 'screen', 'pref'), got 'speed'"},
        BrokenRecording{"UnknownFrameLine", With(8, "frame 2 tap 10 20"),
                        "8: expected 'dt', 'screen', 'down', 'move' or 'up', got 'tap'"},
        BrokenRecording{"EventByTime", With(8, "time 0.5 up 10 20"),
                        "8: expected 'frame' or 'end', got 'time'"}),
    [](const ::testing::TestParamInfo<BrokenRecording>& info) { return info.param.name; });

}  // namespace
}  // namespace engine
