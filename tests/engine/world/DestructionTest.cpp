// Lifetimes while things are being destroyed: handlers that destroy, re-enable, re-parent,
// spawn or start routines on what is going away.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/WorldFixture.h"

using namespace engine;
using testing_support::Journal;
using testing_support::JournalOf;
using testing_support::Recorder;
using Strings = std::vector<std::string>;

namespace {

// Drives the world's destruction while handlers interfere with it. Typically a test puts a helper
// behaviour such as SelfHarm or Mover on an object, chooses what its OnDisabled or OnDestruction
// does, lets a Step bring it into the frame, and then destroys it. The outcome is read from the
// shared Journal, from Ref objects that turn empty when their target goes, and from the captured
// log. A further Step after the destruction shows whether the tick lists still hold something that
// is gone, so the journal is cleared before it.
class Destruction : public testing_support::WorldFixture {};

// Matches whole entries such as X.OnDisabled, counting from the last Journal().clear().
size_t CountOf(const std::string& entry) {
    return size_t(std::count(Journal().begin(), Journal().end(), entry));
}

// Searches the lines captured so far; an error with the same words is no match.
bool WarnedAbout(const CaptureLogSink& log, std::string_view part) {
    return std::any_of(log.Lines().begin(), log.Lines().end(), [&](const LogLine& line) {
        return line.level == LogLevel::Warning && line.message.find(part) != std::string::npos;
    });
}

// A recorder that, from one of its handlers, does one thing to itself.
class SelfHarm : public Recorder {
public:
    enum class In { Disabled, Destruction };
    enum class Act { DestroyObject, DestroyComponent, ReEnable, StartRoutine };
    In in = In::Destruction;
    Act act = Act::DestroyObject;
    int resumed = 0;

    void OnDisabled() override {
        // Recorded first, so the entry exists even if the harm below re-enters the destruction,
        // and the counts show a handler that ran twice.
        Recorder::OnDisabled();
        if (in == In::Disabled) Harm();
    }
    void OnDestruction() override {
        Recorder::OnDestruction();
        if (in == In::Destruction) Harm();
    }

private:
    // Runs inside the component's own handler, so each destroying branch re-enters a destruction
    // that is already under way for this component.
    void Harm() {
        switch (act) {
            case Act::DestroyObject:
                world().DestroyImmediate(&sceneObject());
                break;
            case Act::DestroyComponent:
                world().DestroyImmediate(this);
                break;
            case Act::ReEnable:
                SetEnabled(false);
                SetEnabled(true);
                break;
            case Act::StartRoutine:
                StartRoutine(Outlive());
                break;
        }
    }
    // Waits one frame before touching a member, so a routine that was wrongly accepted would write
    // after the component is gone.
    Routine Outlive() {
        co_await NextFrame();
        ++resumed;  // would write into a freed component
    }
};

TEST_F(Destruction, HandlersRunOnceWhateverTheyDestroy) {
    using In = SelfHarm::In;
    using Act = SelfHarm::Act;
    for (bool startWithObject : {false, true})
        for (In in : {In::Disabled, In::Destruction})
            for (Act act : {Act::DestroyObject, Act::DestroyComponent}) {
                SCOPED_TRACE(testing::Message() << "object first " << startWithObject << ", in "
                                                << int(in) << ", act " << int(act));
                Journal().clear();
                SceneObject& object = Create("X");
                Ref<SelfHarm> harm = object.AddComponent<SelfHarm>();
                harm->in = in;
                harm->act = act;
                Ref<SceneObject> objectRef(&object);
                // Gets the component through its first frame, so it is in the tick lists when the
                // destruction begins.
                Step();
                if (startWithObject)
                    world().DestroyImmediate(&object);
                else
                    world().DestroyImmediate(harm.Get());
                EXPECT_FALSE(harm);
                // One entry each, although the destructions nest: when the component goes first
                // and OnDisabled destroys the object, the object's own destruction meets the same
                // component again and must not call OnDisabled a second time.
                EXPECT_EQ(CountOf("X.OnDisabled"), 1u);
                EXPECT_EQ(CountOf("X.OnDestruction"), 1u);
                Journal().clear();
                Step();  // nothing of it is left in the frame
                EXPECT_EQ(Journal(), Strings{});
                // Destroying just the component leaves the object alive; it goes here, so the next
                // round has one X.
                if (objectRef) world().DestroyImmediate(objectRef.Get());
            }
}

TEST_F(Destruction, AComponentOnItsWayOutNeitherRunsAgainNorStartsRoutines) {
    using In = SelfHarm::In;
    using Act = SelfHarm::Act;
    for (bool wholeObject : {false, true})
        for (In in : {In::Disabled, In::Destruction})
            for (Act act : {Act::ReEnable, Act::StartRoutine}) {
                SCOPED_TRACE(testing::Message() << "whole object " << wholeObject << ", in "
                                                << int(in) << ", act " << int(act));
                Journal().clear();
                SceneObject& object = Create("X");
                Ref<SelfHarm> harm = object.AddComponent<SelfHarm>();
                harm->in = in;
                harm->act = act;
                Step();
                if (wholeObject)
                    world().DestroyImmediate(&object);
                else
                    world().DestroyImmediate(harm.Get());
                EXPECT_FALSE(harm);
                Journal().clear();
                Step(3);  // ticks or a resumed routine would reach freed memory
                EXPECT_EQ(Journal(), Strings{});
                if (act == Act::StartRoutine)
                    EXPECT_TRUE(WarnedAbout(log(), "cannot start on a component being destroyed"));
                // The plain reference is valid only when the object was spared, so the flag has to
                // be asked before using it.
                if (!wholeObject) world().DestroyImmediate(&object);
            }
}

// From its destruction handler, moves an object under the object being destroyed, or a
// child of it out, or copies a template under it.
class Mover : public Behaviour {
public:
    enum class Move { PooledUnderMe, ChildOut, CopyUnderMe };
    Move move = Move::PooledUnderMe;
    Ref<SceneObject> other;
    Ref<SceneObject> copy;
    void OnDestruction() override {
        switch (move) {
            case Move::PooledUnderMe:
                // A refused move returns false; the hierarchy under destruction is closed to
                // newcomers, even to an object that is not being destroyed itself.
                EXPECT_FALSE(other->transform().SetParent(&transform()));
                break;
            case Move::ChildOut:
                EXPECT_FALSE(other->transform().SetParent(nullptr));
                break;
            case Move::CopyUnderMe:
                copy = world().Instantiate(*other, &transform());
                break;
        }
    }
};

TEST_F(Destruction, TheHierarchyBeingDestroyedNeitherGainsNorLosesObjects) {
    struct Case {
        Mover::Move move;
        // False for the child: its move out is refused, so it is destroyed together with its
        // parent.
        bool otherSurvives;
    };
    for (Case c : {Case{Mover::Move::PooledUnderMe, true}, Case{Mover::Move::ChildOut, false},
                   Case{Mover::Move::CopyUnderMe, true}}) {
        SCOPED_TRACE(int(c.move));
        Journal().clear();
        SceneObject& dying = Create("Dying");
        SceneObject& other = Create("Other");
        other.AddComponent<Recorder>();
        if (c.move == Mover::Move::ChildOut) other.transform().SetParent(&dying.transform());
        Ref<Mover> mover = dying.AddComponent<Mover>();
        mover->move = c.move;
        mover->other = &other;
        Ref<SceneObject> otherRef(&other);
        Step();
        world().DestroyImmediate(&dying);
        EXPECT_EQ(bool(otherRef), c.otherSurvives);
        EXPECT_EQ(CountOf("Other.OnDestruction"), c.otherSurvives ? 0u : 1u);
        EXPECT_TRUE(WarnedAbout(log(), "being destroyed"));
        Journal().clear();
        Step();  // a freed object left in the tick lists would be reached here
        // One entry at most: a copy that had lived on would add a second FixedTick of its own.
        EXPECT_EQ(JournalOf({"FixedTick"}),
                  c.otherSurvives ? Strings{"Other.FixedTick"} : Strings{});
        if (otherRef) {
            // The refused move left no link to the freed parent behind.
            EXPECT_EQ(otherRef->transform().Parent(), nullptr);
            world().DestroyImmediate(otherRef.Get());
        }
    }
}

TEST_F(Destruction, ObjectsSpawnedWhileTheActiveSceneUnloadsGetTheirHandlers) {
    // Spawns one effect at run time (into the active scene) and one explicitly into its own
    // scene, as its scene unloads.
    struct Spawner : Behaviour {
        void OnDestruction() override {
            // Without a scene argument the object goes to the active scene, which has already
            // changed to Level when Main's objects are destroyed.
            world().CreateObject("Effect").AddComponent<Recorder>();
            world().CreateObject("Straggler", sceneObject().scene()).AddComponent<Recorder>();
        }
    };
    SetBuildList({"Main", "Level"});
    world().scenes().LoadSceneNow(0);
    world().CreateObject("Spawner").AddComponent<Spawner>();
    // Additive keeps Main loaded, and the Step finishes the load so that Level can take over as
    // active scene when Main goes.
    world().scenes().LoadSceneAsync(1, LoadSceneMode::Additive);
    Step();
    SceneHandle level = world().scenes().SceneByName("Level");
    std::vector<std::string> notes;
    world().scenes().activeSceneChanged.Subscribe(Delegate<SceneHandle, SceneHandle>::From(
        [&](SceneHandle from, SceneHandle to) { notes.push_back(from.Name() + ">" + to.Name()); }));
    world().scenes().sceneUnloaded.Subscribe(Delegate<SceneHandle>::From(
        [&](SceneHandle scene) { notes.push_back("unloaded " + scene.Name()); }));

    world().scenes().UnloadSceneAsync("Main");
    Step();
    // The order matters: the new active scene is announced before the old one is reported
    // unloaded.
    EXPECT_EQ(notes, (Strings{"Main>Level", "unloaded Main"}));
    // The run-time spawn went to the scene that became active and lives on.
    ASSERT_EQ(level.Get()->ObjectCount(), 1u);
    SceneObject* effect = level.Get()->RootObjects().front();
    EXPECT_EQ(effect->Name(), "Effect");
    // The one put into the scene that was going went with it, through its handlers.
    EXPECT_EQ(JournalOf({"OnCreation", "OnDestruction"}),
              (Strings{"Effect.OnCreation", "Straggler.OnCreation", "Straggler.OnDestruction"}));
    Journal().clear();
    Step();
    EXPECT_EQ(JournalOf({"Tick"}), Strings{"Effect.Tick"});
}

TEST_F(Destruction, QuittingFromAQuitOrDestructionHandlerIsIgnored) {
    struct Quitter : Recorder {
        void OnApplicationQuit() override {
            Recorder::OnApplicationQuit();
            world().Quit();
        }
        void OnDestruction() override {
            Recorder::OnDestruction();
            world().Quit();
        }
    };
    Create("Q").AddComponent<Quitter>();
    Step();
    Journal().clear();
    world().Quit();
    EXPECT_TRUE(world().HasQuit());
    // Each handler appears once, so the nested calls to Quit started no second round.
    EXPECT_EQ(Journal(), (Strings{"Q.OnApplicationQuit", "Q.OnDisabled", "Q.OnDestruction"}));
}

// Destroys itself (or its whole object) at once from its creation handler, when armed.
class Vanisher : public Behaviour {
public:
    bool armed = false;
    bool wholeObject = false;
    void OnCreation() override {
        // The original is made unarmed, so its own creation passes; the copies arrive armed and
        // act.
        if (!armed) return;
        if (wholeObject)
            world().DestroyImmediate(&sceneObject());
        else
            world().DestroyImmediate(this);
    }
    static void Describe(TypeBuilder<Vanisher>& type) {
        // Both flags are described so that a copy starts with the original's values; with the
        // default armed = false it would survive.
        type.Base<Behaviour>().Field<&Vanisher::armed>("armed").Field<&Vanisher::wholeObject>(
            "wholeObject");
    }
};

TEST_F(Destruction, WhatCreationHandlersDestroyComesBackAbsent) {
    struct Immediate : Behaviour {
        void OnCreation() override { world().DestroyImmediate(this); }
    };
    SceneObject& host = Create("Host");
    // The component is gone before AddComponent returns, so the reference comes back empty instead
    // of dangling.
    EXPECT_FALSE(host.AddComponent<Immediate>());
    EXPECT_EQ(host.GetComponent<Immediate>(), nullptr);

    SceneObject& original = Create("Original");
    Ref<Vanisher> unarmed = original.AddComponent<Vanisher>();
    ASSERT_TRUE(unarmed);
    unarmed->wholeObject = true;
    unarmed->armed = true;  // its copies vanish with their object as they are made
    EXPECT_FALSE(world().Instantiate(original));
    EXPECT_FALSE(world().Instantiate(original, Vector3{1, 2, 3}, IdentityRotation()));
    EXPECT_EQ(world().scenes().ActiveScene().Get()->ObjectCount(), 2u);  // host and original
}

// What a finder found from its handlers, kept where it outlives the finder.
std::vector<const Behaviour*> g_found;

// Searches for its own type from both handlers, at moments when it is itself still in memory but
// on its way out.
struct Finder : Behaviour {
    void OnDisabled() override { g_found.push_back(world().FindFirstOfType<Finder>()); }
    void OnDestruction() override { g_found.push_back(world().FindFirstOfType<Finder>()); }
};

TEST_F(Destruction, LookupsDoNotFindAComponentBeingDestroyed) {
    Ref<Finder> first = Create("First").AddComponent<Finder>();
    Ref<Finder> second = Create("Second").AddComponent<Finder>();
    // Shows that First is the one normally found, so getting Second later is due to the
    // destruction and not to the search order.
    EXPECT_EQ(world().FindFirstOfType<Finder>(), first.Get());
    const Behaviour* secondPointer = second.Get();
    g_found.clear();
    world().DestroyImmediate(first.Get());
    // One answer from OnDisabled and one from OnDestruction; both skip First and still find Second
    // instead of giving up.
    EXPECT_EQ(g_found, (std::vector<const Behaviour*>{secondPointer, secondPointer}));
}

}  // namespace
