#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/BlockPool.h"
#include "support/WorldFixture.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

using namespace engine;

namespace {

// Records the frame number at which each step of its routines runs.
class Stepper : public Behaviour {
public:
    std::vector<int64_t> steps;
    RoutineHandle other;

    Routine Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Mark();
            co_await NextFrame();
        }
        Mark();
    }
    Routine Scaled(double seconds) {
        Mark();
        co_await WaitSeconds(seconds);
        Mark();
    }
    Routine Real(double seconds) {
        Mark();
        co_await WaitRealSeconds(seconds);
        Mark();
    }
    Routine AwaitOther() {
        co_await WaitRoutine(other);
        Mark();
    }
    Routine Forever() {
        while (true) {
            Mark();
            co_await NextFrame();
        }
    }
    RoutineHandle mine;
    Routine StopsItself() {
        co_await NextFrame();
        StopRoutine(mine);
        Mark();  // the step goes on to its next wait
        co_await NextFrame();
        Mark();
    }

    void Mark() { steps.push_back(world().time().FrameCount()); }
};

class Routines : public testing_support::WorldFixture {
protected:
    Stepper& Make(const char* name = "S") { return *Create(name).AddComponent<Stepper>(); }
};

TEST_F(Routines, FirstStepRunsInsideStartAndEachWaitResumesNextFrame) {
    Step();  // frame 1
    auto& s = Make();
    s.StartRoutine(s.Frames(2));
    EXPECT_EQ(s.steps, (std::vector<int64_t>{1}));
    Step(3);
    EXPECT_EQ(s.steps, (std::vector<int64_t>{1, 2, 3}));
}

TEST_F(Routines, TimedWaitsAtSeveralTimeScales) {
    struct Case {
        float timeScale;
        bool real;
        double seconds;
        int64_t resumeFrame;  // the frame the second step runs in (delta 0.02 s)
    };
    const Case cases[] = {
        {1.0f, false, 0.1, 6},   // started in frame 1, 0.1 s later is frame 6
        {0.5f, false, 0.1, 11},  // half speed: twice the frames
        {0.5f, true, 0.1, 6},    // real time ignores the scale
        {0.0f, true, 0.1, 6},    // and runs while game time is frozen
        {1.0f, false, 0.0, 2},   // a zero wait still waits for the next frame
    };
    for (const Case& c : cases) {
        RestartWorld();
        world().time().SetTimeScale(c.timeScale);
        Step();
        auto& s = Make();
        s.StartRoutine(c.real ? s.Real(c.seconds) : s.Scaled(c.seconds));
        Step(30);
        ASSERT_EQ(s.steps.size(), 2u) << "scale " << c.timeScale << " real " << c.real;
        EXPECT_EQ(s.steps[1], c.resumeFrame) << "scale " << c.timeScale << " real " << c.real;
    }
}

TEST_F(Routines, ScaledWaitNeverEndsWhileTimeIsFrozen) {
    world().time().SetTimeScale(0.0f);
    Step();
    auto& s = Make();
    s.StartRoutine(s.Scaled(0.1));
    Step(50);
    EXPECT_EQ(s.steps.size(), 1u);
}

TEST_F(Routines, WaitForAnotherRoutinesEnd) {
    Step();
    auto& s = Make();
    s.other = s.StartRoutine(s.Frames(3));
    s.StartRoutine(s.AwaitOther());
    Step(6);
    // The first routine ends in frame 4; the waiter resumes once it is seen to be over.
    EXPECT_EQ(s.steps.back(), 4);
    EXPECT_FALSE(world().IsRoutineRunning(s.other));
}

TEST_F(Routines, StopByHandleAndStopAll) {
    Step();
    auto& s = Make();
    RoutineHandle a = s.StartRoutine(s.Forever());
    s.StartRoutine(s.Forever());
    Step();
    s.StopRoutine(a);
    EXPECT_FALSE(world().IsRoutineRunning(a));
    Step();
    EXPECT_EQ(s.steps.size(), 5u);  // 2 at start, 2 in frame 2, 1 in frame 3
    s.StopAllRoutines();
    Step(3);
    EXPECT_EQ(s.steps.size(), 5u);
}

TEST_F(Routines, RoutineStoppingItselfFinishesItsStepThenEnds) {
    Step();
    auto& s = Make();
    s.mine = s.StartRoutine(s.StopsItself());
    Step(3);
    EXPECT_EQ(s.steps, (std::vector<int64_t>{2}));
    EXPECT_FALSE(world().IsRoutineRunning(s.mine));
}

TEST_F(Routines, EndOnDestroyAndDeactivationButNotOnDisable) {
    Step();
    auto& disabled = Make("Disabled");
    auto& deactivated = Make("Deactivated");
    auto& destroyed = Make("Destroyed");
    RoutineHandle a = disabled.StartRoutine(disabled.Forever());
    RoutineHandle b = deactivated.StartRoutine(deactivated.Forever());
    RoutineHandle c = destroyed.StartRoutine(destroyed.Forever());
    disabled.SetEnabled(false);
    deactivated.sceneObject().SetActive(false);
    world().DestroyImmediate(&destroyed.sceneObject());
    Step(2);
    EXPECT_TRUE(world().IsRoutineRunning(a));
    EXPECT_EQ(disabled.steps.size(), 3u);
    EXPECT_FALSE(world().IsRoutineRunning(b));
    EXPECT_EQ(deactivated.steps.size(), 1u);
    EXPECT_FALSE(world().IsRoutineRunning(c));
    deactivated.sceneObject().SetActive(true);
    Step();
    EXPECT_EQ(deactivated.steps.size(), 1u);  // not resumed by reactivation
}

TEST_F(Routines, CannotStartOnInactiveObject) {
    auto& s = Make();
    s.sceneObject().SetActive(false);
    RoutineHandle handle = s.StartRoutine(s.Forever());
    EXPECT_FALSE(handle);
    EXPECT_TRUE(s.steps.empty());
    EXPECT_EQ(log().Count(LogLevel::Warning), 1u);
}

TEST_F(Routines, RoutineDestroyingItsOwnObjectEndsCleanly) {
    struct SelfDestruct : Behaviour {
        Routine Run() {
            co_await NextFrame();
            world().Destroy(&sceneObject());
            co_await NextFrame();
            ADD_FAILURE() << "resumed after its object was destroyed";
        }
    };
    Step();
    auto& s = *Create("X").AddComponent<SelfDestruct>();
    s.StartRoutine(s.Run());
    Ref<SelfDestruct> ref(&s);
    Step(4);
    EXPECT_FALSE(ref);
}

TEST_F(Routines, FailingRoutineIsLoggedAndEnds) {
    struct Failing : Behaviour {
        Routine Run() {
            co_await NextFrame();
            throw std::runtime_error("broken step");
        }
    };
    Step();
    auto& f = *Create("F").AddComponent<Failing>();
    RoutineHandle handle = f.StartRoutine(f.Run());
    Step(2);
    EXPECT_FALSE(world().IsRoutineRunning(handle));
    ASSERT_EQ(log().Count(LogLevel::Error), 1u);
}

// Restarts a timed routine as a behaviour does that must wait out a quiet spell: each start
// stops the one before. Records where each routine's frame is and which routines reached
// their end.
class Restarter : public Behaviour {
public:
    std::vector<std::uintptr_t> frames;
    std::vector<int> ended;
    RoutineHandle current;

    void Restart(int tag) {
        if (current) StopRoutine(current);
        current = StartRoutine(Timed(tag));
    }
    Routine Timed(int tag) {
        int mine = tag;  // lives in the routine's frame
        frames.push_back(reinterpret_cast<std::uintptr_t>(&mine));
        co_await WaitSeconds(0.1);
        ended.push_back(mine);
    }
};

TEST_F(Routines, AnEndedOrStoppedRoutinesFrameIsReusedByTheNextOne) {
    Step();
    auto& r = *Create("R").AddComponent<Restarter>();
    r.Restart(1);
    Step(10);  // ends on its own after 0.1 s
    EXPECT_EQ(r.ended, (std::vector<int>{1}));
    std::size_t warm = block_pool::HeapBlockCount();
    std::vector<RoutineHandle> handles;
    for (int tag = 2; tag <= 20; ++tag) {  // stopped while waiting, every frame
        r.Restart(tag);
        handles.push_back(r.current);
        Step();
    }
    EXPECT_EQ(block_pool::HeapBlockCount(), warm);
    ASSERT_EQ(r.frames.size(), 20u);
    for (std::uintptr_t frame : r.frames)
        EXPECT_EQ(frame, r.frames[0]);
    for (size_t i = 0; i + 1 < handles.size(); ++i)
        EXPECT_FALSE(world().IsRoutineRunning(handles[i]));
    EXPECT_TRUE(world().IsRoutineRunning(handles.back()));
    Step(10);
    // Only the last one waited out its time, and each read its own state from the frame.
    EXPECT_EQ(r.ended, (std::vector<int>{1, 20}));
    EXPECT_FALSE(world().IsRoutineRunning(handles.back()));
#if defined(__SANITIZE_ADDRESS__)
    // Kept for the next routine, the frame is still out of bounds for anything holding it.
    EXPECT_TRUE(__asan_address_is_poisoned(reinterpret_cast<void*>(r.frames[0])));
#endif
}

}  // namespace
