// Steering at the frame rates players' screens run at: the executable plays level 1 headless at
// 30, 60 and 120 frames a second (--dt) with a pointer script (--input), and the picture of its
// last frame shows where the plug ended up (the camera rides with the carrier, so the plug's
// place on screen is its place across the road). A drag moves the plug as far at every rate,
// however slowly it is made; a finger held still that jitters by a pixel does not move it.
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/GameProcess.h"

namespace {

namespace fs = std::filesystem;

constexpr int RATES[] = {30, 60, 120};
constexpr double START_SECONDS = 1.0;  // the press: level 1 is playing by then
constexpr double RUN_SECONDS = 3.0;    // the picture: the plug has reached nothing yet
constexpr float FINGER_X = 270, FINGER_Y = 600;

// The frame that begins `seconds` in at `rate` frames a second.
long Frame(double seconds, int rate) {
    return std::lround(seconds * rate);
}

// 1/rate as the shortest text that reads back as that double, so 60 is the default delta.
std::string Seconds(int rate) {
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, 1.0 / rate).ptr;
    return std::string(text, end);
}

class SteeringRates : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "steering-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Plays level 1 from fresh preferences at `rate` frames a second with `script` (none:
    // no input) for RUN_SECONDS; the plug's place across the screen in the last frame.
    float PlugX(int rate, const std::string& script) {
        std::string name = "run" + std::to_string(++runs);
        fs::create_directories(dir / name);
        std::vector<std::string> args = {"--headless",
                                         "--dt",
                                         Seconds(rate),
                                         "--frames",
                                         std::to_string(Frame(RUN_SECONDS, rate)),
                                         "--prefs",
                                         (dir / name / "prefs.json").string(),
                                         "--analytics",
                                         (dir / name / "analytics.jsonl").string(),
                                         "--screenshot",
                                         (dir / name / "shot.png").string()};
        if (!script.empty()) {
            std::ofstream(dir / name / "input.txt") << script;
            args.insert(args.end(), {"--input", (dir / name / "input.txt").string()});
        }
        testing_support::GameRun run = testing_support::RunGame(CHARGELINE_EXE, dir, args);
        EXPECT_EQ(run.status, 0) << run.output;
        return PlugHeadX(dir / name / "shot.png");
    }

    // The middle of the plug's yellow head, in pixels from the left; NaN when none is seen.
    static float PlugHeadX(const fs::path& png) {
        int width = 0, height = 0, channels = 0;
        std::unique_ptr<unsigned char, void (*)(void*)> pixels(
            stbi_load(png.c_str(), &width, &height, &channels, 3), stbi_image_free);
        if (!pixels) return NAN;
        double sum = 0;
        long count = 0;
        for (int y = height / 3; y < height * 5 / 6; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = pixels.get() + (size_t(y) * width + x) * 3;
                if (p[0] > 215 && std::abs(p[1] - 226) < 30 && p[2] < 90) {
                    sum += x;
                    ++count;
                }
            }
        return count > 20 ? float(sum / double(count)) : NAN;
    }

    fs::path dir;
    int runs = 0;
};

// One line of a pointer script: the finger at `x` pixels across, at the height of the road.
std::string Line(long frame, const char* action, float x) {
    return "frame " + std::to_string(frame) + " " + action + " " + std::to_string(x) + " " +
           std::to_string(FINGER_Y) + "\n";
}

// A press, `distance` pixels to the right at `speed` pixels a second, one move per frame, held
// still a moment, then lifted.
std::string Drag(int rate, float distance, float speed) {
    long down = Frame(START_SECONDS, rate);
    long frames = std::max(Frame(distance / speed, rate), 1L);
    std::string script = Line(down, "down", FINGER_X);
    for (long i = 1; i <= frames; ++i)
        script += Line(down + i, "move", FINGER_X + distance * float(i) / float(frames));
    return script + Line(down + frames + Frame(0.3, rate), "up", FINGER_X + distance);
}

TEST_F(SteeringRates, ADragMovesThePlugAsFarAtEveryFrameRate) {
    std::map<int, float> still;
    for (int rate : RATES) {
        still[rate] = PlugX(rate, "");
        ASSERT_NEAR(still[rate], FINGER_X, 10) << "no plug in the picture at " << rate << " fps";
    }
    for (float speed : {100.0f, 270.0f, 540.0f, 1080.0f}) {
        std::map<int, float> moved;
        for (int rate : RATES) {
            moved[rate] = PlugX(rate, Drag(rate, 108, speed)) - still[rate];
            std::printf("108 px at %4.0f px/s, %3d fps: the plug moved %5.1f px\n", speed, rate,
                        moved[rate]);
        }
        for (int rate : RATES) {
            EXPECT_GT(moved[rate], 20) << speed << " px/s at " << rate << " fps";
            EXPECT_NEAR(moved[rate], moved[60], 0.1f * moved[60])
                << speed << " px/s at " << rate << " fps";
        }
    }
}

TEST_F(SteeringRates, AFingerJitteringInPlaceLeavesThePlugWhereItWas) {
    for (int rate : RATES) {
        long down = Frame(START_SECONDS, rate), frames = Frame(1.5, rate);
        std::string script = Line(down, "down", FINGER_X);
        for (long i = 1; i <= frames; ++i)
            script += Line(down + i, "move", FINGER_X + float(i % 2));  // a pixel over and back
        script += Line(down + frames + 1, "up", FINGER_X);
        float still = PlugX(rate, "");
        EXPECT_NEAR(PlugX(rate, script), still, 0.5f) << rate << " fps";
    }
}

}  // namespace
