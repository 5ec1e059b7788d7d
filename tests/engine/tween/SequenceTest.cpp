/*
 * Exercises sequences of tweens: child tweens are built first, appended to a SequenceHandle, and
 * from then on advanced by that sequence instead of on their own. The tests step the world by
 * whole frames and then check the animated values, the order of the completion callbacks and which
 * handles are still alive. A frame is 0.02 s, so a 0.1 s child takes five of them. A child has to
 * be appended before either it or the sequence has advanced, as a later append is refused.
 */
#include <gtest/gtest.h>

#include "TweenFixture.h"

using namespace engine;
using testing_support::Near;

namespace {

class Sequences : public testing_support::TweenFixture {};

TEST_F(Sequences, ChildrenPlayInTurnEachFromWhereTheLastEnded) {
    Transform& fragment = Make("Fragment");
    std::vector<std::string> order;
    Tweens& t = tweens();
    TweenHandle shrink =
        t.Scale(fragment, {0.5f, 0.5f, 0.5f}, 0.2f).OnComplete([&] { order.push_back("shrunk"); });
    TweenHandle grow =
        t.Scale(fragment, {1, 1, 1}, 0.2f).OnComplete([&] { order.push_back("grown"); });
    SequenceHandle sequence = t.Sequence();
    sequence.Append(shrink).Append(grow).OnComplete([&] { order.push_back("sequence"); });
    EXPECT_FLOAT_EQ(sequence.Duration(), 0.4f);
    EXPECT_EQ(t.PlayingCount(), 1u);  // the children belong to the sequence
    Step(5);
    // OutQuad at half time gives 1 - 0.5 * 0.5 = 0.75, so the scale has covered three quarters of
    // the way from 1 to 0.5 and stands at 0.625.
    EXPECT_NEAR(fragment.LocalScale().x, 1 - 0.5f * 0.75f,
                1e-5f);  // halfway through step 1, OutQuad
    Step(5);
    EXPECT_NEAR(fragment.LocalScale().x, 0.5f, 1e-5f);
    EXPECT_EQ(order, (std::vector<std::string>{"shrunk"}));
    EXPECT_FALSE(shrink.IsAlive());
    EXPECT_TRUE(grow.IsAlive());
    Step(5);
    // The growth starts from 0.5, where the first step left the scale, although both tweens were
    // made while it was still 1. Had the start been read at creation, this would be 1 throughout.
    EXPECT_NEAR(fragment.LocalScale().x, 0.5f + 0.5f * 0.75f, 1e-5f);
    Step(5);
    EXPECT_TRUE(Near(fragment.LocalScale(), {1, 1, 1}));
    EXPECT_EQ(order, (std::vector<std::string>{"shrunk", "grown", "sequence"}));
    EXPECT_FALSE(sequence.IsAlive());
}

TEST_F(Sequences, DurationCountsChildDelaysAndNestedSequences) {
    Transform& x = Make();
    Tweens& t = tweens();
    SequenceHandle inner = t.Sequence();
    inner.Append(t.Move(x, {1, 0, 0}, 0.1f)).Append(t.Move(x, {2, 0, 0}, 0.1f).SetDelay(0.05f));
    SequenceHandle outer = t.Sequence();
    outer.Append(t.Scale(x, {2, 2, 2}, 0.2f)).Append(inner);
    // 0.2 for the scale, then 0.1 + 0.05 + 0.1 for the inner sequence, whose second child brings
    // its delay along.
    EXPECT_NEAR(outer.Duration(), 0.45f, 1e-6f);
    TweenHandle lastChild = t.Move(x, {3, 0, 0}, 0.1f);
    inner.Append(lastChild);  // the outer sequence grows with the inner one
    EXPECT_NEAR(outer.Duration(), 0.55f, 1e-6f);
    int frames = 0;
    // The cap of 100 frames makes a sequence that fails to end show up as a failed check rather
    // than a hang.
    while (outer.IsAlive() && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_NEAR(frames * 0.02, 0.56, 1e-9);  // the first frame after 0.55 s
    EXPECT_TRUE(Near(x.Position(), {3, 0, 0}));
    EXPECT_TRUE(Near(x.LocalScale(), {2, 2, 2}));
}

TEST_F(Sequences, TheSequenceEasingWarpsTimeOverTheWhole) {
    Transform& x = Make();
    Tweens& t = tweens();
    SequenceHandle sequence = t.Sequence();
    sequence.Append(t.LocalMoveX(x, 1, 0.1f).SetEase(Ease::Linear))
        .Append(t.LocalMoveX(x, 2, 0.1f).SetEase(Ease::Linear));
    sequence.SetEase(Ease::InQuad);
    Step(5);  // half the sequence's time: InQuad puts it a quarter through, halfway into step 1
    EXPECT_NEAR(x.LocalPosition().x, 0.5f, 1e-5f);
    Step(2);  // 0.7 -> 0.49 of the whole
    // 0.49 of 0.2 s is 0.098 s, which is 98% of the first linear step; the second has not begun
    // after 70% of the time.
    EXPECT_NEAR(x.LocalPosition().x, 0.98f, 1e-4f);
    Step(3);
    EXPECT_NEAR(x.LocalPosition().x, 2.0f, 1e-5f);
}

TEST_F(Sequences, KillStopsTheChildrenKillWithCompletionFinishesThemInOrder) {
    for (bool complete : {false, true}) {
        RestartWorld();
        Transform& x = Make();
        Tweens& t = tweens();
        std::vector<std::string> order;
        TweenHandle first = t.LocalMoveX(x, 1, 0.1f).OnComplete([&] { order.push_back("first"); });
        TweenHandle second =
            t.LocalMoveY(x, 1, 0.1f).OnComplete([&] { order.push_back("second"); });
        SequenceHandle sequence = t.Sequence();
        sequence.Append(first).Append(second).OnComplete([&] { order.push_back("sequence"); });
        // Two frames are 0.04 s, so the first child is under way and the second has yet to begin.
        Step(2);
        sequence.Kill(complete);
        EXPECT_FALSE(sequence.IsAlive());
        EXPECT_FALSE(first.IsAlive());
        EXPECT_FALSE(second.IsAlive());
        Step(10);
        if (complete) {
            // Completion also covers the child that had not begun: it is taken to its end after
            // the first, and the sequence's own callback comes last.
            EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "sequence"}));
            EXPECT_TRUE(Near(x.LocalPosition(), {1, 1, 0}));
        } else {
            EXPECT_TRUE(order.empty());
            EXPECT_LT(x.LocalPosition().x, 1.0f);
            EXPECT_EQ(x.LocalPosition().y, 0.0f);
        }
    }
}

TEST_F(Sequences, AKilledChildIsSkippedAndTheSequenceGoesOn) {
    Transform& x = Make();
    Tweens& t = tweens();
    TweenHandle first = t.LocalMoveX(x, 1, 0.1f);
    TweenHandle second = t.LocalMoveY(x, 1, 0.1f);
    SequenceHandle sequence = t.Sequence();
    sequence.Append(first).Append(second);
    bool completed = false;
    sequence.OnComplete([&] { completed = true; });
    first.Kill();
    // Eleven frames exceed the 0.2 s of both children, so the sequence ends here whether or not
    // the killed child's time still counts. x stays 0 because that child was killed before its
    // first update.
    Step(11);
    EXPECT_TRUE(completed);
    EXPECT_TRUE(Near(x.LocalPosition(), {0, 1, 0}));
}

TEST_F(Sequences, AChildsDestroyedTargetEndsTheWholeSequenceSilently) {
    // Two fragments animated by one sequence; the first is removed while its step runs.
    SceneObject& removed = Create("Removed");
    Transform& kept = Make("Kept");
    Tweens& t = tweens();
    int completions = 0;
    SequenceHandle sequence = t.Sequence();
    sequence.Append(t.Scale(removed.transform(), {0, 0, 0}, 0.1f))
        .Append(t.Scale(kept, {3, 3, 3}, 0.1f));
    sequence.OnComplete([&] { ++completions; });
    Step(2);
    world().DestroyImmediate(&removed);
    EXPECT_FALSE(sequence.IsAlive());
    Step(20);
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(Near(kept.LocalScale(), {1, 1, 1}));  // the later step never began
    EXPECT_EQ(t.PlayingCount(), 0u);
}

TEST_F(Sequences, AppendIsRefusedOnceTheSequenceOrTheTweenHasBegun) {
    Transform& x = Make();
    Tweens& t = tweens();
    SequenceHandle sequence = t.Sequence();
    sequence.Append(t.LocalMoveX(x, 1, 0.1f));
    TweenHandle early = t.LocalMoveY(x, 1, 0.1f);
    // This one frame advances both the sequence and the free-standing tween, which is what rules
    // them out for the appends below.
    Step();
    TweenHandle late = t.LocalMoveZ(x, 1, 0.1f);
    sequence.Append(late);  // the sequence has begun
    SequenceHandle other = t.Sequence();
    other.Append(early);  // the tween has been advanced
    other.Append(other);  // a sequence cannot hold itself
    EXPECT_EQ(log().Count(LogLevel::Warning), 3u);
    EXPECT_TRUE(log().Contains(LogLevel::Warning,
                               "Tweens: append to a sequence refused: the sequence has begun"));
    EXPECT_TRUE(log().Contains(
        LogLevel::Warning,
        "Tweens: append to a sequence refused: the tween has already been advanced"));
    EXPECT_FLOAT_EQ(sequence.Duration(), 0.1f);
    EXPECT_FLOAT_EQ(other.Duration(), 0.0f);
    Step(10);  // the refused tweens played on their own
    EXPECT_TRUE(Near(x.LocalPosition(), {1, 1, 1}));
}

TEST_F(Sequences, ASequenceBuiltInACompletionCallbackPlaysFromTheNextFrame) {
    Transform& x = Make();
    Tweens& t = tweens();
    // 0.02 s is exactly one frame, so the callback runs in the first Step. The new sequence stays
    // untouched in that frame, hence y is 0 after it and 0.5 after the next, which is half of 0.04
    // s.
    t.LocalMoveX(x, 1, 0.02f).OnComplete([&] {
        SequenceHandle s = t.Sequence();
        s.Append(t.LocalMoveY(x, 1, 0.04f).SetEase(Ease::Linear))
            .Append(t.LocalMoveZ(x, 1, 0.04f).SetEase(Ease::Linear));
    });
    Step();
    EXPECT_TRUE(Near(x.LocalPosition(), {1, 0, 0}));
    Step();
    EXPECT_TRUE(Near(x.LocalPosition(), {1, 0.5f, 0}));
    Step(3);
    EXPECT_TRUE(Near(x.LocalPosition(), {1, 1, 1}));
}

}  // namespace
