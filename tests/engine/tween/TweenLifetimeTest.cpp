/*
 * Checks how tweens end and what their handles do afterwards: by running out, by Kill, through
 * their target or owner being destroyed, through the world being replaced, or through an
 * exception. The tests drive frames of 0.02 s with Step and count completions and writes in locals
 * captured by reference. A handle is expected to go dead with its tween and to stay so, even when
 * the tween's storage is given to a new one. The later tests start and kill tweens from inside
 * callbacks, setters and a routine.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

#include "TweenFixture.h"
#include "engine/core/BlockPool.h"

using namespace engine;
using testing_support::Near;

namespace {

class TweenLifetime : public testing_support::TweenFixture {};

TEST_F(TweenLifetime, KillStopsWhereItIsKillWithCompletionJumpsToTheEndOnce) {
    struct Case {
        const char* what;
        int framesBefore;  // frames advanced before the kill
        bool complete;
        float x;          // position right after the kill
        int completions;  // in all
    };
    // 0.2 s is ten frames, so five linear frames leave x at 0.5, and the last two rows kill a
    // tween that has already completed: its position 1 and its single completion stand whatever
    // the flag.
    const Case cases[] = {
        {"kill while running", 5, false, 0.5f, 0},
        {"complete while running", 5, true, 1.0f, 1},
        {"kill before its first update", 0, false, 0.0f, 0},
        {"complete before its first update", 0, true, 1.0f, 1},
        {"complete after it ended", 10, true, 1.0f, 1},
        {"kill after it ended", 10, false, 1.0f, 1},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Transform& target = Make();
        int completions = 0;
        TweenHandle handle =
            tweens().Move(target, {1, 0, 0}, 0.2f).SetEase(Ease::Linear).OnComplete([&] {
                ++completions;
            });
        Step(c.framesBefore);
        handle.Kill(c.complete);
        EXPECT_NEAR(target.Position().x, c.x, 1e-5f) << c.what;
        EXPECT_FALSE(handle.IsAlive()) << c.what;
        handle.Kill(true);  // a second kill does nothing
        Step(10);
        EXPECT_NEAR(target.Position().x, c.x, 1e-5f) << c.what;
        EXPECT_EQ(completions, c.completions) << c.what;
        EXPECT_EQ(tweens().PlayingCount(), 0u) << c.what;
    }
}

TEST_F(TweenLifetime, CompletionCallbacksRunInOrderAndNotOnceEnded) {
    Transform& target = Make();
    std::vector<int> calls;
    TweenHandle handle = tweens()
                             .Scale(target, {2, 2, 2}, 0.1f)
                             .OnComplete([&] { calls.push_back(1); })
                             .OnComplete([&] { calls.push_back(2); });
    Step(5);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    handle.OnComplete([&] { calls.push_back(3); });  // added to an ended tween: never runs
    handle.Kill(true);
    Step(2);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST_F(TweenLifetime, HandlesStaySafeAfterTheTweenAndTheWorldAreGone) {
    TweenHandle none;
    EXPECT_FALSE(none.IsSet());
    EXPECT_FALSE(none.IsAlive());
    none.Kill(true);
    none.SetEase(Ease::Linear).SetDelay(1).SetUpdate(true).OnComplete([] {});

    Transform& target = Make();
    TweenHandle old = tweens().Move(target, {1, 0, 0}, 0.02f);
    EXPECT_TRUE(old.IsSet());
    Step(2);  // ended and freed
    EXPECT_FALSE(old.IsAlive());
    // A new tween may take the old one's slot; the old handle must not reach it.
    TweenHandle fresh = tweens().Move(target, {5, 0, 0}, 0.2f);
    // Both calls go through the outdated handle: if it reached the new tween, that one would be
    // dead instead of arriving at 5 in its ten frames.
    old.Kill();
    old.SetEase(Ease::InBack);
    EXPECT_TRUE(fresh.IsAlive());
    EXPECT_FALSE(old == fresh);
    Step(10);
    EXPECT_FLOAT_EQ(target.Position().x, 5.0f);

    // This handle outlives its world. The new world starts its own numbering, so the slot number
    // alone cannot tell the two tweens apart.
    TweenHandle kept = tweens().Move(Make(), {1, 0, 0}, 1.0f);
    RestartWorld();
    tweens().Move(Make(), {1, 0, 0}, 1.0f);  // the new world's first tween: same slot number
    EXPECT_TRUE(kept.IsSet());
    EXPECT_FALSE(kept.IsAlive());
    kept.Kill(true);
    EXPECT_EQ(tweens().PlayingCount(), 1u);
}

// Ended tweens give their storage back for the next ones; handles to them must never reach
// what now lives there.
TEST_F(TweenLifetime, HandlesToEndedTweensStayDeadWhenTheirStorageIsReused) {
    Transform& target = Make();
    // Makes the sequence and its two children in the same order on each call, so that entry i of
    // one result is the counterpart of entry i of another. The sequence lasts 0.08 s, four frames,
    // and its callback keeps a reference to the counter passed in, which must therefore outlive
    // it.
    auto make = [&](int& completions) {
        SequenceHandle sequence = tweens().Sequence();
        TweenHandle grow = tweens().Scale(target, {2, 2, 2}, 0.04f);
        TweenHandle shrink = tweens().Scale(target, {1, 1, 1}, 0.04f);
        sequence.Append(grow).Append(shrink).OnComplete([&completions] { ++completions; });
        return std::array<TweenHandle, 3>{sequence, grow, shrink};
    };
    int oldCompletions = 0;
    std::array<TweenHandle, 3> old = make(oldCompletions);
    Step(10);
    ASSERT_EQ(oldCompletions, 1);

    // Taken after the first set has ended, so an unchanged count later means the new set needed no
    // further heap block.
    std::size_t warm = block_pool::HeapBlockCount();
    int freshCompletions = 0;
    std::array<TweenHandle, 3> fresh = make(freshCompletions);
    EXPECT_EQ(block_pool::HeapBlockCount(), warm);  // the old tweens' storage, taken again
    for (size_t i = 0; i < old.size(); ++i) {
        EXPECT_FALSE(old[i].IsAlive()) << i;
        EXPECT_FALSE(old[i] == fresh[i]) << i;
        // None of these settings may land on the new tween at the same index: the callback would
        // fail the test as soon as it ran, and a delay on a child would lengthen the sequence's
        // duration checked below.
        old[i].SetDelay(1.0f).SetEase(Ease::InBack).OnComplete([] { ADD_FAILURE(); });
        old[i].Kill(true);
        EXPECT_EQ(old[i].Duration(), 0.0f) << i;
        EXPECT_TRUE(fresh[i].IsAlive()) << i;
    }
    EXPECT_EQ(oldCompletions, 1);
    EXPECT_EQ(freshCompletions, 0);
    EXPECT_FLOAT_EQ(fresh[0].Duration(), 0.08f);
    Step(10);
    EXPECT_EQ(freshCompletions, 1);
    EXPECT_TRUE(Near(target.LocalScale(), {1, 1, 1}));

    // Made and ended over and over, they keep to the storage they have.
    for (int i = 0; i < 10; ++i) {
        make(freshCompletions);
        // Five frames outlast the four of the set just made, so one set is over before the next is
        // built. With the one completion from before, ten rounds give 11.
        Step(5);
    }
    EXPECT_EQ(freshCompletions, 11);
    EXPECT_EQ(block_pool::HeapBlockCount(), warm);
}

TEST_F(TweenLifetime, DestroyingTheTargetKillsItsTweensSilently) {
    struct Case {
        const char* what;
        bool immediate;
    };
    for (const Case c : {Case{"at the end of the frame", false}, Case{"at once", true}}) {
        RestartWorld();
        SceneObject& object = Create("Doomed");
        int completions = 0;
        TweenHandle move =
            tweens().Move(object.transform(), {1, 0, 0}, 0.2f).OnComplete([&] { ++completions; });
        // Takes 0.7 s with its delay. After three frames (0.06 s) it is still waiting, and the 40
        // frames (0.8 s) stepped at the end would be enough to complete it if it had survived.
        TweenHandle punch =
            tweens().PunchScale(object.transform(), {1, 1, 1}, 0.2f).SetDelay(0.5f).OnComplete([&] {
                ++completions;
            });
        Step(3);
        if (c.immediate)
            world().DestroyImmediate(&object);
        else
            world().Destroy(&object);
        if (c.immediate) {
            EXPECT_FALSE(move.IsAlive()) << c.what;
        } else {
            EXPECT_TRUE(move.IsAlive()) << c.what;  // the object lives until the frame ends
            Step();
            EXPECT_FALSE(move.IsAlive()) << c.what;
        }
        EXPECT_FALSE(punch.IsAlive()) << c.what;  // also while still waiting out its delay
        move.Kill(true);                          // no completion for a tween whose target is gone
        Step(40);
        EXPECT_EQ(completions, 0) << c.what;
        EXPECT_EQ(tweens().PlayingCount(), 0u) << c.what;
    }
}

TEST_F(TweenLifetime, AFloatTweenDiesWithItsOwner) {
    SceneObject& owner = Create("Deformer");
    float factor = 0;
    int writes = 0;
    // The getter and setter give the engine no object to watch, so the last argument names the one
    // whose destruction ends the tween. The second tween has none and runs on to 4.
    TweenHandle owned = tweens().Float([&] { return factor; },
                                       [&](float v) { factor = v, ++writes; }, 4, 0.2f, &owner);
    float free = 0;
    TweenHandle unowned = tweens().Float([&] { return free; }, [&](float v) { free = v; }, 4, 0.2f);
    Step(3);
    world().DestroyImmediate(&owner);
    int writesBefore = writes;
    EXPECT_FALSE(owned.IsAlive());
    Step(10);
    EXPECT_EQ(writes, writesBefore);
    EXPECT_FLOAT_EQ(free, 4.0f);
    EXPECT_FALSE(unowned.IsAlive());
}

// Callbacks that change the tweens --------------------------------------------------------

TEST_F(TweenLifetime, CallbacksStartTweensThatFirstAdvanceNextFrame) {
    // Grow, then shrink when grown, then report: the bolt effect's chain.
    Transform& bolt = Make("Bolt");
    bolt.SetLocalScale({0, 0, 0});
    Tweens& t = tweens();
    int64_t shrinkMade = 0, done = 0;
    // The growth takes frames 1 to 5. The shrink made in frame 5 first moves in frame 6, by a
    // fifth of the way to 0.8, and so ends in frame 10.
    t.Scale(bolt, {1, 1, 1}, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
        shrinkMade = world().time().FrameCount();
        t.Scale(bolt, {0, 0, 0}, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
            done = world().time().FrameCount();
        });
    });
    Step(5);
    EXPECT_EQ(shrinkMade, 5);
    EXPECT_TRUE(Near(bolt.LocalScale(), {1, 1, 1}));  // not moved in the frame it was made
    Step(1);
    EXPECT_TRUE(
        Near(bolt.LocalScale(), {0.8f, 0.8f, 0.8f}));  // its first advance covers that frame
    Step(4);
    EXPECT_EQ(done, 10);
    EXPECT_TRUE(Near(bolt.LocalScale(), {0, 0, 0}));
}

TEST_F(TweenLifetime, ZeroLengthTweensStartedFromCallbacksCannotLoopWithinAFrame) {
    Tweens& t = tweens();
    int runs = 0;
    // Held in a named std::function so that the lambda can hand itself to the next tween. If a
    // tween made in a callback were updated in the same frame, the first Step would not return.
    std::function<void()> again = [&] {
        ++runs;
        t.Float([] { return 0.0f; }, [](float) {}, 1, 0).OnComplete(again);
    };
    t.Float([] { return 0.0f; }, [](float) {}, 1, 0).OnComplete(again);
    Step(4);
    EXPECT_EQ(runs, 4);  // one per frame
}

TEST_F(TweenLifetime, ACallbackKillsOtherTweensEarlierAndLaterInTheWalk) {
    Transform& a = Make("A");
    Transform& b = Make("B");
    Transform& c = Make("C");
    Tweens& t = tweens();
    int completions = 0;
    TweenHandle earlier = t.Move(a, {1, 0, 0}, 0.2f).SetEase(Ease::Linear);
    TweenHandle trigger = t.Move(b, {1, 0, 0}, 0.1f);
    TweenHandle later =
        t.Move(c, {1, 0, 0}, 0.2f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
    // Attached only now because the callback captures `later`, which has to be declared first. The
    // tweens are walked in the order they were made, so at frame 5 the first has already moved to
    // 0.5 and the third has yet to be reached.
    trigger.OnComplete([&] {
        earlier.Kill();
        later.Kill(true);  // runs its completion now, inside the callback
        t.Move(b, {-1, 0, 0}, 0.1f);
    });
    Step(5);
    EXPECT_NEAR(a.Position().x, 0.5f, 1e-5f);  // advanced before the kill that frame
    EXPECT_EQ(c.Position().x, 1.0f);
    EXPECT_EQ(completions, 1);
    Step(10);
    EXPECT_NEAR(a.Position().x, 0.5f, 1e-5f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(b.Position().x, -1.0f);
}

TEST_F(TweenLifetime, ASetterCanKillItsOwnTween) {
    Tweens& t = tweens();
    // Declared before the tween so that the setter can capture it; the assignment below is
    // complete before the first Step calls the setter.
    TweenHandle self;
    int writes = 0, completions = 0;
    self = t.Float([] { return 0.0f; },
                   [&](float v) {
                       ++writes;
                       // The jump to the end writes 1, which passes this test again and asks for a
                       // second kill; that one must have no effect, or the completion would be
                       // counted twice.
                       if (v > 0.25f) self.Kill(true);
                   },
                   1, 0.2f)
               .SetEase(Ease::Linear)
               .OnComplete([&] { ++completions; });
    Step(10);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(writes, 4);  // 0.1, 0.2, then 0.3 asks for the end: the jump writes 1, once
    EXPECT_FALSE(self.IsAlive());
}

// Starts, waits on and kills tweens from a timed routine.
class Animator : public Behaviour {
public:
    std::vector<std::string> events;
    Routine Run() {
        Tweens& t = world().Service<Tweens>();
        TweenHandle grow = t.Scale(transform(), {2, 2, 2}, 0.1f);
        while (grow.IsAlive())
            co_await NextFrame();
        events.push_back("grown at " + std::to_string(world().time().FrameCount()));
        TweenHandle spin = t.LocalRotate(transform(), {0, 90, 0}, 1.0f).OnComplete([this] {
            events.push_back("spun");
        });
        co_await WaitSeconds(0.1);
        // Only about 0.1 s of the 1 s rotation has passed, so its callback must stay silent:
        // "spun" is missing from the expected events.
        spin.Kill();
        events.push_back("stopped spin");
        TweenHandle last =
            t.Move(transform(), {3, 0, 0}, 1.0f).OnComplete([this] { events.push_back("moved"); });
        co_await NextFrame();
        // Runs the completion callback inside the call, which puts "moved" ahead of "done".
        last.Kill(true);
        events.push_back("done");
    }
};

TEST_F(TweenLifetime, RoutinesStartWaitOnAndKillTweens) {
    auto& animator = *Create("Animated").AddComponent<Animator>();
    Step();
    animator.StartRoutine(animator.Run());
    Step(20);
    EXPECT_EQ(animator.events,
              (std::vector<std::string>{"grown at 7", "stopped spin", "moved", "done"}));
    EXPECT_TRUE(Near(animator.transform().LocalScale(), {2, 2, 2}));
    EXPECT_TRUE(Near(animator.transform().Position(), {3, 0, 0}));
    EXPECT_FALSE(SameRotation(animator.transform().LocalRotation(), EulerToRotation({0, 90, 0})));
}

TEST_F(TweenLifetime, FailingCallbacksAndSettersAreLoggedAndTheRestGoOn) {
    Transform& target = Make();
    int completions = 0;
    tweens()
        .Move(target, {1, 0, 0}, 0.04f)
        .OnComplete([] { throw std::runtime_error("boom"); })
        .OnComplete([&] { ++completions; });
    TweenHandle failing = tweens().Float([] { return 0.0f; },
                                         [](float v) {
                                             // Throws at the first value above the start, thus in
                                             // the first frame. The failure may cost only this
                                             // tween; the other, two frames long, still has to
                                             // finish.
                                             if (v > 0) throw std::runtime_error("bad setter");
                                         },
                                         1, 0.1f);
    Step(3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(target.Position().x, 1.0f);
    EXPECT_TRUE(log().Contains(LogLevel::Error, "Tweens: a completion callback failed: boom"));
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Tweens: a tween's update failed and it was killed: bad setter"));
    EXPECT_FALSE(failing.IsAlive());
}

}  // namespace
