#include "FuzzTargets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "app/Autoplay.h"
#include "app/Replay.h"
#include "app/Showcase.h"
#include "engine/EngineTypes.h"
#include "engine/core/ClassState.h"
#include "engine/data/AssetLibrary.h"
#include "engine/input/InputScript.h"
#include "engine/input/RunRecorder.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/RecordingAnalyticsSink.h"
#include "engine/platform/RecordingHapticsBackend.h"
#include "engine/prefs/Preferences.h"
#include "engine/world/World.h"
#include "framework/FrameworkTypes.h"
#include "game/GameTypes.h"

namespace fuzzing {

namespace {

namespace fs = std::filesystem;
using namespace engine;

// Aborts instead of throwing, so no catch block in a target can mistake a fault for a clean
// refusal.
[[noreturn]] void Fault(const std::string& what) {
    std::fprintf(stderr, "fuzz target fault: %s\n", what.c_str());
    std::abort();
}

// One folder per process for the files a target writes (the loaders read from a root);
// it holds the data assets of the test levels so scenes can refer to them.
const fs::path& WorkFolder() {
    // Built on the first call and reused afterwards, so the asset copies are made once per process
    // and not once per input.
    static const fs::path folder = [] {
        fs::path made =
            fs::temp_directory_path() / ("chargeline-fuzz-" + std::to_string(::getpid()));
        // Process ids are reused, so a folder of this name may be left from an earlier run;
        // copy_file below would throw on a file that already exists.
        fs::remove_all(made);
        fs::create_directories(made / "scenes");
        fs::create_directories(made / "templates");
        fs::create_directories(made / "data");
        fs::path data = fs::path(CHARGELINE_SOURCE_DIR) / "tests/framework/assets/data";
        for (const fs::directory_entry& entry : fs::directory_iterator(data))
            fs::copy_file(entry.path(), made / "data" / entry.path().filename());
        std::atexit([] { fs::remove_all(WorkFolder()); });
        return made;
    }();
    return folder;
}

// Opening for output truncates, so a short input leaves no tail of a longer one written before it
// to the same name.
void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

std::string ReadFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The shipped game's files (build list, scenes, templates, data assets), copied once per
// process into the work folder: the targets that play the game load them from there, and one
// puts a template of its own in place of a shipped one for one input.
const fs::path& GameFolder() {
    static const fs::path folder = [] {
        fs::path made = WorkFolder() / "game", shipped = fs::path(CHARGELINE_SOURCE_DIR) / "assets";
        fs::create_directories(made);
        for (const char* part : {"build.json", "scenes", "templates", "data"})
            fs::copy(shipped / part, made / part, fs::copy_options::recursive);
        return made;
    }();
    return folder;
}

// A headless world as the tests make it: nothing goes to the user's files or the console.
struct Session {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::shared_ptr<CaptureLogSink> log = std::make_shared<CaptureLogSink>();

    explicit Session(const fs::path& root = WorkFolder()) {
        world->log().AddSink(log);
        world->Service<Haptics>().UseBackend<RecordingHapticsBackend>();
        world->Service<Analytics>().UseSink<RecordingAnalyticsSink>();
        world->Service<AssetLibrary>().SetRoot(root);
    }
    ~Session() {
        world.reset();
        ClassState::ResetAll();
    }
    AssetLibrary& library() { return world->Service<AssetLibrary>(); }

    // Advances in fixed steps of 0.02 seconds, so an input meets the same frame times on each run;
    // four frames cover 0.08 seconds.
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            world->Frame(0.02);
    }
    // Joins the error lines, one per line. An empty result is what the targets return for an
    // accepted input, so warnings are left out here.
    std::string Errors() const {
        std::string errors;
        for (const LogLine& line : log->Lines())
            if (line.level == LogLevel::Error) errors += line.message + "\n";
        return errors;
    }
    // A load that fails must say which file it was (components may log their own errors,
    // such as a missing component they work on, naming their object instead).
    void ExpectFailedLoadsName(const std::string& fileName) const {
        for (const LogLine& line : log->Lines())
            if (line.level == LogLevel::Error &&
                line.message.find("could not be loaded") != std::string::npos &&
                line.message.find(fileName) == std::string::npos)
                Fault("a failed load that names no file: " + line.message);
    }

    // Opens scene-file text as the start-up scene; null when the load failed.
    Scene* Open(const std::string& text) {
        // The text is captured by value because the build list holds on to this function after
        // Open has returned. It runs inside LoadSceneNow(0), index 0 being the list's only entry.
        world->scenes().SetBuildList({{"Fuzz", [this, text](World&, Scene& scene) {
                                           library().BuildSceneFromText(scene, text,
                                                                        "scenes/Fuzz.json");
                                       }}});
        SceneHandle handle = world->scenes().LoadSceneNow(0);
        ExpectFailedLoadsName("scenes/Fuzz.json");
        return handle.IsLoaded() ? handle.Get() : nullptr;
    }
};

// From here on the plain name Scene means this function within the namespace, which is why later
// code writes engine::Scene for the type.
std::string Scene(std::string_view bytes) {
    Session session;
    if (session.Open(std::string(bytes))) session.Frames(4);
    return session.Errors();
}

// The shipped game played headless from its start, as the executable plays it: Main opens,
// its loader brings level 1 in behind the loading screen, and the bot plays the level (to win
// or, for inputs of odd length, to lose) and taps the end panel's button. `levelOne` is built
// as level 1's scene in place of its file. A failed load must name `culprit`.
constexpr int LEVEL_LOAD_FRAMES = 30;  // Main has level 1 up in fewer
constexpr int LEVEL_PLAY_FRAMES = 200;
constexpr double LEVEL_FRAME = 0.04;  // 8 s of play: a level made quick to play ends in that

void PlayLevelOne(Session& session, const std::string& levelOne, const std::string& culprit,
                  AutoplayMode mode) {
    World& world = *session.world;
    std::vector<BuildListEntry> list = session.library().LoadBuildList();
    for (BuildListEntry& entry : list)
        if (entry.name == "Level01")
            entry.source = [&session, levelOne](World&, engine::Scene& scene) {
                session.library().BuildSceneFromText(scene, levelOne, "scenes/Level01.json");
            };
    world.scenes().SetBuildList(std::move(list));
    if (!world.scenes().LoadSceneNow(0).IsLoaded())
        Fault("the shipped Main does not load: " + session.Errors());
    int frame = 0;
    while (frame < LEVEL_LOAD_FRAMES && !world.scenes().SceneByName("Level01").IsLoaded() &&
           session.Errors().empty()) {
        world.Frame(LEVEL_FRAME);
        ++frame;
    }
    if (!world.scenes().SceneByName("Level01").IsLoaded()) {  // refused: nothing to play
        session.ExpectFailedLoadsName(culprit);
        return;
    }
    Autoplay bot(mode);
    for (int played = 0; played < LEVEL_PLAY_FRAMES; ++played) {
        bot.Feed(world, LEVEL_FRAME);
        world.Frame(LEVEL_FRAME);
    }
    session.ExpectFailedLoadsName(culprit);
}

AutoplayMode ModeFor(std::string_view bytes) {
    return bytes.size() % 2 ? AutoplayMode::Lose : AutoplayMode::Win;
}

std::string LevelScene(std::string_view bytes) {
    Session session(GameFolder());
    PlayLevelOne(session, std::string(bytes), "scenes/Level01.json", ModeFor(bytes));
    return session.Errors();
}

// "NAME\n" and the text of a template that takes the place of the shipped template NAME while
// level 1 is played, made quick to play through (QuickToPlay).
std::string LevelTemplate(std::string_view bytes) {
    static const std::set<std::string> shipped = [] {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(GameFolder() / "templates"))
            names.insert(entry.path().stem().string());
        return names;
    }();
    size_t lineEnd = bytes.find('\n');
    std::string name(bytes.substr(0, lineEnd));
    if (lineEnd == std::string_view::npos || !shipped.count(name))
        return "expected the name of a shipped template on the first line";
    fs::path file = GameFolder() / "templates" / (name + ".json");
    const std::string original = ReadFile(file);
    WriteFile(file, bytes.substr(lineEnd + 1));
    struct Restore {
        const fs::path& file;
        const std::string& text;
        ~Restore() { WriteFile(file, text); }
    } restore{file, original};
    static const std::string levelOne = QuickToPlay(ReadFile(GameFolder() / "scenes/Level01.json"));
    Session session(GameFolder());
    try {  // loaded first, as the level would load it: a refused template costs no level
        session.library().Template(name);
    } catch (const DataError& e) {
        return e.what();
    }
    // A level that fails with it fails naming it: its file, or what the level asked of it.
    PlayLevelOne(session, levelOne, "template \"" + name + "\"", ModeFor(bytes));
    return session.Errors();
}

// A recording replayed as --replay plays it, for its first frames, and recorded again.
constexpr long REPLAY_FRAMES = 40;

struct Replayed {
    std::string recording;
    Preferences::Values prefs;
    std::string errors;
};

Replayed Replay(InputScript script) {
    const RecordedRun& run = *script.Recording();
    Session session(GameFolder());
    World& world = *session.world;
    world.random().Seed(run.seed);
    StartAsRecorded(world, run, std::nullopt, "");
    world.scenes().SetBuildList(session.library().LoadBuildList());
    int start = world.scenes().BuildIndexOf(run.scene);
    if (start < 0) return {{}, {}, "run.rec: no start scene \"" + run.scene + "\""};
    world.pointer().SetScreenSize(run.screenWidth, run.screenHeight);
    RunRecorder recorder(world.pointer(), run.seed, run.scene,
                         world.Service<Analytics>().SessionId(),
                         {world.prefs().AllValues().begin(), world.prefs().AllValues().end()});
    if (!world.scenes().LoadSceneNow(start).IsLoaded())
        Fault("the shipped scene " + run.scene + " does not load: " + session.Errors());
    for (long frame = 1; frame <= std::min(run.Frames(), REPLAY_FRAMES); ++frame) {
        double delta = script.FrameDelta(frame, 0.02);
        script.Feed(world.pointer(), frame, world.time().RealTime() + delta);
        recorder.BeforeFrame(delta);
        world.Frame(delta);
    }
    session.ExpectFailedLoadsName("scenes/");
    return {recorder.Text(), world.prefs().AllValues(), session.Errors()};
}

// What a run records of how it started and of its deltas is what it was given; the pointer
// events it records are those the pointer took, so a second replay, of the first one's
// recording, must record the very same text and end with the same preferences.
std::string RecordedRunFile(std::string_view bytes) {
    InputScript original;
    try {
        original = InputScript::ParseRecording(bytes, "run.rec");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    Replayed first = Replay(original);
    if (first.recording.empty()) return first.errors;
    InputScript again;
    try {
        again = InputScript::ParseRecording(first.recording, "again.rec");
    } catch (const std::runtime_error& e) {
        Fault(std::string("a replay's recording does not read back: ") + e.what() + "\n" +
              first.recording);
    }
    const RecordedRun &was = *original.Recording(), &is = *again.Recording();
    Preferences::Values startedWith;
    for (const auto& [key, value] : was.prefs)
        startedWith[key] = value;  // a key given twice keeps the later value, as SetInt does
    size_t frames = is.deltas.size();
    if (is.seed != was.seed || is.scene != was.scene ||
        (!was.session.empty() && is.session != was.session) || is.screenWidth != was.screenWidth ||
        is.screenHeight != was.screenHeight ||
        Preferences::Values(is.prefs.begin(), is.prefs.end()) != startedWith ||
        frames != std::min<size_t>(was.deltas.size(), REPLAY_FRAMES) ||
        !std::equal(is.deltas.begin(), is.deltas.end(), was.deltas.begin()))
        Fault("a replay recorded another start or other deltas than it was given:\n" +
              std::string(bytes) + "\n---\n" + first.recording);
    Replayed second = Replay(again);
    if (second.recording != first.recording || second.prefs != first.prefs)
        Fault("a replay's recording replays differently:\n" + first.recording + "\n---\n" +
              second.recording);
    return first.errors;
}

bool Agree(const nlohmann::json& a, const nlohmann::json& b) {
    if (a.is_number() && b.is_number()) {
        double x = a.get<double>(), y = b.get<double>();
        // The tolerance is absolute for small values and relative for large ones: 0 and 0.0005
        // agree (limit 0.001), and so do 5000 and 5004 (limit about 5).
        return std::abs(x - y) <= 1e-3 * std::max({1.0, std::abs(x), std::abs(y)});
    }
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i)
            if (!Agree(a[i], b[i])) return false;
        return true;
    }
    if (a.is_object()) {
        // The sizes are already known to be equal, so finding each key of a in b proves that the
        // key sets match. An "euler" key must exist on both sides, but its value is not compared.
        for (auto& [key, value] : a.items())
            if (!b.contains(key) || (key != "euler" && !Agree(value, b[key]))) return false;
        return true;
    }
    return a == b;
}

// Loads the input, saves it, loads that text in a fresh session and saves again. The first session
// closes before the second opens, so nothing held in the first world or in class state can make
// the reload succeed.
std::string SceneRoundTrip(std::string_view bytes) {
    std::string first, errors;
    {
        Session session;
        engine::Scene* scene = session.Open(std::string(bytes));
        errors = session.Errors();
        // A refused input ends here as a clean error; the round trip is only demanded of scenes
        // that loaded.
        if (!scene) return errors;
        try {
            // The first save may refuse with a DataError, which counts as clean. The second save
            // below has no catch, because a scene that was saved and loaded once has to save
            // again.
            first = session.library().SaveScene(*scene);
        } catch (const DataError& e) {
            return e.what();
        }
    }
    std::string second;
    {
        Session session;
        engine::Scene* scene = session.Open(first);
        if (!scene) Fault("a saved scene does not load back: " + session.Errors() + first);
        second = session.library().SaveScene(*scene);
    }
    if (!SavedScenesAgree(first, second))
        Fault("a scene saved, loaded and saved again differs:\n" + first + "\n---\n" + second);
    return errors;  // what its components logged as it loaded
}

// Building the template, copying it and running the frames all sit inside the try, so a DataError
// from any of these steps is a clean refusal, while an exception of another type escapes to the
// harness.
std::string Template(std::string_view bytes) {
    Session session;
    WriteFile(WorkFolder() / "templates/Fuzz.json", bytes);
    try {
        SceneObject& original = session.library().Template("Fuzz");
        session.world->scenes().CreateScene("Play");
        session.world->Instantiate(original);
        session.Frames(3);
    } catch (const DataError& e) {
        return e.what();
    }
    return session.Errors();
}

// Only the load is exercised: the asset is dropped, and what counts is whether loading throws or
// logs.
std::string DataAssetFile(std::string_view bytes) {
    Session session;
    WriteFile(WorkFolder() / "data/Fuzz.json", bytes);
    try {
        session.library().Asset("Fuzz");
    } catch (const DataError& e) {
        return e.what();
    }
    return session.Errors();
}

// Starts from a folder that holds nothing but prefs.json, so files left beside it by one input
// cannot affect the next. The inner scope destroys the session before the folder is removed.
std::string PreferencesFile(std::string_view bytes) {
    fs::path folder = WorkFolder() / "prefs";
    fs::remove_all(folder);
    fs::create_directories(folder);
    WriteFile(folder / "prefs.json", bytes);
    std::string warnings;
    {
        Session session;
        Preferences& prefs = session.world->prefs();
        prefs.Open(folder / "prefs.json");
        prefs.SetInt("LastSavedLevelIndex", prefs.GetInt("LastSavedLevelIndex", 0) + 1);
        prefs.Save();
        // Takes warnings as well as errors, unlike Session::Errors, so a complaint below error
        // level is reported for this target too.
        for (const LogLine& line : session.log->Lines())
            if (line.level != LogLevel::Info) warnings += line.message + "\n";
    }
    fs::remove_all(folder);
    return warnings;
}

// Parsing comes before the session, so a refused script costs no world. The catch is wider than in
// the other targets: any std::runtime_error counts as a clean refusal.
std::string InputScriptFile(std::string_view bytes) {
    InputScript script;
    try {
        script = InputScript::Parse(bytes, "input.txt");
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    Session session;
    session.world->scenes().CreateScene("Play");
    for (long frame = 1; frame <= 8; ++frame) {
        // The script is fed before its frame runs, so it gets the time that frame will reach: the
        // current real time plus the 0.02 step that Frames uses.
        script.Feed(session.world->pointer(), frame, session.world->time().RealTime() + 0.02);
        session.Frames(1);
    }
    return {};
}

// Checks that the list can be read and accepted; none of the scenes it names is opened.
std::string BuildList(std::string_view bytes) {
    Session session;
    WriteFile(WorkFolder() / "build.json", bytes);
    try {
        session.world->scenes().SetBuildList(session.library().LoadBuildList());
    } catch (const DataError& e) {
        return e.what();
    }
    return {};
}

}  // namespace

std::string QuickToPlay(const std::string& sceneText) {
    nlohmann::json scene = nlohmann::json::parse(sceneText);
    std::function<void(nlohmann::json&)> hurry = [&](nlohmann::json& object) {
        if (object.contains("components"))
            for (nlohmann::json& component : object["components"])
                if (component.value("type", "") == "PhoneSpawner")
                    for (nlohmann::json& amount : component["fields"]["phoneChargeAmounts"])
                        amount = 98;       // of the template's 100
        if (object.contains("overrides"))  // the plug rig's: its track follower, its cable
            for (nlohmann::json& override : object["overrides"]) {
                if (!override.contains("fields")) continue;
                nlohmann::json& fields = override["fields"];
                if (fields.contains("spline")) fields["speed"] = 20;
                if (fields.contains("fragmentCount")) fields["fragmentCount"] = 6;
            }
        if (object.contains("children"))
            for (nlohmann::json& child : object["children"])
                hurry(child);
    };
    for (nlohmann::json& object : scene["objects"])
        hurry(object);
    return scene.dump();
}

// Throws if either text is not valid JSON, so pass it only complete saved scenes.
bool SavedScenesAgree(const std::string& first, const std::string& second) {
    return Agree(nlohmann::json::parse(first), nlohmann::json::parse(second));
}

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"scene", &Scene},
        {"scene-roundtrip", &SceneRoundTrip},
        {"template", &Template},
        {"data-asset", &DataAssetFile},
        {"preferences", &PreferencesFile},
        {"input-script", &InputScriptFile},
        {"build-list", &BuildList},
        {"level", &LevelScene, true},
        {"level-template", &LevelTemplate, true},
        {"recording", &RecordedRunFile, true},
    };
    return targets;
}

void RegisterTypes() {
    engine::RegisterEngineTypes();
    BriskCore::RegisterFrameworkTypes();
    RegisterGameTypes();
    RegisterShowcaseTypes();
}

const Target* FindTarget(std::string_view name) {
    for (const Target& target : Targets())
        if (name == target.name) return &target;
    return nullptr;
}

}  // namespace fuzzing
