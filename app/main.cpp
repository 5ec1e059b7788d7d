// The executable: reads the command line, builds the world and drives its frames, in a
// window until the player quits, or headless for a number of frames at a fixed delta.
// A headless run draws nothing (no GL context) unless it is asked for a --screenshot; then it
// renders offscreen, with Mesa's software renderer, so that works with no display and no GPU.
// --draw makes it draw every frame, as a window would (to time or soak the renderer).
// --autoplay hands the pointer to the bot (app/Autoplay).
// --record writes what the run's course depends on and --replay plays it again (app/Replay).
// In the browser build the page's loop calls the windowed frame (see StartBrowserLoop); the
// preferences, haptics, sound and analytics are the browser's, and the page gives no command
// line, so the developer's options (bot, inspector, record/replay) are the desktop's only.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "app/Autoplay.h"
#include "app/Replay.h"
#include "app/Showcase.h"
#include "engine/EngineTypes.h"
#include "engine/core/Files.h"
#include "engine/data/AssetLibrary.h"
#include "engine/data/TypeReference.h"
#include "engine/input/InputScript.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/AssetDirectory.h"
#include "engine/platform/Audio.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/StopSignals.h"
#include "engine/platform/Window.h"
#include "engine/render/FramesInFlight.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiSystem.h"
#include "engine/world/World.h"
#include "framework/FrameworkTypes.h"
#include "game/GameTypes.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/platform/LogAnalyticsSink.h"
#include "engine/platform/WebAudioBackend.h"
#include "engine/platform/WebStorage.h"
#include "engine/platform/WebVibrateHapticsBackend.h"
#else
#include "app/DebugPanel.h"
#include "engine/platform/RumbleHapticsBackend.h"
#include "engine/platform/SdlAudioBackend.h"
#endif

namespace {

using namespace engine;

constexpr int EXIT_BAD_USAGE = 2;
#ifndef __EMSCRIPTEN__  // the browser paces its loop to the display
constexpr int WINDOWED_FALLBACK_FPS = 60;
#endif
// A headless autoplay run with no --frames ends at the level's end panel; a level that never
// gets there (a scene without one) stops here instead: over 20 minutes of play.
constexpr long AUTOPLAY_FRAME_LIMIT = 60L * 60 * 20;

struct Options {
    bool headless = false;
    bool draw = false;  // headless: draw every frame, not only the one a screenshot saves
    long frames = 300;
    double dt = 1.0 / 60.0;
    std::string screenshot;
    std::string scene;
    uint64_t seed = 1;
    std::optional<std::string> prefs;
    std::string inputScript;
    std::string assets;
    std::string analytics;
    std::string autoplay;      // "win", "lose", or empty: no bot
    long levels = 0;           // with the bot: end at the end panel of this many levels
    bool framesGiven = false;  // windowed runs stop after --frames only when it is given
    bool inspector = false;
    std::string inspect;  // the object the inspector selects at start
    bool describeTypes = false;
    std::string format = "markdown";
    std::string record;
    std::string replay;
};

// Digits only: strtol and strtoull would take a sign and leading blanks, and both clamp a
// number out of range to their limit (or wrap a negative one) instead of refusing it.
bool Digits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

std::string PositiveWholeNumber(const std::string& text) {
    errno = 0;
    long value = Digits(text) ? std::strtol(text.c_str(), nullptr, 10) : 0;
    if (errno == ERANGE || value <= 0)
        return "expected a positive whole number up to " + std::to_string(LONG_MAX) + ", got \"" +
               text + "\"";
    return {};
}

std::string WholeNumber64(const std::string& text) {
    errno = 0;
    if (Digits(text)) std::strtoull(text.c_str(), nullptr, 10);
    if (!Digits(text) || errno == ERANGE)
        return "expected a whole number from 0 to " + std::to_string(UINT64_MAX) + ", got \"" +
               text + "\"";
    return {};
}

std::string FileName(const std::string& text) {
    return text.empty() ? "expected a file name, got an empty one" : std::string();
}

// A path the run will write as a whole file: refused now, before any frame runs, when
// something other than a regular file stands there.
bool WritableFile(const char* option, const std::string& path) {
    std::filesystem::path target;
    std::string problem = WriteTarget(path, target);
    if (problem.empty()) return true;
    std::fprintf(stderr, "chargeline: %s: \"%s\" %s\n", option, path.c_str(), problem.c_str());
    return false;
}

std::string PositiveSeconds(const std::string& text) {
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value <= 0.0)
        return "expected a positive number of seconds, got \"" + text + "\"";
    return {};
}

std::string ReferenceFormat(const std::string& text) {
    if (text == "markdown" || text == "json") return {};
    return "expected markdown or json, got \"" + text + "\"";
}

// The reference of every registered type, from the type tables (docs/scene-format.md).
int DescribeTypes(const std::string& format) {
    World world;  // defaults are read from new instances, which may look for the world
    nlohmann::ordered_json model = TypeReference::Json();
    if (format == "json")
        std::printf("%s\n", model.dump(2).c_str());
    else
        std::printf("%s", TypeReference::Markdown(model).c_str());
    return 0;
}

std::optional<InputScript> ReadInputScript(const std::string& path) {
    if (path.empty()) return InputScript{};
    std::string text;
    if (std::string problem = ReadWholeFile(path, text); !problem.empty()) {
        std::fprintf(stderr, "chargeline: --input: \"%s\" %s\n", path.c_str(), problem.c_str());
        return std::nullopt;
    }
    try {
        return InputScript::Parse(text, path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chargeline: %s\n", e.what());
        return std::nullopt;
    }
}

// Whether the bot has played the levels asked for (none asked: never).
bool LevelsDone(const Autoplay* bot, long levelsWanted) {
    return levelsWanted > 0 && bot && bot->LevelsEnded() >= levelsWanted;
}

// One frame of a windowed run: the same in the desktop's loop and the browser's.
struct WindowedLoop {
    World& world;
    Window& window;
    Renderer& renderer;
    InputScript& script;
    Autoplay* bot = nullptr;
    RecordingFile* recording = nullptr;
    long levelsWanted = 0;
#ifndef __EMSCRIPTEN__
    DebugPanel* inspector = nullptr;
#endif
    FramePacer pacer;
    long frame = 0;
};

// False, with no world frame run, once quitting was asked for or the bot's levels are done.
bool WindowedFrame(WindowedLoop& loop) {
    loop.window.PumpEvents(loop.world.pointer());
    if (loop.window.QuitRequested() || StopSignals::Received()) return false;
    double delta = loop.pacer.MeasureDelta();
    ++loop.frame;
    bool runs = true;  // the inspector may pause the world
#ifndef __EMSCRIPTEN__
    if (loop.inspector) runs = loop.inspector->RunFrame();
#endif
    if (runs) {
        loop.script.Feed(loop.world.pointer(), loop.frame, loop.world.time().RealTime() + delta);
        if (loop.bot) loop.bot->Feed(loop.world, delta);
        if (LevelsDone(loop.bot, loop.levelsWanted)) return false;
        if (loop.recording) loop.recording->BeforeFrame(delta);
        loop.world.Frame(delta);
    }
    loop.renderer.PresentToScreen(loop.window.DrawableWidth(), loop.window.DrawableHeight());
#ifndef __EMSCRIPTEN__
    if (loop.inspector) loop.inspector->Draw(delta);
#endif
    return true;
}

#ifdef __EMSCRIPTEN__
// The browser calls each frame from its own loop (at the display's refresh) once main has
// returned, so the run's objects move to the heap for the page's life; released in reverse
// order of making, as Run's locals would be.
struct BrowserRun {
    std::unique_ptr<World> world;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    InputScript script;
    std::optional<WindowedLoop> loop;
};

void BrowserFrame(void* data) {
    auto* run = static_cast<BrowserRun*>(data);
    if (WindowedFrame(*run->loop)) return;
    emscripten_cancel_main_loop();
    run->world->Quit();
}

void StartBrowserLoop(std::unique_ptr<World> world, std::unique_ptr<Window> window,
                      std::unique_ptr<Renderer> renderer, InputScript script) {
    auto* run = new BrowserRun{std::move(world), std::move(window), std::move(renderer),
                               std::move(script), std::nullopt};
    run->loop.emplace(WindowedLoop{*run->world, *run->window, *run->renderer, run->script, nullptr,
                                   nullptr, 0, FramePacer{}, 0});
    emscripten_set_main_loop_arg(BrowserFrame, run, 0, false);
}
#endif

int Run(Options options) {
    // Read whole first: a recording that is not all there is refused before anything is written.
    std::optional<InputScript> replay;
    if (!options.replay.empty()) {
        replay = ReadRecording(options.replay);
        if (!replay) return EXIT_BAD_USAGE;
        options.headless = true;
        options.seed = replay->Recording()->seed;
        options.scene = replay->Recording()->scene;
        options.frames = replay->Recording()->Frames();
    }
    bool headless = options.headless;
    // The inspector under SDL's offscreen driver: a windowed run in a hidden window, for
    // pictures of the overlay with no display.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    bool hiddenWindow =
        options.inspector && !headless && driver && std::string(driver) == "offscreen";
    if (!headless && !hiddenWindow) {
        std::string reason;
        if (!Window::DisplayAvailable(&reason)) {
            std::printf("No display available (%s): running headless.\n", reason.c_str());
            headless = true;
        }
    }

    if (options.prefs && !WritableFile("--prefs", *options.prefs)) return EXIT_BAD_USAGE;
    std::optional<Autoplay> bot;
    if (!options.autoplay.empty())
        bot.emplace(options.autoplay == "lose" ? AutoplayMode::Lose : AutoplayMode::Win);
    if (!options.screenshot.empty() && !WritableFile("--screenshot", options.screenshot))
        return EXIT_BAD_USAGE;
    if (!options.record.empty() && !WritableFile("--record", options.record)) return EXIT_BAD_USAGE;

    auto ownedWorld = std::make_unique<World>();  // the browser's loop keeps it after Run
    World& world = *ownedWorld;
    world.log().AddSink(std::make_shared<ConsoleLogSink>());
    world.random().Seed(options.seed);
#ifdef __EMSCRIPTEN__
    world.Service<Analytics>().UseSink<LogAnalyticsSink>(world.log());
#endif
    if (replay) StartAsRecorded(world, *replay->Recording(), options.prefs, options.analytics);
#ifdef __EMSCRIPTEN__
    else if (!options.prefs)  // the page's local storage
        world.prefs().OpenItem(std::make_shared<WebStorage>(), WebStorage::PREFERENCES_ITEM);
#endif
    else
        world.prefs().Open(options.prefs ? std::filesystem::path(*options.prefs)
                                         : Preferences::DefaultPath());
    std::optional<InputScript> script = replay ? replay : ReadInputScript(options.inputScript);
    if (!script) return EXIT_BAD_USAGE;
    if (!options.analytics.empty()) {
        // Opened now: a path that cannot be written is refused before the game starts, not
        // found out at the first report.
        std::string problem = world.Service<Analytics>().WriteTo(options.analytics).OpenNow();
        if (!problem.empty()) {
            std::fprintf(stderr, "chargeline: --analytics: cannot write %s: %s\n",
                         options.analytics.c_str(), problem.c_str());
            return EXIT_BAD_USAGE;
        }
    }

    if (!options.assets.empty()) {
        std::error_code error;
        if (!std::filesystem::is_directory(options.assets, error)) {
            std::fprintf(stderr, "chargeline: --assets: \"%s\" is not a folder\n",
                         options.assets.c_str());
            return EXIT_BAD_USAGE;
        }
        AssetDirectory::SetOverride(options.assets);
    }
    std::vector<BuildListEntry> buildList;
    try {
        buildList = world.Service<AssetLibrary>().LoadBuildList();
    } catch (const DataError& e) {
        std::fprintf(stderr, "chargeline: %s\n", e.what());
        return EXIT_BAD_USAGE;
    }
    if (buildList.empty()) {
        std::fprintf(stderr, "chargeline: build.json lists no scenes\n");
        return EXIT_BAD_USAGE;
    }
    std::vector<std::string> sceneNames;
    for (const BuildListEntry& entry : buildList)
        sceneNames.push_back(entry.name);
    world.scenes().SetBuildList(std::move(buildList));
    int startScene = 0;
    if (!options.scene.empty()) {
        startScene = world.scenes().BuildIndexOf(options.scene);
        if (startScene < 0) {
            std::string names;
            for (const std::string& name : sceneNames)
                names += (names.empty() ? "" : ", ") + name;
            std::string what = options.replay.empty()
                                   ? std::string("--scene: no scene")
                                   : "--replay: " + options.replay + ": no start scene";
            std::fprintf(stderr, "chargeline: %s \"%s\" in the build list (it has: %s)\n",
                         what.c_str(), options.scene.c_str(), names.c_str());
            return EXIT_BAD_USAGE;
        }
    }

    // Declared after the world, so they go before it: the renderer needs both while it lives.
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    // Without a window the pointer's screen is the window's would-be size.
    world.pointer().SetScreenSize(WindowSettings{}.width, WindowSettings{}.height);
    bool draws = !headless || !options.screenshot.empty() || options.draw;
    if (draws) {
        // The font's atlas is packed while the window and driver load: only drawing needs it.
        world.Service<UiSystem>().PreloadDefaultFont();
        try {
            WindowSettings settings;
            settings.offscreen = headless || hiddenWindow;
            try {
                window = std::make_unique<Window>(settings);
            } catch (const std::exception& e) {
                if (headless) throw;
                std::printf("Cannot open a window (%s): running headless.\n", e.what());
                headless = true;
                settings.offscreen = true;
                window = std::make_unique<Window>(settings);
            }
            renderer = std::make_unique<Renderer>(world);
            // A headless run draws only the frame it saves, after its last one (below).
            if (headless && !options.draw) world.RemoveSystem(*renderer);
            world.pointer().SetScreenSize(window->DrawableWidth(), window->DrawableHeight());
        } catch (const std::exception& e) {
            if (!options.screenshot.empty()) {
                std::fprintf(stderr, "chargeline: cannot render, so no screenshot: %s\n", e.what());
                return 1;
            }
            std::printf("Cannot render (%s): running without pictures.\n", e.what());
            renderer.reset();
            window.reset();
            headless = true;  // with no window, the frames are driven as headless ones
        }
    }
    if (replay)
        world.pointer().SetScreenSize(replay->Recording()->screenWidth,
                                      replay->Recording()->screenHeight);

#ifdef __EMSCRIPTEN__
    if (WebVibrateHapticsBackend::Present())
        world.Service<Haptics>().UseBackend<WebVibrateHapticsBackend>();
    WebAudioBackend::Install(world.Service<Audio>(), world.log());
#else
    // Only windowed runs rumble: a headless run (a test, the bot) keeps the log backend.
    if (!headless && RumbleHapticsBackend::ControllerPresent()) {
        world.Service<Haptics>().UseBackend<RumbleHapticsBackend>(world.log());
        world.log().Info("Haptics: rumble on the game controller");
    }

    // Sound from the default device for a window; headless runs mix on SDL's dummy driver,
    // so a test or the bot never opens a real one. No device: one warning, and silence.
    SdlAudioBackend::Install(world.Service<Audio>(), world.log(), headless);
#endif

    std::optional<RecordingFile> recording;
    if (!options.record.empty())
        recording.emplace(options.record, world, options.seed, sceneNames[size_t(startScene)]);
    // A start scene that fails to load has logged why; there is nothing to play.
    if (!world.scenes().LoadSceneNow(startScene).IsLoaded()) return EXIT_BAD_USAGE;

    // The bot alone ends a headless run at its first end panel (--levels asks for more); in a
    // window it plays on until --levels are done or the player quits.
    bool botEndsRun = bot && headless && !options.framesGiven;
    long levelsWanted = options.levels > 0 ? options.levels : botEndsRun ? 1 : 0;
    long frameLimit = botEndsRun ? AUTOPLAY_FRAME_LIMIT : options.frames;
    long framesRun = 0;
    auto levelsDone = [&] { return LevelsDone(bot ? &*bot : nullptr, levelsWanted); };
    if (options.inspector && headless) std::printf("The inspector needs a window: not opened.\n");
#ifdef __EMSCRIPTEN__
    if (!headless && renderer) {  // no bot, recording or inspector: the page has no options
        StartBrowserLoop(std::move(ownedWorld), std::move(window), std::move(renderer),
                         std::move(*script));
        return 0;
    }
#endif
    FrameCapture windowPicture;
    if (headless) {
        FramesInFlight inFlight;  // nothing presents, so this keeps the driver's queue short
        for (long frame = 1; frame <= frameLimit && !StopSignals::Received(); ++frame) {
            double delta = script->FrameDelta(frame, options.dt);
            script->Feed(world.pointer(), frame, world.time().RealTime() + delta);
            if (bot) bot->Feed(world, delta);
            if (levelsDone()) break;  // the last frame run is the one that opened the panel
            if (recording) recording->BeforeFrame(delta);
            world.Frame(delta);
            if (renderer && options.draw) inFlight.EndFrame();
            framesRun = frame;
        }
    }
#ifndef __EMSCRIPTEN__
    else {
        int swapInterval = -1;
        bool vsync = false;  // the driver accepted waiting for the display
        DebugPanel inspector(world, *window);
        // Its edits, pauses and time scale would not be in a recording: off while recording.
        if (!recording)
            window->SetEventFilter(
                [&](const SDL_Event& event) { return inspector.HandleEvent(event); });
        inspector.SetOpen(options.inspector);
        if (!options.inspect.empty()) inspector.Select(options.inspect);
        WindowedLoop loop{world,
                          *window,
                          *renderer,
                          *script,
                          bot ? &*bot : nullptr,
                          recording ? &*recording : nullptr,
                          levelsWanted,
                          &inspector,
                          FramePacer{},
                          0};
        while (WindowedFrame(loop)) {
            long frame = loop.frame;
            bool last = options.framesGiven && frame >= options.frames;
            if (last && !options.screenshot.empty())  // what the window shows, overlay included
                windowPicture =
                    Renderer::CaptureScreen(window->DrawableWidth(), window->DrawableHeight());
            // Uncapped means the display's pace (vsync), or 60 when the driver cannot wait for it.
            int target = world.time().TargetFrameRate();
            int wantedInterval = target > 0 ? 0 : 1;
            if (wantedInterval != swapInterval) {
                vsync = window->SetSwapInterval(wantedInterval) && wantedInterval == 1;
                swapInterval = wantedInterval;
            }
            window->Present();
            framesRun = frame;
            if (last) break;
            loop.pacer.Wait(target > 0 ? target : vsync ? 0 : WINDOWED_FALLBACK_FPS);
        }
        window->SetEventFilter(nullptr);  // the inspector goes with this block
    }
#endif

    bool recorded = !recording || recording->Write();
    if (int signal = StopSignals::Received()) {
        // Asked to stop: no screenshot of a frame that was not the one asked for.
        std::printf("Stopped by %s after %ld frames; quitting.\n", StopSignals::Name(signal),
                    framesRun);
        world.Quit();
        return 128 + signal;  // as a shell reports a process ended by that signal
    }

    int status = recorded ? 0 : 1;
    if (levelsWanted > 0 && bot && !levelsDone()) {
        std::fprintf(stderr, "chargeline: --autoplay: %d of %ld levels ended in %ld frames\n",
                     bot->LevelsEnded(), levelsWanted, framesRun);
        status = 1;
    }
    if (!options.screenshot.empty() && renderer) {
        try {
            if (windowPicture.Width() > 0) {
                windowPicture.WritePng(options.screenshot);
            } else {
                if (headless && !options.draw) renderer->Render(world);
                renderer->SaveScreenshot(options.screenshot);
            }
            std::printf("Screenshot written to %s\n", options.screenshot.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "chargeline: %s\n", e.what());
            status = 1;
        }
    }
    if (headless)
        std::printf("Ran %ld frames headless (%.2f s of game time).\n", framesRun,
                    world.time().GameTime());
    world.Quit();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // First of all: a stop asked for at any later point ends the run through World::Quit.
    StopSignals::Install();
    // Every type a data file may name, lowest layer first, before any file is read.
    engine::RegisterEngineTypes();
    BriskCore::RegisterFrameworkTypes();
    RegisterGameTypes();
    RegisterShowcaseTypes();
    CLI::App app{"Chargeline: steer the plug, charge the phones."};
    Options options;
    app.add_flag("--headless", options.headless, "Run without a window (rendering offscreen)");
    app.add_flag("--draw", options.draw,
                 "Headless: draw every frame offscreen, as a window would (to time the renderer)");
    CLI::Option* frames =
        app.add_option("--frames", options.frames,
                       "Frames to run (headless: default 300; windowed: until quit unless given)")
            ->check(PositiveWholeNumber);
    app.add_option("--dt", options.dt, "Seconds per frame headless (default 1/60)")
        ->check(PositiveSeconds);
    app.add_option("--screenshot", options.screenshot, "Write the last frame to this PNG file");
    app.add_option("--scene", options.scene, "Start in this scene of the build list");
    app.add_option("--seed", options.seed, "Seed of the random source")->check(WholeNumber64);
    app.add_option("--prefs", options.prefs, "Preferences file to use")->check(FileName);
    app.add_option("--input", options.inputScript, "Pointer script to play");
    app.add_option("--assets", options.assets,
                   "Folder of the game's data files (build.json, scenes, ...)");
    app.add_option("--analytics", options.analytics,
                   "Append analytics events to this file (JSON lines) instead of the user's "
                   "data folder");
    CLI::Option* describe = app.add_flag("--describe-types", options.describeTypes,
                                         "Print the reference of every type data files may name");
    app.add_option("--format", options.format,
                   "Form of --describe-types: markdown (default) or json")
        ->check(ReferenceFormat)
        ->needs(describe);
#ifndef __EMSCRIPTEN__  // the page gives no command line: developer options are the desktop's
    app.add_flag("--autoplay{win}", options.autoplay,
                 "The bot plays (--autoplay=lose: badly on purpose) through the pointer; "
                 "headless with no --frames it ends at the level's end panel")
        ->check(CLI::IsMember({"win", "lose"}));
    app.add_option("--levels", options.levels,
                   "With --autoplay: end at the end panel of this many levels")
        ->check(PositiveWholeNumber)
        ->needs("--autoplay");
    app.add_flag("--inspector", options.inspector,
                 "Open the debug inspector at start (windowed runs; F1 toggles it)");
    app.add_option("--inspect", options.inspect,
                   "Open the inspector at start with this object selected (its name)");
    app.add_option("--record", options.record,
                   "Record the run (seed, deltas, pointer input) to this file for --replay")
        ->check(FileName)
        ->excludes("--inspector")
        ->excludes("--inspect");
    app.add_option("--replay", options.replay,
                   "Play a recorded run again, headless, with the same result")
        ->check(FileName)
        ->excludes("--input")
        ->excludes("--frames")
        ->excludes("--dt")
        ->excludes("--seed")
        ->excludes("--scene")
        ->excludes("--autoplay");
#endif
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::printf("%s", app.help().c_str());
        return 0;
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "chargeline: %s\nRun chargeline --help to see the options.\n",
                     e.what());
        return EXIT_BAD_USAGE;
    }
    options.framesGiven = frames->count() > 0;
    options.inspector = options.inspector || !options.inspect.empty();
    if (options.describeTypes) return DescribeTypes(options.format);
    return Run(options);
}
