// The executable's --record and --replay: a recorded run played again ends with the same
// preferences file, the same analytics lines (the time each was written aside: the replay
// continues the recorded session) and the same screenshot, pixel for pixel; a recording that is cut
// short or broken is refused with exit status 2, a message naming the file and the line, and
// nothing written.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/GameProcess.h"

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE = CHARGELINE_SOURCE_DIR;
const fs::path LEVEL_ONE_WIN = SOURCE / "tests/app/input/Level01Win.txt";

// Reads the whole file as raw bytes, line breaks included, so two files can be compared byte for
// byte. A file that cannot be opened reads as an empty string, not as an error.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are on disk before a game process started afterwards reads them.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

using Result = testing_support::GameRun;

// Gives each test a fresh folder of its own, so recordings and outputs of one test never meet
// those of another, even when tests run side by side.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "replay-test-XXXXXX").string();
        // mkdtemp creates the folder and writes its real name over the X's in place, so `dir` can
        // be taken from `pattern` only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(dir, ec);
    }

    // Runs the game offscreen; the user's own files are pointed into the folder too.
    Result Run(const std::vector<std::string>& args) {
        return testing_support::RunGame(CHARGELINE_EXE, dir, args);
    }

    // A folder of outputs and the options that send a run's files into it.
    std::vector<std::string> Outputs(const std::string& name) {
        // The folder is made here, before the game runs, so it exists even if the game writes
        // nothing; the refusal test needs that to ask whether it is empty.
        fs::create_directories(dir / name);
        return {"--prefs",      (dir / name / "prefs.json").string(),
                "--analytics",  (dir / name / "analytics.jsonl").string(),
                "--screenshot", (dir / name / "shot.png").string()};
    }

    // Joins two argument lists in order. The first is taken by value, so the caller's list is left
    // as it was.
    static std::vector<std::string> Plus(std::vector<std::string> a,
                                         const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }

    fs::path dir;
};

// Each line as JSON without the time it was written.
std::vector<std::string> AnalyticsWithoutTimes(const fs::path& file) {
    // Parsing and dumping again writes the keys of each object in sorted order, so two lines
    // compare equal whenever their contents do, however they were laid out. A line that is not
    // JSON throws and fails the test.
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(file));
    for (std::string line; std::getline(in, line);) {
        nlohmann::json event = nlohmann::json::parse(line);
        event.erase("timestamp");
        lines.push_back(event.dump());
    }
    return lines;
}

void ExpectSamePixels(const fs::path& a, const fs::path& b) {
    int aw = 0, ah = 0, bw = 0, bh = 0, channels = 0;
    // Asking for 4 channels makes every pixel four bytes whatever the file holds, which the `i *
    // 4` offsets below rely on; `channels` only receives the file's own count.
    std::unique_ptr<unsigned char, void (*)(void*)> first(
        stbi_load(a.c_str(), &aw, &ah, &channels, 4), stbi_image_free);
    std::unique_ptr<unsigned char, void (*)(void*)> second(
        stbi_load(b.c_str(), &bw, &bh, &channels, 4), stbi_image_free);
    ASSERT_TRUE(first && second) << a << " or " << b << " is not a PNG";
    // Both sizes must match before the loop, which walks the two images with the size of the
    // first.
    ASSERT_EQ(aw, bw);
    ASSERT_EQ(ah, bh);
    // Differing pixels are counted and reported once, so a wholly different image gives one
    // failure and not one per pixel.
    size_t differing = 0;
    for (size_t i = 0; i < size_t(aw) * size_t(ah); ++i)
        differing += std::memcmp(first.get() + i * 4, second.get() + i * 4, 4) != 0;
    EXPECT_EQ(differing, 0u) << "pixels differ between " << a << " and " << b;
}

// The two runs whose files are in dir/a and dir/b ended alike.
void ExpectSameEnd(const fs::path& a, const fs::path& b) {
    EXPECT_EQ(ReadFile(a / "prefs.json"), ReadFile(b / "prefs.json"));
    EXPECT_EQ(AnalyticsWithoutTimes(a / "analytics.jsonl"),
              AnalyticsWithoutTimes(b / "analytics.jsonl"));
    ExpectSamePixels(a / "shot.png", b / "shot.png");
}

TEST_F(ReplayTest, ARecordedWinOfLevelOneReplaysIdentically) {
    fs::path recording = dir / "win.rec";
    Result recorded = Run(Plus({"--headless", "--frames", "1040", "--input", LEVEL_ONE_WIN.string(),
                                "--record", recording.string()},
                               Outputs("a")));
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    EXPECT_NE(recorded.output.find("Recorded 1040 frames to " + recording.string()),
              std::string::npos)
        << recorded.output;
    // The run did play: level 1 won, level 2 started and saved.
    std::vector<std::string> events = AnalyticsWithoutTimes(dir / "a/analytics.jsonl");
    // Asserted, not just expected, because `events[1]` is read next.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_NE(events[1].find("\"completed\":true"), std::string::npos) << events[1];
    EXPECT_NE(ReadFile(dir / "a/prefs.json").find("\"LastSavedLevelNumber\": 2"),
              std::string::npos);

    // The replay is given no frame count, input file or headless option: the recording alone
    // decides how the run goes.
    Result replayed = Run(Plus({"--replay", recording.string()}, Outputs("b")));
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    ExpectSameEnd(dir / "a", dir / "b");
}

TEST_F(ReplayTest, ARecordedAutoplayedLevelReplaysIdentically) {
    // The bot feeds the pointer itself, before each frame; the replay has no bot.
    fs::path recording = dir / "bot.rec";
    Result recorded =
        Run(Plus({"--headless", "--autoplay", "--record", recording.string()}, Outputs("a")));
    ASSERT_EQ(recorded.status, 0) << recorded.output;
    ASSERT_NE(recorded.output.find("won level 1 in"), std::string::npos) << recorded.output;
    // The bot's presses must stand in the recording as pointer lines, for they are all the replay
    // has to win with.
    EXPECT_NE(ReadFile(recording).find(" down "), std::string::npos);

    Result replayed = Run(Plus({"--replay", recording.string()}, Outputs("b")));
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    // No line about a won level shows that no bot took part in the replay; the equal files below
    // show that it ended alike all the same.
    EXPECT_EQ(replayed.output.find("won level"), std::string::npos) << replayed.output;
    ExpectSameEnd(dir / "a", dir / "b");
}

// Every delta of a recording replaced, in a cycle of uneven ones.
std::string WithUnevenDeltas(const std::string& recording) {
    // The five add up to 0.121 s, so 600 frames make 120 cycles, or 14.52 s, the time the test
    // below looks for. Change a delta here and that figure changes too.
    const char* deltas[] = {"0.033", "0.007", "0.02", "0.011", "0.05"};
    std::istringstream in(recording);
    std::string out;
    size_t next = 0;
    for (std::string line; std::getline(in, line);) {
        // Only lines that start with "frame " and hold " dt " are changed, and only they advance
        // the cycle. The cut at `at + 4` keeps the text through " dt ": "frame 1 dt 0.02" becomes
        // "frame 1 dt 0.033", and the sixth such line gets 0.033 again.
        if (size_t at = line.find(" dt "); line.rfind("frame ", 0) == 0 && at != std::string::npos)
            line = line.substr(0, at + 4) + deltas[next++ % std::size(deltas)];
        // getline drops the line break, so it is put back on every line, the last one too: a
        // recording without it is refused.
        out += line + "\n";
    }
    return out;
}

TEST_F(ReplayTest, ARunOfUnevenDeltasIsRecordedAndReplaysIdentically) {
    // A windowed run measures its deltas; here a recording of uneven ones drives the run,
    // which is recorded again and replayed.
    fs::path even = dir / "even.rec", uneven = dir / "uneven.rec", again = dir / "again.rec";
    Result first = Run(Plus({"--headless", "--frames", "600", "--input", LEVEL_ONE_WIN.string(),
                             "--record", even.string()},
                            Outputs("even")));
    ASSERT_EQ(first.status, 0) << first.output;
    WriteFile(uneven, WithUnevenDeltas(ReadFile(even)));
    // Guards the test itself: had no delta been replaced, the rest would only repeat an even run.
    ASSERT_NE(ReadFile(uneven), ReadFile(even));

    Result played =
        Run(Plus({"--replay", uneven.string(), "--record", again.string()}, Outputs("a")));
    ASSERT_EQ(played.status, 0) << played.output;
    // Equal bytes require the recorder to write each delta back as the text it was read from, such
    // as "0.007", along with the same header and pointer lines.
    EXPECT_EQ(ReadFile(again), ReadFile(uneven)) << "the run recorded is the run replayed";
    Result replayed = Run(Plus({"--replay", again.string()}, Outputs("b")));
    ASSERT_EQ(replayed.status, 0) << replayed.output;
    ExpectSameEnd(dir / "a", dir / "b");
    // 600 frames of 0.0242 s on average, not of 1/60 s.
    EXPECT_NE(replayed.output.find("Ran 600 frames headless (14.52 s of game time)"),
              std::string::npos)
        << replayed.output;
}

struct RefusedReplay {
    // Also the last part of the test's name, so it must be unique and hold only letters and
    // digits.
    std::string name;
    std::string text;
    std::string expected;  // after "<file>:"
};

// GoogleTest finds this by its name and prints a case as its short name in place of its contents.
void PrintTo(const RefusedReplay& c, std::ostream* out) {
    *out << c.name;
}

const std::string GOOD_RUN =
    "recording 1\nseed 5\nscene Main\nscreen 540 960\n"
    "frame 1 dt 0.02\nframe 2 dt 0.02\nframe 2 down 100 200\nframe 3 dt 0.02\nend 3\n";

class RefusedReplayTest : public ReplayTest, public ::testing::WithParamInterface<RefusedReplay> {};

// The counterpart of the refusals: the unspoiled text runs and writes its screenshot, so a refusal
// comes from what was spoiled and an empty folder means something.
TEST_F(ReplayTest, TheRecordingTheRefusalsSpoilReplays) {
    WriteFile(dir / "run.rec", GOOD_RUN);
    Result result = Run(Plus({"--replay", (dir / "run.rec").string()}, Outputs("out")));
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(fs::exists(dir / "out/shot.png"));
}

TEST_P(RefusedReplayTest, IsRefusedNamingFileAndLineWithNothingWritten) {
    fs::path file = dir / "run.rec";
    WriteFile(file, GetParam().text);
    std::vector<std::string> args = Plus({"--replay", file.string()}, Outputs("out"));
    // The new recording would go into the same folder, so the check that it is empty covers this
    // file as well.
    args.insert(args.end(), {"--record", (dir / "out/again.rec").string()});
    Result result = Run(args);
    EXPECT_EQ(result.status, 2) << result.output;
    EXPECT_NE(result.output.find("--replay: " + file.string() + ":" + GetParam().expected),
              std::string::npos)
        << result.output;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    EXPECT_FALSE(fs::exists(dir / "user"));
}

INSTANTIATE_TEST_SUITE_P(
    Replay, RefusedReplayTest,
    ::testing::Values(
        RefusedReplay{"CutOffLastLine", GOOD_RUN.substr(0, GOOD_RUN.size() - 1),
                      "9: the last line has no line break after it (cut short?)"},
        RefusedReplay{"CutBeforeTheEnd", GOOD_RUN.substr(0, GOOD_RUN.find("end 3")),
                      "8: the recording stops before its 'end' line (cut short?)"},
        RefusedReplay{"BadNumber",
                      "recording 1\nseed 5\nscene Main\nscreen 540 960\nframe 1 dt 0,02\nend 1\n",
                      "5: expected a delta in seconds, got '0,02'"},
        RefusedReplay{"MissingHeader", GOOD_RUN.substr(GOOD_RUN.find("seed")),
                      "1: expected 'recording 1' (the first line of a recording), got 'seed'"},
        RefusedReplay{"FramesOutOfOrder",
                      "recording 1\nseed 5\nscene Main\nscreen 540 960\n"
                      "frame 2 dt 0.02\nframe 1 dt 0.02\nend 2\n",
                      "5: frame 2 is out of order: expected frame 1's 'dt' line"},
        RefusedReplay{"UnknownLineKind",
                      "recording 1\nseed 5\nscene Main\nscreen 540 960\n"
                      "frame 1 dt 0.02\nframe 1 tap 1 2\nend 1\n",
                      "6: expected 'dt', 'screen', 'down', 'move' or 'up', got 'tap'"}),
    [](const ::testing::TestParamInfo<RefusedReplay>& info) { return info.param.name; });

TEST_F(ReplayTest, AReplayTakesNoOptionThatWouldChangeTheRun) {
    WriteFile(dir / "run.rec", GOOD_RUN);
    for (const char* option : {"--frames", "--dt", "--seed", "--scene", "--input", "--autoplay"}) {
        // Each option gets a value of a fitting kind, and --autoplay gets none, so that the
        // refusal is about combining it with --replay and not about a bad value.
        std::string value = std::string(option) == "--input"   ? LEVEL_ONE_WIN.string()
                            : std::string(option) == "--scene" ? "Main"
                                                               : "2";
        std::vector<std::string> args = {"--replay", (dir / "run.rec").string(), option};
        if (std::string(option) != "--autoplay") args.push_back(value);
        Result result = Run(args);
        EXPECT_EQ(result.status, 2) << option << "\n" << result.output;
        // The status alone could stem from another refusal, so the message must also say that the
        // options exclude each other.
        EXPECT_NE(result.output.find("excludes"), std::string::npos) << result.output;
    }
}

}  // namespace
