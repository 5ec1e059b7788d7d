// The executable: parses the command line, builds the world and drives its frames. Until
// the window and the game's scenes exist it runs a small headless demo scene and reports
// what happened.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/input/InputScript.h"

namespace {

using namespace engine;

struct Options {
    bool headless = false;
    long frames = 300;
    uint64_t seed = 1;
    std::string prefs;
    std::string inputScript;
};

// Turns at a steady rate and counts the taps it sees: something to watch the frame run.
class Spinner final : public Behaviour {
public:
    float degreesPerSecond = 90.0f;
    int taps = 0;

    void Tick() override {
        transform().Rotate({0.0f, degreesPerSecond * world().time().DeltaTime(), 0.0f});
        if (world().pointer().WentDown()) ++taps;
    }
};

class Blinker final : public Behaviour {
public:
    int blinks = 0;

    void OnFirstFrame() override { StartRoutine(Blink()); }

private:
    Routine Blink() {
        while (true) {
            co_await WaitSeconds(0.5);
            sceneObject().transform().SetLocalScale(blinks % 2 ? Vector3(1.0f) : Vector3(1.2f));
            ++blinks;
        }
    }
};

void BuildDemo(World& world, Scene& scene) {
    SceneObject& spinner = world.CreateObject("Spinner", scene);
    spinner.AddComponent<Spinner>();
    SceneObject& light = world.CreateObject("Blinker", scene);
    light.transform().SetParent(&spinner.transform());
    light.transform().SetLocalPosition({0.0f, 1.0f, 2.0f});
    light.AddComponent<Blinker>();
}

int Run(const Options& options) {
    World world;
    world.log().AddSink(std::make_shared<ConsoleLogSink>());
    world.random().Seed(options.seed);
    world.prefs().Open(options.prefs.empty() ? Preferences::DefaultPath() : std::filesystem::path(options.prefs));

    InputScript script;
    if (!options.inputScript.empty()) {
        std::ifstream file(options.inputScript);
        if (!file) {
            std::fprintf(stderr, "chargeline: cannot read input script '%s'\n", options.inputScript.c_str());
            return 2;
        }
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        try {
            script = InputScript::Parse(text, options.inputScript);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "chargeline: %s\n", e.what());
            return 2;
        }
    }

    world.scenes().SetBuildList({{"Demo", BuildDemo}});
    world.scenes().LoadSceneNow(0);

    constexpr double DELTA = 1.0 / 60.0;
    for (long frame = 1; frame <= options.frames; ++frame) {
        script.Feed(world.pointer(), frame, world.time().RealTime() + DELTA);
        world.Frame(DELTA);
    }

    auto* spinner = world.FindFirstOfType<Spinner>();
    auto* blinker = world.FindFirstOfType<Blinker>();
    std::printf("Ran %ld frames headless (%.2f s of game time).\n", options.frames, world.time().GameTime());
    if (spinner && blinker) {
        std::printf("Spinner turned to %.1f degrees and saw %d taps; blinker blinked %d times.\n",
                    spinner->transform().EulerAngles().y, spinner->taps, blinker->blinks);
    }
    world.Quit();
    return 0;
}

std::string PositiveWholeNumber(const std::string& text) {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value <= 0) return "expected a positive whole number, got \"" + text + "\"";
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Chargeline"};
    Options options;
    app.add_flag("--headless", options.headless, "Run without a window");
    app.add_option("--frames", options.frames, "Frames to run headless")->check(PositiveWholeNumber);
    app.add_option("--seed", options.seed, "Seed of the random source");
    app.add_option("--prefs", options.prefs, "Preferences file to use");
    app.add_option("--input", options.inputScript, "Pointer script to play (headless)");
    CLI11_PARSE(app, argc, argv);

    if (!options.headless) std::printf("No window in this build yet: running headless.\n");
    return Run(options);
}
