// The executable: reads the command line, builds the world and drives its frames, in a
// window until the player quits, or headless for a number of frames at a fixed delta.
// A headless run draws nothing (no GL context) unless it is asked for a --screenshot; then it
// renders offscreen, with Mesa's software renderer, so that works with no display and no GPU.
// --draw makes it draw every frame, as a window would (to time or soak the renderer).
// --autoplay hands the pointer to the bot (app/Autoplay).
// --map draws a level whole from above, to scale (app/LevelMap).
// --record writes what the run's course depends on and --replay plays it again (app/Replay).
// In the browser build the page's loop calls the windowed frame (see StartBrowserLoop); the
// preferences, haptics, sound and analytics are the browser's, and the page gives no command
// line, so the developer's options (bot, inspector, record/replay) are the desktop's only.
//
// Run goes through named phases (options checked, world opened, build list, window and
// renderer, platform backends, start, the headless or windowed loop, finish), each a
// function of its own that keeps what differs between platforms in one place.
#include <CLI/CLI.hpp>
#include <algorithm>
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
#include "engine/platform/AppLifecycle.h"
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
#include "framework/managers/LevelSystem.h"
#include "game/GameTypes.h"
#include "game/flow/LevelSystemLoader.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/platform/LogAnalyticsSink.h"
#include "engine/platform/WebAudioBackend.h"
#include "engine/platform/WebStorage.h"
#include "engine/platform/WebVibrateHapticsBackend.h"
#else
#include "app/DebugPanel.h"
#include "app/LevelMap.h"
#include "app/LiveReload.h"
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
// gets there (a scene without one) stops after this many frames of its own instead (its
// loading included): over 20 minutes of play. Per level, so a run of many levels is not cut.
constexpr long AUTOPLAY_LEVEL_FRAME_LIMIT = 60L * 60 * 20;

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
    std::string autoplay;  // "win", "lose", or empty: no bot
    long levels = 0;       // with the bot: end at the end panel of this many levels
    long levelFrames = AUTOPLAY_LEVEL_FRAME_LIMIT;  // with the bot: frames one level may take
    bool framesGiven = false;  // windowed runs stop after --frames only when it is given
    bool inspector = false;
    bool watch = false;   // live reload of the data files (always with the inspector in a window)
    std::string inspect;  // the object the inspector selects at start
    bool describeTypes = false;
    std::string format = "markdown";
    std::string record;
    std::string replay;
    std::string map;  // a level drawn from above into --screenshot
    int width = WindowSettings{}.width;  // --size: the window's, or the headless picture's
    int height = WindowSettings{}.height;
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

constexpr int MAX_SIDE = 8192;

// "WIDTH x HEIGHT" in pixels, each 1..MAX_SIDE: the screen shapes a phone or a window has.
std::string ScreenSize(const std::string& text) {
    size_t x = text.find('x');
    std::string w = x == std::string::npos ? text : text.substr(0, x);
    std::string h = x == std::string::npos ? std::string() : text.substr(x + 1);
    auto side = [](const std::string& digits) {
        return Digits(digits) && digits.size() <= 4 && std::stoi(digits) >= 1 &&
               std::stoi(digits) <= MAX_SIDE;
    };
    if (!side(w) || !side(h))
        return "expected WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(MAX_SIDE) +
               ", got \"" + text + "\"";
    return {};
}

// An empty path is refused, never taken for the option not given (which means the user's
// own files or the defaults).
std::string FileName(const std::string& text) {
    return text.empty() ? "expected a file name, got an empty one" : std::string();
}

std::string FolderName(const std::string& text) {
    return text.empty() ? "expected a folder name, got an empty one" : std::string();
}

// A path the run will write as a whole file: refused now, before any frame runs, when
// something other than a regular file stands there, or (`madeAtEnd`: written once, when the
// run ends, into a folder that must be there) when its folder is missing.
bool WritableFile(const char* option, const std::string& path, bool madeAtEnd = false) {
    std::filesystem::path target;
    std::string problem = WriteTarget(path, target);
    std::error_code error;
    if (problem.empty() && madeAtEnd && !target.parent_path().empty() &&
        !std::filesystem::is_directory(target.parent_path(), error))
        problem = "cannot be written: there is no folder \"" + target.parent_path().string() + "\"";
    if (problem.empty()) return true;
    std::fprintf(stderr, "chargeline: %s: \"%s\" %s\n", option, path.c_str(), problem.c_str());
    return false;
}

#ifndef __EMSCRIPTEN__  // --map is the desktop's only
std::string LevelName(const std::string& text) {
    return text.empty() ? "expected a level's scene name, got an empty one" : std::string();
}
#endif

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

// The level system that the main scene's loader drives (data/LevelSystem.json).
constexpr const char* LEVEL_SYSTEM_ASSET = "LevelSystem";

// Opens the start scene. A level's scene (--scene Level03) is started as the game reaches
// it: through the level system, on top of the main scene, so it is numbered, saved,
// reported and lit as when it is played from there; any other scene opens on its own. The
// first scene of the build list is the game's own start and is opened as it stands. False
// when the start failed (the reason is printed or logged).
bool OpenStartScene(World& world, int startScene) {
    AssetLibrary& library = world.Service<AssetLibrary>();
    std::filesystem::path levels =
        library.Root() / "data" / (std::string(LEVEL_SYSTEM_ASSET) + ".json");
    std::error_code error;
    if (startScene > 0 && std::filesystem::is_regular_file(levels, error)) {
        try {
            auto* levelSystem =
                dynamic_cast<BriskCore::Core::LevelSystem*>(&library.Asset(LEVEL_SYSTEM_ASSET));
            const std::string& name = *world.scenes().BuildSceneName(startScene);
            if (levelSystem && LevelSystemLoader::StartAtLevelScene(*levelSystem, name))
                return true;
        } catch (const DataError& e) {
            std::fprintf(stderr, "chargeline: %s\n", e.what());
            return false;
        }
    }
    // A start scene that fails to load has logged why; there is nothing to play.
    return world.scenes().LoadSceneNow(startScene).IsLoaded();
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
    LiveReload* liveReload = nullptr;
#endif
    FramePacer pacer;
    long frame = 0;
};

// False, with no world frame run, once quitting was asked for or the bot's levels are done.
bool WindowedFrame(WindowedLoop& loop) {
    loop.window.PumpEvents(loop.world.pointer());
    if (loop.window.QuitRequested() || StopSignals::Received()) return false;
    // Out of sight, no game time passes: no frame runs, and the time away is no frame's
    // delta. Back, the game hears of it before its next frame (and pauses).
    if (loop.window.Hidden()) {
        loop.pacer.Skip();
        return true;
    }
    // No context to draw in (a browser took it): no frames either, until it is given back;
    // the renderer then makes its GL objects again and play goes on.
    if (loop.window.ContextLost()) {
        loop.renderer.DropGpuState();
        loop.pacer.Skip();
        return true;
    }
    if (!loop.renderer.HasGpuState()) loop.renderer.RebuildGpuState();
    if (loop.window.TakeWasHidden()) {
        loop.pacer.Skip();
        loop.world.Service<AppLifecycle>().ReportWasHidden();
    }
    double delta = loop.pacer.MeasureDelta();
    ++loop.frame;
    bool runs = true;  // the inspector may pause the world
#ifndef __EMSCRIPTEN__
    if (loop.liveReload) loop.liveReload->Check();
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
// The browser calls BrowserFrame from its own loop (at the display's refresh) once main has
// returned, so the run's objects move to the heap for the page's life; released in reverse
// order of making, as Run's locals would be.
struct BrowserRun {
    std::unique_ptr<World> world;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    InputScript script;
    std::optional<WindowedLoop> loop;
};

// The one run of the page, for the clock below.
BrowserRun* g_browserRun = nullptr;

void BrowserFrame(void* data) {
    auto* run = static_cast<BrowserRun*>(data);
    // Called at the display's refresh, which may be 120 or 144 a second: frames run at the
    // game's target rate, as on the desktop.
    if (!run->loop->pacer.Due(run->world->time().TargetFrameRate())) return;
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
    g_browserRun = run;
    emscripten_set_main_loop_arg(BrowserFrame, run, 0, false);
}
#endif

// What one run holds from phase to phase. The members go in reverse order of declaration: the
// recording and the renderer before the window, all of them before the world (the renderer
// needs the window and the world while it lives).
struct Session {
    Options options;
    bool headless = false;
    bool hiddenWindow = false;  // the inspector under SDL's offscreen driver
    std::optional<InputScript> replay;
    std::optional<Autoplay> bot;
    std::unique_ptr<World> world;  // owned here: the browser's loop keeps it after Run
    std::optional<InputScript> script;
    std::vector<std::string> sceneNames;
    int startScene = 0;
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;
    std::optional<RecordingFile> recording;
#ifndef __EMSCRIPTEN__
    std::optional<LiveReload> liveReload;  // before the world goes: it listens to its scenes
#endif
    std::string loadFailure;  // the first scene that did not load, if one did not
    bool botEndsRun = false;
    long levelsWanted = 0;
    long framesRun = 0;
    FrameCapture windowPicture;  // what the window showed at its last frame, when asked for

    bool LevelsDone() const {
        return ::LevelsDone(bot ? &*bot : nullptr, levelsWanted);
    }
};

// The phases of a run, in order. Each returns the exit status when the run ends there.
using Exit = std::optional<int>;

// 1. Options checked: a recording read whole (one that is not all there is refused before
//    anything is written), the display found, and every file the run writes checked.
Exit CheckOptions(Session& s) {
    Options& options = s.options;
    if (!options.replay.empty()) {
        s.replay = ReadRecording(options.replay);
        if (!s.replay) return EXIT_BAD_USAGE;
        options.headless = true;
        options.seed = s.replay->Recording()->seed;
        options.scene = s.replay->Recording()->scene;
        options.frames = s.replay->Recording()->Frames();
    }
    if (!options.map.empty()) {  // one frame, headless: the level is drawn, never played
        options.headless = true;
        options.frames = 1;
    }
    s.headless = options.headless;
    // A windowed run in a hidden window, for pictures of the overlay with no display.
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    s.hiddenWindow =
        options.inspector && !s.headless && driver && std::string(driver) == "offscreen";
    if (!s.headless && !s.hiddenWindow) {
        std::string reason;
        if (!Window::DisplayAvailable(&reason)) {
            std::printf("No display available (%s): running headless.\n", reason.c_str());
            s.headless = true;
        }
    }
    if (options.prefs && !WritableFile("--prefs", *options.prefs)) return EXIT_BAD_USAGE;
    if (!options.autoplay.empty())
        s.bot.emplace(options.autoplay == "lose" ? AutoplayMode::Lose : AutoplayMode::Win);
    if (!options.screenshot.empty() && !WritableFile("--screenshot", options.screenshot, true))
        return EXIT_BAD_USAGE;
    if (!options.record.empty() && !WritableFile("--record", options.record, true))
        return EXIT_BAD_USAGE;
    return {};
}

// 2. World opened: its log, random source, preferences, analytics and the input script.
Exit OpenWorld(Session& s) {
    const Options& options = s.options;
    // A headless bot run is not the player's own play: it leaves their progress and analytics
    // alone, keeping its preferences in memory, unless --prefs or --analytics names a file.
    // A map plays nothing: it writes no analytics at all (its level's start would read as a
    // play), and keeps its preferences in memory unless --prefs names a file.
    bool drawsMap = !options.map.empty();
    bool keepsOffUserFiles = (s.bot && s.headless) || drawsMap;
    s.world = std::make_unique<World>();
    World& world = *s.world;
    world.log().AddSink(std::make_shared<ConsoleLogSink>());
    world.random().Seed(options.seed);
#ifdef __EMSCRIPTEN__
    world.Service<Analytics>().UseSink<LogAnalyticsSink>(world.log());
    bool pageStorage = !options.prefs;  // the page's local storage
#else
    bool pageStorage = false;
#endif
    if (s.replay) {
        StartAsRecorded(world, *s.replay->Recording(), options.prefs, options.analytics);
    } else if (pageStorage) {
#ifdef __EMSCRIPTEN__
        world.prefs().OpenItem(std::make_shared<WebStorage>(), WebStorage::PREFERENCES_ITEM);
#endif
    } else if (options.prefs || !keepsOffUserFiles) {
        world.prefs().Open(options.prefs ? std::filesystem::path(*options.prefs)
                                         : Preferences::DefaultPath());
    }
    if (drawsMap || (keepsOffUserFiles && options.analytics.empty())) DropAnalytics(world);
    s.script = s.replay ? s.replay : ReadInputScript(options.inputScript);
    if (!s.script) return EXIT_BAD_USAGE;
    if (!options.analytics.empty() && !drawsMap) {
        // Opened now: a path that cannot be written is refused before the game starts, not
        // found out at the first report.
        std::string problem = world.Service<Analytics>().WriteTo(options.analytics).OpenNow();
        if (!problem.empty()) {
            std::fprintf(stderr, "chargeline: --analytics: cannot write %s: %s\n",
                         options.analytics.c_str(), problem.c_str());
            return EXIT_BAD_USAGE;
        }
    }
    return {};
}

#ifndef __EMSCRIPTEN__
// --map takes a level of the level system, in the build list.
Exit CheckMapLevel(Session& s) {
    World& world = *s.world;
    std::vector<std::string> levels;
    try {
        levels = LevelMap::LevelScenes(world, LEVEL_SYSTEM_ASSET);
    } catch (const DataError& e) {
        std::fprintf(stderr, "chargeline: %s\n", e.what());
        return EXIT_BAD_USAGE;
    }
    const std::string& name = s.options.map;
    if (std::find(levels.begin(), levels.end(), name) != levels.end() &&
        world.scenes().BuildIndexOf(name) >= 0)
        return {};
    std::string names;
    for (const std::string& level : levels)
        names += (names.empty() ? "" : ", ") + level;
    std::fprintf(stderr,
                 "chargeline: --map: \"%s\" is not a level of the build list (the levels: %s)\n",
                 name.c_str(), names.c_str());
    return EXIT_BAD_USAGE;
}
#endif

// 3. Build list: the asset folder, the scenes of build.json and the one to start in.
Exit LoadBuildList(Session& s) {
    const Options& options = s.options;
    World& world = *s.world;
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
    for (const BuildListEntry& entry : buildList)
        s.sceneNames.push_back(entry.name);
    world.scenes().SetBuildList(std::move(buildList), AssetLibrary::BUILD_LIST_FILE);
#ifndef __EMSCRIPTEN__
    if (!options.map.empty()) return CheckMapLevel(s);
#endif
    if (options.scene.empty()) return {};
    s.startScene = world.scenes().BuildIndexOf(options.scene);
    if (s.startScene >= 0) return {};
    std::string names;
    for (const std::string& name : s.sceneNames)
        names += (names.empty() ? "" : ", ") + name;
    std::string what = options.replay.empty() ? std::string("--scene: no scene")
                                              : "--replay: " + options.replay + ": no start scene";
    std::fprintf(stderr, "chargeline: %s \"%s\" in the build list (it has: %s)\n", what.c_str(),
                 options.scene.c_str(), names.c_str());
    return EXIT_BAD_USAGE;
}

// 4. Window and renderer, when the run draws: a window that cannot open falls back to
//    headless, a renderer that cannot start to a run without pictures.
Exit OpenWindowAndRenderer(Session& s) {
    const Options& options = s.options;
    World& world = *s.world;
    // Without a window the pointer's screen is the window's would-be size.
    world.pointer().SetScreenSize(options.width, options.height);
    bool draws = !s.headless || !options.screenshot.empty() || options.draw;
    if (draws) {
        // The font's atlas is packed while the window and driver load: only drawing needs it.
        world.Service<UiSystem>().PreloadDefaultFont();
        try {
            WindowSettings settings;
            settings.width = options.width;
            settings.height = options.height;
            settings.offscreen = s.headless || s.hiddenWindow;
            try {
                s.window = std::make_unique<Window>(settings);
            } catch (const std::exception& e) {
#ifdef __EMSCRIPTEN__
                throw;  // the page's canvas is the only display: no headless game behind it
#endif
                if (s.headless) throw;
                std::printf("Cannot open a window (%s): running headless.\n", e.what());
                s.headless = true;
                settings.offscreen = true;
                s.window = std::make_unique<Window>(settings);
            }
            s.renderer = std::make_unique<Renderer>(world);
            // A headless run draws only the frame it saves, after its last one (Finish).
            if (s.headless && !options.draw) world.RemoveSystem(*s.renderer);
            world.pointer().SetScreenSize(s.window->DrawableWidth(), s.window->DrawableHeight());
        } catch (const std::exception& e) {
#ifdef __EMSCRIPTEN__
            // A game that cannot be seen does not start (nor report a start): the page shows
            // this line.
            std::fprintf(stderr, "chargeline: cannot draw on the page: %s\n", e.what());
            return 1;
#endif
            if (!options.screenshot.empty()) {
                std::fprintf(stderr, "chargeline: cannot render, so no screenshot: %s\n", e.what());
                return 1;
            }
            std::printf("Cannot render (%s): running without pictures.\n", e.what());
            s.renderer.reset();
            s.window.reset();
            s.headless = true;  // with no window, the frames are driven as headless ones
        }
    }
    if (s.replay)
        world.pointer().SetScreenSize(s.replay->Recording()->screenWidth,
                                      s.replay->Recording()->screenHeight);
    return {};
}

// 5. Platform backends: haptics and sound (the browser's, or SDL's on the desktop).
void InstallPlatformBackends(Session& s) {
    World& world = *s.world;
#ifdef __EMSCRIPTEN__
    if (WebVibrateHapticsBackend::Present())
        world.Service<Haptics>().UseBackend<WebVibrateHapticsBackend>();
    WebAudioBackend::Install(world.Service<Audio>(), world.log());
#else
    // Only windowed runs rumble: a headless run (a test, the bot) keeps the log backend.
    if (!s.headless && RumbleHapticsBackend::ControllerPresent()) {
        world.Service<Haptics>().UseBackend<RumbleHapticsBackend>(world.log());
        world.log().Info("Haptics: rumble on the game controller");
    }
    // Sound from the default device for a window; headless runs mix on SDL's dummy driver,
    // so a test or the bot never opens a real one. No device: one warning, and silence.
    SdlAudioBackend::Install(world.Service<Audio>(), world.log(), s.headless);
#endif
}

// 6. The start: the recording opened, failed loads listened to, the start scene opened.
Exit Start(Session& s) {
    World& world = *s.world;
    if (!s.options.record.empty())
        s.recording.emplace(s.options.record, world, s.options.seed,
                            s.sceneNames[size_t(s.startScene)]);
    // A scene that does not load later on (a level) ends a headless run, which has nobody to
    // read the game's error screen; a window shows that screen and plays on. Listened to
    // before the start: a level started directly loads on the frames that follow.
    world.scenes().sceneLoadFailed.Subscribe(
        Delegate<const SceneLoadFailure&>::From([&s](const SceneLoadFailure& failure) {
            if (s.loadFailure.empty()) s.loadFailure = failure.message;
        }));
#ifndef __EMSCRIPTEN__
    if (!s.options.map.empty()) {
        LevelMap::Frame frame;
        if (std::string problem = LevelMap::Open(world, s.options.map, frame); !problem.empty()) {
            std::fprintf(stderr, "chargeline: --map: %s\n", problem.c_str());
            return EXIT_BAD_USAGE;
        }
        // What a test or a tool needs to find a world point on the picture.
        std::printf(
            "Map of %s: %g pixels a unit, left edge x %.3f, top edge z %.3f, %d x %d pixels\n",
            s.options.map.c_str(), double(LevelMap::PIXELS_PER_UNIT), double(frame.left),
            double(frame.top), frame.width, frame.height);
        return {};
    }
#endif
    if (!OpenStartScene(world, s.startScene)) return EXIT_BAD_USAGE;
    // The bot alone ends a headless run at its first end panel (--levels asks for more); in a
    // window it plays on until --levels are done or the player quits.
    s.botEndsRun = s.bot && s.headless && !s.options.framesGiven;
    s.levelsWanted = s.options.levels > 0 ? s.options.levels : s.botEndsRun ? 1 : 0;
    if (s.options.inspector && s.headless)
        std::printf("The inspector needs a window: not opened.\n");
#ifndef __EMSCRIPTEN__
    if (s.options.watch || (s.options.inspector && !s.headless && !s.recording))
        s.liveReload.emplace(world);
#endif
    return {};
}

// 7a. The headless loop: frames of a fixed (or scripted) delta until the run is done.
void RunHeadless(Session& s) {
    const Options& options = s.options;
    World& world = *s.world;
    long levelStart = 0;  // frames run before the level being played began
    int levelsEnded = 0;
    FramesInFlight inFlight;  // nothing presents, so this keeps the driver's queue short
    for (long frame = 1; !StopSignals::Received(); ++frame) {
        if (s.botEndsRun ? s.framesRun - levelStart >= options.levelFrames : frame > options.frames)
            break;
#ifndef __EMSCRIPTEN__
        if (s.liveReload) s.liveReload->Check();
#endif
        double delta = s.script->FrameDelta(frame, options.dt);
        s.script->Feed(world.pointer(), frame, world.time().RealTime() + delta);
        if (s.bot) s.bot->Feed(world, delta);
        if (s.LevelsDone()) break;  // the last frame run is the one that opened the panel
        if (s.bot && s.bot->LevelsEnded() != levelsEnded) {
            levelsEnded = s.bot->LevelsEnded();
            levelStart = s.framesRun;  // this frame is the next level's first
        }
        if (s.recording) s.recording->BeforeFrame(delta);
        world.Frame(delta);
        if (s.renderer && options.draw) inFlight.EndFrame();
        s.framesRun = frame;
        if (!s.loadFailure.empty()) break;  // its screenshot shows the error screen
    }
}

#ifndef __EMSCRIPTEN__
// 7b. The desktop's windowed loop: measured frames, paced to the target rate or the display,
//     with the inspector, until the player quits (or --frames or --levels are done).
void RunWindowed(Session& s) {
    const Options& options = s.options;
    World& world = *s.world;
    Window& window = *s.window;
    int swapInterval = -1;
    bool vsync = false;  // the driver accepted waiting for the display
    DebugPanel inspector(world, window);
    // Its edits, pauses and time scale would not be in a recording: off while recording.
    if (!s.recording)
        window.SetEventFilter([&](const SDL_Event& event) { return inspector.HandleEvent(event); });
    inspector.SetOpen(options.inspector);
    if (!options.inspect.empty()) inspector.Select(options.inspect);
    WindowedLoop loop{world,
                      window,
                      *s.renderer,
                      *s.script,
                      s.bot ? &*s.bot : nullptr,
                      s.recording ? &*s.recording : nullptr,
                      s.levelsWanted,
                      &inspector,
                      s.liveReload ? &*s.liveReload : nullptr,
                      FramePacer{},
                      0};
    while (WindowedFrame(loop)) {
        long frame = loop.frame;
        bool last = options.framesGiven && frame >= options.frames;
        if (last && !options.screenshot.empty())  // what the window shows, overlay included
            s.windowPicture =
                Renderer::CaptureScreen(window.DrawableWidth(), window.DrawableHeight());
        // Uncapped means the display's pace (vsync), or 60 when the driver cannot wait for it.
        int target = world.time().TargetFrameRate();
        int wantedInterval = target > 0 ? 0 : 1;
        if (wantedInterval != swapInterval) {
            vsync = window.SetSwapInterval(wantedInterval) && wantedInterval == 1;
            swapInterval = wantedInterval;
        }
        window.Present();
        s.framesRun = frame;
        if (last) break;
        loop.pacer.Wait(target > 0 ? target : vsync ? 0 : WINDOWED_FALLBACK_FPS);
    }
    window.SetEventFilter(nullptr);  // the inspector goes with this function
}
#endif

// 8. Finish: the recording written, the outcome reported, the screenshot saved, quit.
int Finish(Session& s) {
    const Options& options = s.options;
    World& world = *s.world;
    bool recorded = !s.recording || s.recording->Write();
    if (int signal = StopSignals::Received()) {
        // Asked to stop: no screenshot of a frame that was not the one asked for.
        std::printf("Stopped by %s after %ld frames; quitting.\n", StopSignals::Name(signal),
                    s.framesRun);
        world.Quit();
        return 128 + signal;  // as a shell reports a process ended by that signal
    }
    int status = recorded ? 0 : 1;
    if (s.headless && !s.loadFailure.empty()) {
        std::fprintf(stderr, "chargeline: stopped after frame %ld: %s\n", s.framesRun,
                     s.loadFailure.c_str());
        status = EXIT_BAD_USAGE;
    } else if (s.levelsWanted > 0 && s.bot && !s.LevelsDone()) {
        if (s.botEndsRun)
            std::fprintf(stderr,
                         "chargeline: --autoplay: %d of %ld levels ended; the next did not end "
                         "in %ld frames\n",
                         s.bot->LevelsEnded(), s.levelsWanted, options.levelFrames);
        else
            std::fprintf(stderr, "chargeline: --autoplay: %d of %ld levels ended in %ld frames\n",
                         s.bot->LevelsEnded(), s.levelsWanted, s.framesRun);
        status = 1;
    }
    if (!options.screenshot.empty() && s.renderer) {
        try {
            if (s.windowPicture.Width() > 0) {
                s.windowPicture.WritePng(options.screenshot);
            } else {
                if (s.headless && !options.draw) s.renderer->Render(world);
                s.renderer->SaveScreenshot(options.screenshot);
            }
            std::printf("Screenshot written to %s\n", options.screenshot.c_str());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "chargeline: %s\n", e.what());
            status = 1;
        }
    }
    if (s.headless)
        std::printf("Ran %ld frames headless (%.2f s of game time).\n", s.framesRun,
                    world.time().GameTime());
    world.Quit();
    return status;
}

int Run(Options options) {
    Session s;
    s.options = std::move(options);
    for (Exit (*phase)(Session&) : {CheckOptions, OpenWorld, LoadBuildList, OpenWindowAndRenderer})
        if (Exit exit = phase(s)) return *exit;
    InstallPlatformBackends(s);
    if (Exit exit = Start(s)) return *exit;
#ifdef __EMSCRIPTEN__
    if (!s.headless && s.renderer) {  // no bot, recording or inspector: the page has no options
        StartBrowserLoop(std::move(s.world), std::move(s.window), std::move(s.renderer),
                         std::move(*s.script));
        return 0;
    }
    RunHeadless(s);
#else
    if (s.headless)
        RunHeadless(s);
    else
        RunWindowed(s);
#endif
    return Finish(s);
}

// The options every build takes; returns --frames, whose presence changes a windowed run.
CLI::Option* AddOptions(CLI::App& app, Options& options) {
    app.add_flag("--headless", options.headless, "Run without a window (rendering offscreen)");
    app.add_flag("--draw", options.draw,
                 "Headless: draw every frame offscreen, as a window would (to time the renderer)");
    CLI::Option* frames =
        app.add_option("--frames", options.frames,
                       "Frames to run (headless: default 300; windowed: until quit unless given)")
            ->check(PositiveWholeNumber);
    app.add_option("--dt", options.dt, "Seconds per frame headless (default 1/60)")
        ->check(PositiveSeconds);
    app.add_option("--screenshot", options.screenshot, "Write the last frame to this PNG file")
        ->check(FileName);
    app.add_option("--scene", options.scene, "Start in this scene of the build list");
    app.add_option("--seed", options.seed, "Seed of the random source")->check(WholeNumber64);
    app.add_option_function<std::string>(
           "--size",
           [&options](const std::string& text) {
               size_t x = text.find('x');
               options.width = std::stoi(text.substr(0, x));
               options.height = std::stoi(text.substr(x + 1));
           },
           "Window (or headless picture) size in pixels, WIDTHxHEIGHT (default 540x960)")
        ->check(ScreenSize);
    app.add_option("--prefs", options.prefs, "Preferences file to use")->check(FileName);
    app.add_option("--input", options.inputScript, "Pointer script to play")->check(FileName);
    app.add_option("--assets", options.assets,
                   "Folder of the game's data files (build.json, scenes, ...)")
        ->check(FolderName);
    app.add_option("--analytics", options.analytics,
                   "Append analytics events to this file (JSON lines) instead of the user's "
                   "data folder")
        ->check(FileName);
    CLI::Option* describe = app.add_flag("--describe-types", options.describeTypes,
                                         "Print the reference of every type data files may name");
    app.add_option("--format", options.format,
                   "Form of --describe-types: markdown (default) or json")
        ->check(ReferenceFormat)
        ->needs(describe);
    return frames;
}

#ifndef __EMSCRIPTEN__
// The developer's options: the page gives no command line, so they are the desktop's only.
void AddDeveloperOptions(CLI::App& app, Options& options) {
    app.add_flag("--autoplay{win}", options.autoplay,
                 "The bot plays (--autoplay=lose: badly on purpose) through the pointer; "
                 "headless with no --frames it ends at the level's end panel")
        ->check(CLI::IsMember({"win", "lose"}));
    app.add_option("--levels", options.levels,
                   "With --autoplay: end at the end panel of this many levels")
        ->check(PositiveWholeNumber)
        ->needs("--autoplay");
    app.add_option("--level-frames", options.levelFrames,
                   "Headless with --autoplay and no --frames: give up on a level that has not "
                   "ended in this many frames (default " +
                       std::to_string(AUTOPLAY_LEVEL_FRAME_LIMIT) + ")")
        ->check(PositiveWholeNumber)
        ->needs("--autoplay")
        ->excludes("--frames");
    app.add_flag("--inspector", options.inspector,
                 "Open the debug inspector at start (windowed runs; F1 toggles it)");
    app.add_option("--inspect", options.inspect,
                   "Open the inspector at start with this object selected (its name)");
    app.add_flag("--watch", options.watch,
                 "Reload the level when a data file it was loaded from changes (always on with "
                 "the inspector in a window)");
    app.add_option("--record", options.record,
                   "Record the run (seed, deltas, pointer input) to this file for --replay")
        ->check(FileName)
        ->excludes("--inspector")
        ->excludes("--inspect")
        ->excludes("--watch");
    app.add_option("--replay", options.replay,
                   "Play a recorded run again, headless, with the same result")
        ->check(FileName)
        ->excludes("--input")
        ->excludes("--frames")
        ->excludes("--dt")
        ->excludes("--seed")
        ->excludes("--scene")
        ->excludes("--size")
        ->excludes("--autoplay")
        ->excludes("--watch");
    app.add_option(
           "--map", options.map,
           "Draw this level whole from above, to scale, into --screenshot (nothing is played)")
        ->check(LevelName)
        ->needs("--screenshot")
        ->excludes("--scene")
        ->excludes("--frames")
        ->excludes("--input")
        ->excludes("--autoplay")
        ->excludes("--inspector")
        ->excludes("--inspect")
        ->excludes("--watch")
        ->excludes("--record")
        ->excludes("--replay");
}
#endif

}  // namespace

#ifdef __EMSCRIPTEN__
// The seconds the game's clock has run (the clock an input script's "time" lines follow), for
// page scripts that act in step with the game rather than with the page's own clock, which
// runs ahead of a page that falls behind.
extern "C" EMSCRIPTEN_KEEPALIVE double chargeline_game_seconds() {
    return g_browserRun ? g_browserRun->world->time().RealTime() : 0.0;
}

// The play's own clock, which a pause stops (the browser test reads it).
extern "C" EMSCRIPTEN_KEEPALIVE double chargeline_play_seconds() {
    return g_browserRun ? g_browserRun->world->time().GameTime() : 0.0;
}
#endif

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
    CLI::Option* frames = AddOptions(app, options);
#ifndef __EMSCRIPTEN__
    AddDeveloperOptions(app, options);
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
