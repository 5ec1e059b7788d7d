/*
 * Pins down when a behaviour's handlers run. Recorder components write their handler calls into
 * the shared Journal, the tests advance the world with Step, and the expected lists state both the
 * calls and their order; clearing the journal first leaves out the start-up entries. One Step is
 * normally a frame of 0.02 s with one fixed tick, unless a test changes delta or the time scale.
 * Small local behaviours destroy, spawn or throw from inside a tick, to show what the rest of that
 * frame still does.
 */
#include <gtest/gtest.h>

#include "support/WorldFixture.h"

using namespace engine;
using testing_support::Journal;
using testing_support::JournalOf;
using testing_support::OrderedRecorder;
using testing_support::Recorder;
using Strings = std::vector<std::string>;

class Lifecycle : public testing_support::WorldFixture {};

TEST_F(Lifecycle, HandlersRunInOrderAndTicksWaitForFirstFrame) {
    Create("A").AddComponent<Recorder>();
    EXPECT_EQ(Journal(), (Strings{"A.OnCreation", "A.OnEnabled"}));
    Journal().clear();
    Step();
    // The start-up handlers ran inside AddComponent, so the frame adds OnFirstFrame, which comes
    // even before the first FixedTick.
    EXPECT_EQ(Journal(), (Strings{"A.OnFirstFrame", "A.FixedTick", "A.Tick", "A.LateTick"}));
}

TEST_F(Lifecycle, ComponentAddedDuringATickStartsNextFrame) {
    struct Spawner : Behaviour {
        bool spawned = false;
        void Tick() override {
            if (spawned) return;
            spawned = true;
            world().CreateObject("Late").AddComponent<Recorder>();
        }
    };
    Create("S").AddComponent<Spawner>();
    Step();
    // The frame that spawned it runs neither its Tick nor its LateTick, although LateTick was
    // still to come.
    EXPECT_EQ(Journal(), (Strings{"Late.OnCreation", "Late.OnEnabled"}));
    Journal().clear();
    Step();
    EXPECT_EQ(Journal().front(), "Late.OnFirstFrame");
}

TEST_F(Lifecycle, DisableAndEnableRunHandlersAndStopTicks) {
    auto& recorder = *Create("A").AddComponent<Recorder>();
    Step();
    Journal().clear();
    recorder.SetEnabled(false);
    Step();
    recorder.SetEnabled(true);
    Step();
    // The frame spent disabled leaves no entry, and enabling again brings no second OnFirstFrame.
    EXPECT_EQ(Journal(),
              (Strings{"A.OnDisabled", "A.OnEnabled", "A.FixedTick", "A.Tick", "A.LateTick"}));
}

TEST_F(Lifecycle, InactiveObjectDefersHandlersToFirstActivation) {
    auto& object = Create("A");
    object.SetActive(false);
    auto& recorder = *object.AddComponent<Recorder>();
    // Switching off and on while inactive is not reported later: activation sees only the final
    // state.
    recorder.SetEnabled(false);
    recorder.SetEnabled(true);
    Step(2);
    EXPECT_TRUE(Journal().empty());
    object.SetActive(true);
    EXPECT_EQ(Journal(), (Strings{"A.OnCreation", "A.OnEnabled"}));
    object.SetActive(false);
    object.SetActive(true);
    // OnCreation belongs to the first activation alone; going inactive and back repeats just the
    // disabled and enabled pair.
    EXPECT_EQ(Journal(), (Strings{"A.OnCreation", "A.OnEnabled", "A.OnDisabled", "A.OnEnabled"}));
}

TEST_F(Lifecycle, DisabledComponentGetsOnCreationButNotFirstFrame) {
    auto& object = Create("A");
    object.SetActive(false);
    auto& recorder = *object.AddComponent<Recorder>();
    recorder.SetEnabled(false);
    object.SetActive(true);
    Step();
    // OnCreation depends on the object being active and not on the component being enabled.
    EXPECT_EQ(Journal(), (Strings{"A.OnCreation"}));
    recorder.SetEnabled(true);
    Step();
    EXPECT_EQ(JournalOf({"OnEnabled", "OnFirstFrame"}), (Strings{"A.OnEnabled", "A.OnFirstFrame"}));
}

TEST_F(Lifecycle, ParentDeactivationReachesChildren) {
    auto& parent = Create("P");
    auto& child = Create("C");
    child.transform().SetParent(&parent.transform());
    child.AddComponent<Recorder>();
    Journal().clear();
    parent.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    // The child's own flag is untouched, which is how it comes back by itself when the parent
    // does.
    EXPECT_TRUE(child.ActiveSelf());
    Step();
    parent.SetActive(true);
    EXPECT_EQ(Journal(), (Strings{"C.OnDisabled", "C.OnEnabled"}));
}

TEST_F(Lifecycle, ExecutionOrderOrdersTypesWithinEveryPhase) {
    // Created in the reverse of the expected order, so creation order cannot produce the result by
    // chance.
    Create("Late").AddComponent<OrderedRecorder<10>>();
    Create("Default").AddComponent<Recorder>();
    Create("Early").AddComponent<OrderedRecorder<-10>>();
    Journal().clear();
    Step();
    EXPECT_EQ(JournalOf({"OnFirstFrame"}),
              (Strings{"Early.OnFirstFrame", "Default.OnFirstFrame", "Late.OnFirstFrame"}));
    EXPECT_EQ(JournalOf({"Tick"}), (Strings{"Early.Tick", "Default.Tick", "Late.Tick"}));
    EXPECT_EQ(JournalOf({"LateTick"}),
              (Strings{"Early.LateTick", "Default.LateTick", "Late.LateTick"}));
}

TEST_F(Lifecycle, ConstructionRunsHandlersInPhaseOrderOnceEverythingExists) {
    {
        World::ConstructionScope scope(world());
        Create("B").AddComponent<OrderedRecorder<5>>();
        Create("A").AddComponent<Recorder>();
        EXPECT_TRUE(Journal().empty());
    }
    // A comes before B because the plain Recorder sorts ahead of order 5; each component gets both
    // handlers before the next one starts.
    EXPECT_EQ(Journal(), (Strings{"A.OnCreation", "A.OnEnabled", "B.OnCreation", "B.OnEnabled"}));
}

TEST_F(Lifecycle, DestroyTakesEffectAtEndOfFrame) {
    struct Killer : Behaviour {
        Ref<SceneObject> victim;
        // Destroy only marks the victim, so it still finishes this frame's Tick and LateTick.
        void Tick() override { world().Destroy(victim.Get()); }
    };
    auto& killer = *Create("Killer").AddComponent<Killer>();
    auto& victim = Create("Victim");
    victim.AddComponent<Recorder>();
    killer.victim = &victim;
    Ref<SceneObject> ref(&victim);
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(
        JournalOf({"Tick", "LateTick", "OnDisabled", "OnDestruction"}),
        (Strings{"Victim.Tick", "Victim.LateTick", "Victim.OnDisabled", "Victim.OnDestruction"}));
}

TEST_F(Lifecycle, DelayedDestroyWaitsForScaledTime) {
    auto& object = Create("A");
    Ref<SceneObject> ref(&object);
    world().Destroy(&object, 0.1f);
    Step(4);  // 0.08 s
    EXPECT_TRUE(ref);
    world().time().SetTimeScale(0.0f);
    // Ten frozen frames add no game time, so the wait stays at 0.08 of 0.1 s until one more
    // running frame completes it.
    Step(10);
    EXPECT_TRUE(ref);
    world().time().SetTimeScale(1.0f);
    Step(1);
    EXPECT_FALSE(ref);
}

TEST_F(Lifecycle, DelaysAskedForInAFixedTickCountFromTheFramesGameTime) {
    // Frames of 0.035 s with 0.02 s fixed steps: the first frame's one fixed step stands at
    // 0.02 while the frame is at 0.035.
    struct Asker : Behaviour {
        Ref<SceneObject> victim;
        bool asked = false;
        bool resumed = false;
        void FixedTick() override {
            if (asked) return;
            asked = true;
            // Due at 0.035 + 0.05 = 0.085 by the frame's time; counted from the fixed step it
            // would be 0.02 + 0.05 = 0.07 and fall due one frame too early.
            world().Destroy(victim.Get(), 0.05f);
            StartRoutine(Wait());
        }
        Routine Wait() {
            co_await WaitSeconds(0.05);
            resumed = true;
        }
    };
    delta = 0.035;
    auto& asker = *Create("Asker").AddComponent<Asker>();
    asker.victim = &Create("Victim");
    Step(2);  // 0.07: only 0.035 after the frame that asked
    EXPECT_TRUE(asker.victim);
    EXPECT_FALSE(asker.resumed);
    Step();  // 0.105
    EXPECT_FALSE(asker.victim);
    EXPECT_TRUE(asker.resumed);
}

TEST_F(Lifecycle, DestroyImmediateRunsChildrenFirstAndInvalidatesReferences) {
    auto& parent = Create("P");
    auto& child = Create("C");
    child.transform().SetParent(&parent.transform());
    parent.AddComponent<Recorder>();
    auto& recorder = *child.AddComponent<Recorder>();
    Ref<Recorder> componentRef(&recorder);
    Ref<SceneObject> childRef(&child);
    Journal().clear();
    world().DestroyImmediate(&parent);
    // Children go before their parent, and each component is disabled right before its own
    // destruction handler.
    EXPECT_EQ(Journal(),
              (Strings{"C.OnDisabled", "C.OnDestruction", "P.OnDisabled", "P.OnDestruction"}));
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(componentRef.Get(), nullptr);
}

TEST_F(Lifecycle, DestroyingAComponentLeavesItsObject) {
    auto& object = Create("A");
    auto& recorder = *object.AddComponent<Recorder>();
    world().Destroy(&recorder);
    Step();
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(JournalOf({"OnDestruction"}), (Strings{"A.OnDestruction"}));
}

TEST_F(Lifecycle, HandlerDestroyingAnotherComponentMidPhaseIsSafe) {
    struct Killer : Behaviour {
        Ref<SceneObject> victim;
        // In the second frame the reference is already empty, so this call also has to cope with
        // null.
        void Tick() override { world().DestroyImmediate(victim.Get()); }
    };
    auto& killer = *Create("Killer").AddComponent<Killer>();
    auto& victim = Create("Victim");
    victim.AddComponent<Recorder>();
    killer.victim = &victim;
    Step(2);
    // The killer was created first and ticks first, so the victim is gone before its turn in the
    // same phase.
    EXPECT_EQ(JournalOf({"Tick"}), Strings{});
}

TEST_F(Lifecycle, ObjectsNeverActivatedGetNoDestructionHandler) {
    auto& object = Create("A");
    object.SetActive(false);
    object.AddComponent<Recorder>();
    world().DestroyImmediate(&object);
    // The destruction handler is paired with OnCreation, which an object that was never active did
    // not get.
    EXPECT_TRUE(Journal().empty());
}

TEST_F(Lifecycle, QuitRunsQuitHandlersBeforeDestruction) {
    Create("A").AddComponent<Recorder>();
    Create("B").AddComponent<Recorder>();
    Step();
    Journal().clear();
    world().Quit();
    // Both quit handlers run while both objects still exist; then the objects go one by one, each
    // disabled and destroyed before the next.
    EXPECT_EQ(Journal(), (Strings{"A.OnApplicationQuit", "B.OnApplicationQuit", "A.OnDisabled",
                                  "A.OnDestruction", "B.OnDisabled", "B.OnDestruction"}));
}

TEST_F(Lifecycle, FailingHandlerIsLoggedAndTheFrameGoesOn) {
    struct Thrower : Behaviour {
        void Tick() override { throw std::runtime_error("boom"); }
    };
    Create("T").AddComponent<Thrower>();
    Create("A").AddComponent<Recorder>();
    Step();
    // T was created first, so its throw comes before A's turn and must not cost A its tick.
    EXPECT_EQ(JournalOf({"Tick"}), (Strings{"A.Tick"}));
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
}
