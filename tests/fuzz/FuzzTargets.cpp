/*
 * Runs one fuzz input through one loader and sorts the outcome into accepted, cleanly refused or
 * faulty. FindTarget picks an entry from the table in Targets, and its function either opens the
 * bytes as text or writes them under WorkFolder for the loader to read back. Each run builds its
 * own Session, a world with recording backends and a captured log, and the text it returns comes
 * from that log or from a caught exception. State that outlives a run is the work folder, whose
 * files are overwritten by the next input, and the class state, which Session resets as it closes.
 * RegisterTypes has to run before any target.
 */
#include "FuzzTargets.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/Showcase.h"
#include "engine/EngineTypes.h"
#include "engine/core/ClassState.h"
#include "engine/data/AssetLibrary.h"
#include "engine/input/InputScript.h"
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

// A headless world as the tests make it: nothing goes to the user's files or the console.
struct Session {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::shared_ptr<CaptureLogSink> log = std::make_shared<CaptureLogSink>();

    Session() {
        world->log().AddSink(log);
        world->Service<Haptics>().UseBackend<RecordingHapticsBackend>();
        world->Service<Analytics>().UseSink<RecordingAnalyticsSink>();
        world->Service<AssetLibrary>().SetRoot(WorkFolder());
    }
    // The order matters: the world goes first, so whatever its components do to class state while
    // they are destroyed is reset too, and the next input does not inherit it.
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

// Throws if either text is not valid JSON, so pass it only complete saved scenes.
bool SavedScenesAgree(const std::string& first, const std::string& second) {
    return Agree(nlohmann::json::parse(first), nlohmann::json::parse(second));
}

// The table is static and never changes, so pointers returned by FindTarget stay valid for the
// rest of the program.
const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"scene", &Scene},
        {"scene-roundtrip", &SceneRoundTrip},
        {"template", &Template},
        {"data-asset", &DataAssetFile},
        {"preferences", &PreferencesFile},
        {"input-script", &InputScriptFile},
        {"build-list", &BuildList},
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
