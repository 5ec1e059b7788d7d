/*
 * Drives scene loading, unloading and activation through a real world whose frames are advanced by
 * hand with Step(). A test makes a request, checks what already holds, then steps and checks what
 * the queued scene work did. Two records carry the evidence: the fixture's events list, filled by
 * the manager's notifications, and the Journal, filled by Recorder components as their handlers
 * run. Main is usually opened first with LoadSceneNow(0) and the records cleared after it, so that
 * what remains comes from the operation under test.
 */
#include <gtest/gtest.h>

#include "support/WorldFixture.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;
using Strings = std::vector<std::string>;

namespace {

class Scenes : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // Each scene holds one recorder object named after it.
        auto source = [](const char* objectName) {
            // The returned lambda outlives this call, so it keeps its own copy of the pointer. The
            // names passed in are string literals, which live as long as the program.
            return [objectName](World& w, Scene& s) {
                w.CreateObject(objectName, s).AddComponent<Recorder>();
            };
        };
        // The position in this list is the build index: Main is 0, Level1 is 1 and Level2 is 2.
        // Tests use the number and the name interchangeably, so reordering the entries breaks
        // those that use numbers.
        SetBuildList(
            {{"Main", source("MainObject")}, {"Level1", source("L1")}, {"Level2", source("L2")}});
        auto& scenes = world().scenes();
        scenes.sceneLoaded.Subscribe(
            Delegate<SceneHandle, LoadSceneMode>::From([this](SceneHandle s, LoadSceneMode m) {
                events.push_back("loaded " + s.Name() +
                                 (m == LoadSceneMode::Single ? " single" : " additive"));
            }));
        scenes.sceneUnloaded.Subscribe(Delegate<SceneHandle>::From(
            [this](SceneHandle s) { events.push_back("unloaded " + s.Name()); }));
        scenes.activeSceneChanged.Subscribe(
            Delegate<SceneHandle, SceneHandle>::From([this](SceneHandle a, SceneHandle b) {
                // An empty name is written as "-", so a change from no scene to Main reads "active
                // - -> Main".
                events.push_back("active " + (a.Name().empty() ? "-" : a.Name()) + " -> " +
                                 (b.Name().empty() ? "-" : b.Name()));
            }));
    }

    SceneManager& scenes() { return world().scenes(); }
    // Notifications as text in the order they arrived, so one comparison checks both what was sent
    // and in which order.
    std::vector<std::string> events;
};

TEST_F(Scenes, LoadIsListedAtOnceAndBuiltOnALaterFrame) {
    scenes().LoadSceneNow(0);
    events.clear();
    Journal().clear();
    auto operation = scenes().LoadSceneAsync("Level1", LoadSceneMode::Additive);
    ASSERT_TRUE(operation);
    SceneHandle level = scenes().SceneByName("Level1");
    EXPECT_TRUE(level.IsValid());
    EXPECT_FALSE(level.IsLoaded());
    EXPECT_FALSE(operation->IsDone());
    // Main plus Level1, which counts as soon as it is requested although nothing in it is built
    // yet.
    EXPECT_EQ(scenes().SceneCount(), 2);
    // The request does not run the scene's source: no Recorder exists for Level1 until the step
    // below.
    EXPECT_TRUE(Journal().empty());
    Step();
    EXPECT_TRUE(level.IsLoaded());
    EXPECT_TRUE(operation->IsDone());
    EXPECT_FLOAT_EQ(operation->Progress(), 1.0f);
    EXPECT_EQ(events, (Strings{"loaded Level1 additive"}));
    EXPECT_EQ(scenes().ActiveScene().Name(), "Main");  // additive leaves the active scene
    EXPECT_EQ(Journal().front(), "L1.OnCreation");
}

TEST_F(Scenes, EveryOpenSceneHasAnIdOfItsOwn) {
    // The persistent scene takes the first id; an id read before it was set (garbage on the
    // stack) once let an open scene share it, and its load then built the persistent scene.
    EXPECT_EQ(scenes().PersistentScene().Id(), 1u);
    scenes().LoadSceneNow(0);
    scenes().LoadSceneAsync("Level1", LoadSceneMode::Additive);
    scenes().LoadSceneAsync("Level2", LoadSceneMode::Additive);
    Step();
    for (int i = 0; i < scenes().SceneCount(); ++i) {
        SceneHandle scene = scenes().SceneAt(i);
        EXPECT_NE(scene.Id(), scenes().PersistentScene().Id());
        // Looking the id up has to lead back to the very scene the handle resolves to; with a
        // shared id one of the two would find the other's scene.
        EXPECT_EQ(scenes().FindScene(scene.Id()), scene.Get());
    }
}

TEST_F(Scenes, HandlersRunBeforeTheLoadedNotification) {
    scenes().LoadSceneNow(0);
    Journal().clear();
    // Writes to the Journal rather than to events, so that the notification and the component
    // handlers fall into one ordered list.
    scenes().sceneLoaded.Subscribe(Delegate<SceneHandle, LoadSceneMode>::From(
        [](SceneHandle, LoadSceneMode) { Journal().push_back("notified"); }));
    scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    Step();
    // Only the first three entries are compared, which leaves out whatever the Recorder notes
    // later in the frame.
    EXPECT_EQ(Strings(Journal().begin(), Journal().begin() + 3),
              (Strings{"L1.OnCreation", "L1.OnEnabled", "notified"}));
}

TEST_F(Scenes, SingleModeUnloadsTheOthersAndKeepsThePersistentScene) {
    scenes().LoadSceneNow(0);
    scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    Step();
    SceneObject& kept = Create("Kept");
    // Kept was made in Main, which is still active after an additive load. Without this call it
    // would be destroyed along with Main.
    world().KeepAcrossLoads(kept);
    Ref<SceneObject> keptRef(&kept);
    events.clear();
    scenes().LoadSceneAsync("Level2", LoadSceneMode::Single);
    Step();
    // The new scene becomes active first, the old ones go in the order they were opened, and the
    // loaded notification comes last.
    EXPECT_EQ(events, (Strings{"active Main -> Level2", "unloaded Main", "unloaded Level1",
                               "loaded Level2 single"}));
    // The persistent scene is not counted, although it is still there and holds Kept.
    EXPECT_EQ(scenes().SceneCount(), 1);
    EXPECT_TRUE(keptRef);
    EXPECT_EQ(&keptRef->scene(), &scenes().PersistentScene());
    // Kept carries no Recorder, so the first one found can be L2's only if those of Main and
    // Level1 are gone.
    EXPECT_EQ(world().FindFirstOfType<Recorder>()->sceneObject().Name(), "L2");
}

TEST_F(Scenes, ASingleModeLoadMakesTheNewSceneActiveBeforeTheOldOnesGo) {
    // Notes, as the old scene's objects go, which scene is active and where a spawn lands.
    struct Witness : Behaviour {
        // Runs while Main is being torn down. CreateObject without a scene uses the active one, so
        // the spawn lands in Level1 and survives; were Main still active, it would land in the
        // scene that is going away.
        void OnDestruction() override {
            Journal().push_back("active " + world().scenes().ActiveScene().Name());
            Journal().push_back("spawned in " + world().CreateObject("Spawn").scene().Name());
        }
    };
    scenes().LoadSceneNow(0);
    // Made after MainObject, and its two notes are expected after MainObject's destruction. It has
    // no Recorder, so those two notes are all it adds.
    Create("Witness").AddComponent<Witness>();
    scenes().sceneUnloaded.Subscribe(Delegate<SceneHandle>::From(
        [](SceneHandle s) { Journal().push_back("unloaded " + s.Name()); }));
    scenes().activeSceneChanged.Subscribe(
        Delegate<SceneHandle, SceneHandle>::From([](SceneHandle from, SceneHandle to) {
            // The scene that is about to go is still open when it stops being active.
            Journal().push_back("active " + from.Name() + " -> " + to.Name() +
                                (from.IsValid() ? " (still open)" : ""));
        }));
    Journal().clear();
    scenes().LoadSceneAsync("Level1", LoadSceneMode::Single);
    Step();
    EXPECT_EQ(Strings(Journal().begin(), Journal().begin() + 7),
              (Strings{"active Main -> Level1 (still open)", "MainObject.OnDisabled",
                       "MainObject.OnDestruction", "active Level1", "spawned in Level1",
                       "unloaded Main", "L1.OnCreation"}));
    // Counted after the step: exactly one spawn means it was made once and was not swept away with
    // Main.
    int spawns = 0;
    for (SceneObject* object : scenes().SceneByName("Level1").Get()->Objects())
        spawns += object->Name() == "Spawn";
    EXPECT_EQ(spawns, 1);
}

TEST_F(Scenes, LoadedScenesNeverShareThePersistentScenesId) {
    // A fresh world's manager may sit where the last one was, so try a few in a row.
    for (int run = 0; run < 3; ++run) {
        RestartWorld();
        // The build list belongs to the world that was just replaced, so each run sets it again.
        SetBuildList({{"Main", [](World& w, Scene& s) { w.CreateObject("MainObject", s); }}});
        SceneHandle main = scenes().LoadSceneNow(0);
        // Stops the test on a null scene, because the checks below dereference it.
        ASSERT_NE(main.Get(), nullptr) << "run " << run;
        EXPECT_NE(main.Get(), &scenes().PersistentScene()) << "run " << run;
        // The one object shows that the source filled this scene and not another.
        EXPECT_EQ(main.Get()->ObjectCount(), 1u) << "run " << run;
    }
}

TEST_F(Scenes, AChainOfRequestsKeepsItsOrder) {
    scenes().LoadSceneNow(0);
    events.clear();
    scenes().LoadSceneAsync(0, LoadSceneMode::Single);
    // Level1 is already listed when the single-mode load is carried out, yet it was requested
    // after that load, so it must not be unloaded with the old Main.
    scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    EXPECT_EQ(scenes().SceneCount(), 3);  // the old main, the new main and the level
    Step();
    EXPECT_EQ(events, (Strings{"active Main -> Main", "unloaded Main", "loaded Main single",
                               "loaded Level1 additive"}));
    // The new Main and Level1; the old Main, the third scene counted above, is gone.
    EXPECT_EQ(scenes().SceneCount(), 2);
}

TEST_F(Scenes, RequestMadeDuringSceneWorkWaitsForTheNextFrame) {
    scenes().LoadSceneNow(0);
    bool requested = false;
    scenes().sceneLoaded.Subscribe(
        Delegate<SceneHandle, LoadSceneMode>::From([&](SceneHandle s, LoadSceneMode) {
            // This handler also hears of Level2 once that loads. The name check and the flag
            // together keep it to a single request.
            if (s.Name() == "Level1" && !requested) {
                requested = true;
                scenes().LoadSceneAsync(2, LoadSceneMode::Additive);
            }
        }));
    scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    Step();
    // The request came in the middle of this step's scene work, so it is left for the next step
    // and not added to the running batch.
    EXPECT_FALSE(scenes().SceneByName("Level2").IsLoaded());
    Step();
    EXPECT_TRUE(scenes().SceneByName("Level2").IsLoaded());
}

TEST_F(Scenes, LoadDelayFramesPostponeTheBuild) {
    scenes().LoadSceneNow(0);
    scenes().SetLoadDelayFrames(3);
    scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    // With a delay of 3 the scene is still unbuilt after two steps and is built in the third.
    // Without a delay, one step is enough, as in the other tests.
    Step(2);
    EXPECT_FALSE(scenes().SceneByName("Level1").IsLoaded());
    Step();
    EXPECT_TRUE(scenes().SceneByName("Level1").IsLoaded());
}

TEST_F(Scenes, UnloadKeepsTheSceneListedUntilItsObjectsAreGone) {
    scenes().LoadSceneNow(0);
    scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    Step();
    events.clear();
    Journal().clear();
    auto operation = scenes().UnloadSceneAsync("Level1");
    // Found by name after the unload was requested, which works because the scene stays listed
    // until the step.
    SceneHandle level = scenes().SceneByName("Level1");
    EXPECT_TRUE(level.IsValid());
    Step();
    EXPECT_FALSE(level.IsValid());
    EXPECT_EQ(level.Name(), "Level1");  // still readable in notifications and afterwards
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(events, (Strings{"unloaded Level1"}));
    // JournalOf picks out the two named handlers, so other entries from the Recorder do not
    // disturb the comparison.
    EXPECT_EQ(testing_support::JournalOf({"OnDisabled", "OnDestruction"}),
              (Strings{"L1.OnDisabled", "L1.OnDestruction"}));
}

TEST_F(Scenes, UnloadingTheActiveScenePicksAnother) {
    scenes().LoadSceneNow(0);
    scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    Step();
    events.clear();
    scenes().UnloadSceneAsync(0);
    Step();
    // Level1 is the only scene left to take over, and it does so before Main is reported as
    // unloaded.
    EXPECT_EQ(events, (Strings{"active Main -> Level1", "unloaded Main"}));
    EXPECT_EQ(Create("New").scene().Name(), "Level1");
}

TEST_F(Scenes, UnknownScenesAreLoggedAndIgnored) {
    scenes().LoadSceneNow(0);
    events.clear();
    EXPECT_FALSE(scenes().LoadSceneAsync("Nowhere", LoadSceneMode::Additive));
    // The list ends at index 2. Single mode makes this the sharper case: a refused request must
    // not unload Main either.
    EXPECT_FALSE(scenes().LoadSceneAsync(7, LoadSceneMode::Single));
    EXPECT_FALSE(scenes().UnloadSceneAsync("Level2"));  // in the build, but not open
    // Gives any wrongly queued work a chance to run before the checks.
    Step();
    EXPECT_EQ(scenes().SceneCount(), 1);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Scene \"Nowhere\" is not in the build list"));
    // One error for each of the three refused calls.
    EXPECT_EQ(log().Count(LogLevel::Error), 3u);
}

TEST_F(Scenes, FailingSourceLoadsNothing) {
    SetBuildList({{"Main", {}}, {"Broken", [](World& w, Scene& s) {
                                     // Half already exists with its Recorder when the source
                                     // throws. The empty Journal below shows that none of its
                                     // handlers ran, neither on creation nor on removal.
                                     w.CreateObject("Half", s).AddComponent<Recorder>();
                                     throw std::runtime_error("bad data at objects[1]");
                                 }}});
    scenes().LoadSceneNow(0);
    events.clear();
    // Single mode would unload Main, so this also checks that the old scene is given up only once
    // the new one has been built.
    scenes().LoadSceneAsync(1, LoadSceneMode::Single);
    Step();
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(scenes().SceneByName("Broken").IsValid());
    EXPECT_EQ(scenes().ActiveScene().Name(), "Main");  // nothing half-applied
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Scene \"Broken\" could not be loaded: bad data at objects[1]"));
}

// A load that gives no scene is reported once, in place of scene-loaded: a refusal during the
// request, a scene that does not build at its scene work. What a listener makes then (an error
// screen) is an ordinary object that runs.
TEST_F(Scenes, LoadsThatGiveNoSceneAreReportedOnceWithWhatWentWrong) {
    // Calls the manager directly to pass the second argument, the name that the refusal messages
    // quote in brackets.
    scenes().SetBuildList(
        {{"Main", {}},
         {"Broken",
          [](World&, Scene&) {
              throw std::runtime_error("scenes/Broken.json: objects[1]: expected a number");
          }}},
        "build.json");
    scenes().LoadSceneNow(0);
    Strings failures;
    uint64_t failedId = 0;
    scenes().sceneLoadFailed.Subscribe(
        Delegate<const SceneLoadFailure&>::From([&](const SceneLoadFailure& f) {
            // A scene id of 0 marks a request refused before any scene was listed. The parts are
            // joined with "|", so an unknown name gives "Nowhere|-1|never listed|" and then the
            // message.
            failures.push_back(f.sceneName + "|" + std::to_string(f.buildIndex) + "|" +
                               (f.sceneId ? "was listed" : "never listed") + "|" + f.message);
            failedId = f.sceneId;
            if (f.sceneId) world().CreateObject("Shown").AddComponent<Recorder>();
        }));
    events.clear();
    Journal().clear();

    EXPECT_FALSE(scenes().LoadSceneAsync("Nowhere", LoadSceneMode::Additive));
    EXPECT_FALSE(scenes().LoadSceneAsync(7, LoadSceneMode::Single));
    // Both refusals are reported inside the call, before any step. A request by name has no index
    // and shows -1; a request by index has no name and starts with an empty part.
    EXPECT_EQ(failures, (Strings{"Nowhere|-1|never listed|Scene \"Nowhere\" is not in the build "
                                 "list (build.json)",
                                 "|7|never listed|Scene with build index 7 is not in the build "
                                 "list (build.json)"}));
    failures.clear();
    scenes().LoadSceneAsync("Broken", LoadSceneMode::Single);
    // Taken while the scene is still listed; after the step the name no longer finds it, and the
    // id is compared with the one in the report.
    uint64_t listed = scenes().SceneByName("Broken").Id();
    EXPECT_TRUE(failures.empty());  // it is built at a later scene work
    Step();
    EXPECT_EQ(failures, (Strings{"Broken|1|was listed|Scene \"Broken\" could not be loaded: "
                                 "scenes/Broken.json: objects[1]: expected a number"}));
    EXPECT_EQ(failedId, listed);
    EXPECT_FALSE(scenes().SceneByName("Broken").IsValid());
    // Shown was made during scene work, and its handlers ran within the same step.
    EXPECT_EQ(testing_support::JournalOf({"OnCreation", "OnEnabled"}),
              (Strings{"Shown.OnCreation", "Shown.OnEnabled"}));
    Step(3);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_TRUE(events.empty());  // no scene-loaded, and Main was neither unloaded nor left
    EXPECT_EQ(scenes().ActiveScene().Name(), "Main");
}

TEST_F(Scenes, CreateSetActiveAndMoveObjects) {
    scenes().LoadSceneNow(0);
    events.clear();
    SceneHandle extra = scenes().CreateScene("Extra");
    // A scene made in code has no place in the build list.
    EXPECT_EQ(extra.BuildIndex(), -1);
    EXPECT_TRUE(scenes().SetActiveScene(extra));
    EXPECT_EQ(events, (Strings{"active Main -> Extra"}));
    SceneObject& object = Create("Made");
    EXPECT_EQ(&object.scene(), extra.Get());
    EXPECT_TRUE(scenes().MoveObjectToScene(object, scenes().SceneByName("Main")));
    EXPECT_EQ(object.scene().Name(), "Main");
    // Made in Extra, the active scene; setting the parent then carries it over to Main.
    SceneObject& child = Create("Child");
    child.transform().SetParent(&object.transform());
    EXPECT_EQ(child.scene().Name(), "Main");  // a child lives in its parent's scene
    // Refused because the object has a parent; moving it alone would separate it from its parent's
    // scene.
    EXPECT_FALSE(scenes().MoveObjectToScene(child, extra));
}

TEST_F(Scenes, OnlyRootObjectsAreKeptAcrossLoads) {
    scenes().LoadSceneNow(0);
    SceneObject& parent = Create("P");
    SceneObject& child = Create("C");
    child.transform().SetParent(&parent.transform());
    // Not a root, so the call only logs a warning and the child stays in Main.
    world().KeepAcrossLoads(child);
    EXPECT_EQ(child.scene().Name(), "Main");
    EXPECT_EQ(log().Count(LogLevel::Warning), 1u);
    world().KeepAcrossLoads(parent);
    // The child was never moved itself; it followed its parent.
    EXPECT_EQ(&child.scene(), &scenes().PersistentScene());
}

}  // namespace
