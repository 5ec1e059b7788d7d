/*
 * Runs tweens in a live world, stepped in frames of 0.02 s, and compares the transforms they drive
 * with values worked out by hand. A test starts a tween through tweens(), adjusts it through the
 * returned TweenHandle before the first Step, then alternates Step with checks of the value and of
 * IsAlive. Frame counts therefore carry the timing: 0.2 s is 10 frames, and Step(5) lands halfway.
 * Tests that loop over cases restart the world for each one and make their objects again
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TweenFixture.h"

using namespace engine;
using testing_support::Near;

namespace {

class TweenKinds : public testing_support::TweenFixture {};

// The w of a unit quaternion is the cosine of half the angle, so a 90 degree turn has w of about
// 0.707 and comes back as 90. Taking abs treats q and -q, which are the same rotation, alike and
// limits the result to 0 to 180. The min keeps rounding just above 1 from making acos return NaN.
float AngleDegrees(const Quaternion& q) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(q.w))));
}

// Each kind moves one value from its start to its end over 0.2 s (10 frames of 0.02 s).
// `progress` reads how far along it is: 0 at the start, 1 at the end.
struct KindCase {
    const char* kind;
    // The number is passed by reference because the Float case keeps reading and writing it from
    // its closures on later frames, so the caller's variable must outlive the tween's updates.
    std::function<TweenHandle(Tweens&, Transform&, float& number)> start;
    std::function<float(Transform&, float number)> progress;
};

// Each progress function subtracts the start and divides by the change, so one set of expected
// fractions serves all kinds. Move to world x 15 starts at 11, so x = 13 reads as (13 - 11) / 4 =
// 0.5; LocalMove covers the same distance from 1 to 5 in the parent's space.
std::vector<KindCase> Kinds() {
    // The target sits at local (1, 2, 3) under a parent at (10, 0, 0): world (11, 2, 3).
    return {
        {"Move",
         [](Tweens& t, Transform& x, float&) {
             return t.Move(x, {15, 2, 3}, 0.2f);
         },
         [](Transform& x, float) { return (x.Position().x - 11) / 4; }},
        {"MoveX", [](Tweens& t, Transform& x, float&) { return t.MoveX(x, 15, 0.2f); },
         [](Transform& x, float) { return (x.Position().x - 11) / 4; }},
        {"MoveY", [](Tweens& t, Transform& x, float&) { return t.MoveY(x, 6, 0.2f); },
         [](Transform& x, float) { return (x.Position().y - 2) / 4; }},
        {"MoveZ", [](Tweens& t, Transform& x, float&) { return t.MoveZ(x, 7, 0.2f); },
         [](Transform& x, float) { return (x.Position().z - 3) / 4; }},
        {"LocalMove",
         [](Tweens& t, Transform& x, float&) {
             return t.LocalMove(x, {5, 2, 3}, 0.2f);
         },
         [](Transform& x, float) { return (x.LocalPosition().x - 1) / 4; }},
        {"LocalMoveZ", [](Tweens& t, Transform& x, float&) { return t.LocalMoveZ(x, 7, 0.2f); },
         [](Transform& x, float) { return (x.LocalPosition().z - 3) / 4; }},
        {"Scale",
         [](Tweens& t, Transform& x, float&) {
             return t.Scale(x, {3, 1, 1}, 0.2f);
         },
         [](Transform& x, float) { return (x.LocalScale().x - 1) / 2; }},
        {"LocalRotate Fast",
         [](Tweens& t, Transform& x, float&) {
             return t.LocalRotate(x, {0, 90, 0}, 0.2f);
         },
         [](Transform& x, float) { return AngleDegrees(x.LocalRotation()) / 90; }},
        {"LocalRotate LocalAxisAdd",
         [](Tweens& t, Transform& x, float&) {
             return t.LocalRotate(x, {90, 0, 0}, 0.2f, RotateMode::LocalAxisAdd);
         },
         [](Transform& x, float) { return AngleDegrees(x.LocalRotation()) / 90; }},
        {"Float",
         [](Tweens& t, Transform&, float& number) {
             number = 2;
             return t.Float([&number] { return number; }, [&number](float v) { number = v; }, 6,
                            0.2f);
         },
         [](Transform&, float number) { return (number - 2) / 4; }},
        {"Jump",
         [](Tweens& t, Transform& x, float&) {
             return t.Jump(x, {15, 2, 3}, 1, 1, 0.2f);
         },
         [](Transform& x, float) { return (x.Position().x - 11) / 4; }},
    };
}

TEST_F(TweenKinds, EachKindReachesItsEndWithTheDefaultOrAGivenEasing) {
    struct EaseCase {
        const char* name;
        std::optional<Ease> ease;  // none: the default
        float halfway;
    };
    // The halfway values are the easing formulas at 0.5: OutQuad gives 1 - 0.5 * 0.5 = 0.75 and
    // InCubic gives 0.5 cubed, 0.125.
    const EaseCase eases[] = {{"default (OutQuad)", std::nullopt, 0.75f},
                              {"Linear", Ease::Linear, 0.5f},
                              {"InCubic", Ease::InCubic, 0.125f}};
    for (const KindCase& kind : Kinds()) {
        for (const EaseCase& ease : eases) {
            RestartWorld();
            Transform& parent = Make("Parent");
            parent.SetPosition({10, 0, 0});
            Transform& target = Make();
            // Parent first, then the local position: that puts the target at world (11, 2, 3), the
            // start that the progress functions assume.
            target.SetParent(&parent, false);
            target.SetLocalPosition({1, 2, 3});
            float number = 0;
            TweenHandle handle = kind.start(tweens(), target, number);
            if (ease.ease) handle.SetEase(*ease.ease);
            Step(5);
            EXPECT_NEAR(kind.progress(target, number), ease.halfway, 1e-4f)
                << kind.kind << ", " << ease.name;
            EXPECT_TRUE(handle.IsAlive()) << kind.kind;
            Step(5);
            EXPECT_NEAR(kind.progress(target, number), 1.0f, 1e-5f)
                << kind.kind << ", " << ease.name;
            EXPECT_FALSE(handle.IsAlive()) << kind.kind;
        }
    }
}

TEST_F(TweenKinds, CurvesEaseLikeNamedEasingsAndKeepTheirEndValue) {
    Transform& target = Make();
    // Reaches twice the change by the middle and holds it: the curve's values are honoured.
    TweenHandle handle = tweens()
                             .Move(target, {1, 0, 0}, 0.2f)
                             .SetEase(KeyframeCurve({{0, 0, 0, 0}, {0.5f, 2, 0, 0}}));
    // Two of 10 frames are 0.2 of the duration and so 0.4 of the curve's only segment, which spans
    // 0 to 0.5: 3 * 0.16 - 2 * 0.064 = 0.352, times the segment's rise of 2.
    Step(2);
    EXPECT_NEAR(target.Position().x, 2 * 0.352f, 1e-3f);  // smoothstep at s = 0.4
    Step(3);
    EXPECT_NEAR(target.Position().x, 2.0f, 1e-5f);
    // The curve has no key past 0.5 and holds 2 there, so the tween finishes at x = 2. Writing the
    // requested end of 1 on the last frame would break this.
    Step(5);
    EXPECT_NEAR(target.Position().x, 2.0f, 1e-5f);
    EXPECT_FALSE(handle.IsAlive());
}

TEST_F(TweenKinds, SingleAxisMovesLeaveTheOtherAxesToOthers) {
    Transform& target = Make();
    tweens().LocalMoveX(target, 4, 0.2f).SetEase(Ease::Linear);
    Step(5);
    // x is written back unchanged at 2. A tween that wrote the whole vector from its own start
    // would pull y and z back to 0 on the next frame.
    target.SetLocalPosition({target.LocalPosition().x, 7, -1});  // something else moves y and z
    Step(5);
    EXPECT_TRUE(Near(target.LocalPosition(), {4, 7, -1}));
}

TEST_F(TweenKinds, SnappingRoundsEveryStep) {
    Transform& target = Make();
    // Unsnapped x would grow by 0.3 a frame, so frame 2 shows 1 in place of 0.6. The end is
    // rounded as well: y aims at 0.4 and settles at 0.
    tweens().Move(target, {3, 0.4f, -2}, 0.2f, true).SetEase(Ease::Linear);
    for (int i = 0; i < 10; ++i) {
        Step();
        Vector3 p = target.Position();
        EXPECT_EQ(p, Vector3(std::round(p.x), std::round(p.y), std::round(p.z))) << "frame " << i;
    }
    EXPECT_TRUE(Near(target.Position(), {3, 0, -2}));
}

TEST_F(TweenKinds, FastRotationTakesTheShortWayRound) {
    Transform& target = Make();
    target.SetLocalEulerAngles({0, 350, 0});
    tweens().LocalRotate(target, {0, 10, 0}, 0.2f).SetEase(Ease::Linear);
    // From 350 to 10 is 20 degrees through 0 and 340 the other way round, so halfway along the
    // short way the target faces straight ahead.
    Step(5);
    EXPECT_TRUE(Near(target.Forward(), axis::FORWARD));  // through yaw 0, not yaw 180
    Step(5);
    EXPECT_TRUE(SameRotation(target.LocalRotation(), EulerToRotation({0, 10, 0})));
}

TEST_F(TweenKinds, LocalAxisAddTurnsAboutTheObjectsOwnAxisFromWhereItBegins) {
    Transform& target = Make();
    target.SetLocalEulerAngles({0, 90, 0});
    Quaternion start = target.LocalRotation();
    tweens().LocalRotate(target, {90, 0, 0}, 0.2f, RotateMode::LocalAxisAdd).SetEase(Ease::Linear);
    Step(5);
    // Multiplying on the right turns about the object's own x axis as it stands after the 90
    // degree yaw; multiplying on the left would turn about the parent's axis.
    EXPECT_TRUE(SameRotation(target.LocalRotation(), start * AngleAxis(45, axis::RIGHT)));
    Step(5);
    EXPECT_TRUE(SameRotation(target.LocalRotation(), start * AngleAxis(90, axis::RIGHT)));
    // Relative: a second tween adds another 90 degrees.
    tweens().LocalRotate(target, {90, 0, 0}, 0.2f, RotateMode::LocalAxisAdd);
    Step(10);
    EXPECT_TRUE(SameRotation(target.LocalRotation(), start * AngleAxis(180, axis::RIGHT)));
}

TEST_F(TweenKinds, TheNewestOfTwoTweensOnOneValuePrevails) {
    Transform& target = Make();
    tweens().LocalMoveX(target, 5, 0.2f).SetEase(Ease::Linear);
    Step(5);
    tweens().LocalMoveX(target, -5, 0.2f).SetEase(Ease::Linear);
    // In the next frame the older tween moves first (to 3); the newer one begins from there.
    Step(5);
    // The newer tween covers 8 units from 3 to -5 and is half done, giving 3 - 4 = -1. The older
    // one still writes x in these frames, but it is updated first, so the newer value is the one
    // left standing.
    EXPECT_NEAR(target.LocalPosition().x, 3 - 8 * 0.5f, 1e-5f);
    Step(5);
    EXPECT_NEAR(target.LocalPosition().x, -5.0f, 1e-5f);
}

// Shapes ---------------------------------------------------------------------------------

TEST_F(TweenKinds, PunchSwingsAboutTheStartAndReturnsToIt) {
    struct Case {
        float elasticity;
        bool goesBelowStart;
    };
    for (const Case c : {Case{1.0f, true}, Case{0.0f, false}}) {
        RestartWorld();
        Transform& target = Make();
        TweenHandle punch =
            tweens().PunchScale(target, {0, 2, 0}, 0.4f, 10, c.elasticity).SetEase(Ease::Linear);
        float highest = 1, lowest = 1;
        int crossings = 0;
        int side = 0;  // the side of the start the last clear swing was on
        for (int frame = 0; frame < 20; ++frame) {
            Step();
            Vector3 scale = target.LocalScale();
            EXPECT_EQ(scale.x, 1.0f);
            EXPECT_EQ(scale.z, 1.0f);
            highest = std::max(highest, scale.y);
            lowest = std::min(lowest, scale.y);
            // Values within 0.001 of the start belong to neither side, so rounding noise near 1
            // does not count as a crossing. The last clear side is kept through such frames, so a
            // swing that passes exactly through 1 is still counted once.
            int now = scale.y > 1 + 1e-3f ? 1 : scale.y < 1 - 1e-3f ? -1 : 0;
            if (now != 0 && side != 0 && now != side) ++crossings;
            if (now != 0) side = now;
        }
        EXPECT_GT(highest, 2.5f) << c.elasticity;  // most of the punch on the first swing
        EXPECT_LE(highest, 3.0f) << c.elasticity;
        EXPECT_EQ(lowest < 1.0f - 1e-4f, c.goesBelowStart) << c.elasticity;
        if (c.goesBelowStart) {
            // A crossing lies between two neighbouring swings, so 4 swings give 3. The return to
            // rest at the end falls within the neutral band and adds none.
            EXPECT_EQ(crossings, 3);  // 0.4 s at 10 swings a second: 4 swings
        }
        EXPECT_TRUE(Near(target.LocalScale(), {1, 1, 1})) << c.elasticity;
        EXPECT_FALSE(punch.IsAlive());
    }
}

TEST_F(TweenKinds, ShakeStaysWithinItsStrengthPerAxisAndEndsAtTheStart) {
    Transform& camera = Make("Camera");
    camera.SetLocalPosition({5, 1, -10});
    const Vector3 start = camera.LocalPosition();
    TweenHandle shake = tweens()
                            .ShakePosition(camera, 0.65f, {0.1f, 0.2f, 0.0f}, 10, 90, false, true)
                            .SetEase(Ease::Linear);
    float farthest = 0;
    // 0.65 s is 32.5 frames: frame 32 is at 0.64 s with the shake still running, and the 33rd
    // step, after the loop, passes the end.
    for (int frame = 0; frame < 32; ++frame) {
        Step();
        Vector3 offset = camera.LocalPosition() - start;
        EXPECT_LE(std::abs(offset.x), 0.1f + 1e-5f);
        EXPECT_LE(std::abs(offset.y), 0.2f + 1e-5f);
        EXPECT_EQ(offset.z, 0.0f);  // no strength on z
        farthest = std::max(farthest, glm::length(offset));
    }
    EXPECT_GT(farthest, 0.0f);
    Step();
    // Compared exactly, so the last update must restore the start itself and not merely fade close
    // to it.
    EXPECT_EQ(camera.LocalPosition(), start);
    EXPECT_FALSE(shake.IsAlive());
}

TEST_F(TweenKinds, ShakePointsFlipBackAndFadeOut) {
    // 1 s at 10 moves a second: 9 points, reached every 0.1 s (5 frames) with Linear easing.
    // A strength of 1 on every axis puts each point its full size away from the start.
    for (bool fadeOut : {true, false}) {
        RestartWorld();
        Transform& camera = Make("Camera");
        tweens()
            .ShakePosition(camera, 1.0f, {1, 1, 1}, 10, 90, false, fadeOut)
            .SetEase(Ease::Linear);
        Vector3 previous(0.0f);
        for (int point = 0; point < 9; ++point) {
            Step(5);
            Vector3 offset = camera.LocalPosition();
            // Faded sizes fall by a ninth per point, from 9/9 at point 0 to 1/9 at point 8;
            // without the fade each stays at 1.
            float size = fadeOut ? (9 - point) / 9.0f : 1.0f;
            EXPECT_NEAR(glm::length(offset), size, 1e-4f)
                << "point " << point << " fade " << fadeOut;
            // Within 90 degrees of straight back the way it came.
            if (point > 0) {
                // Being within 90 degrees of the opposite of the previous offset means a dot
                // product of zero or less. Point 0 has no predecessor to compare with.
                EXPECT_LE(glm::dot(offset, previous), 1e-5f) << "point " << point;
            }
            previous = offset;
        }
        Step(5);
        EXPECT_EQ(camera.LocalPosition(), Vector3(0.0f));
    }
}

TEST_F(TweenKinds, ShakeIsTheSameForTheSameSeed) {
    auto run = [&](uint64_t seed) {
        RestartWorld();
        // Seeding follows the restart because the generator is reached through the world, and
        // comes before ShakePosition so that whatever the shake draws comes from this seed.
        world().random().Seed(seed);
        Transform& camera = Make("Camera");
        tweens().ShakePosition(camera, 0.5f, {1, 1, 1}, 10, 90, false, false);
        std::vector<Vector3> path;
        for (int i = 0; i < 25; ++i) {
            Step();
            path.push_back(camera.LocalPosition());
        }
        return path;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST_F(TweenKinds, ShakeWithoutRandomnessGoesBackAndForthOnOneLine) {
    Transform& camera = Make("Camera");
    tweens().ShakePosition(camera, 0.5f, {1, 1, 1}, 10, 0, false, false).SetEase(Ease::Linear);
    // Three frames in, the camera is partway through its first 5-frame move and away from the
    // start; normalizing a zero offset would give NaN.
    Step(3);
    Vector3 first = glm::normalize(camera.LocalPosition());
    for (int i = 0; i < 20; ++i) {
        Step();
        Vector3 offset = camera.LocalPosition();
        // Near the start the direction is undefined or mostly rounding, so such frames are left
        // out. The abs accepts both ways along the line, a dot product of 1 or -1.
        if (glm::length(offset) > 1e-3f) {
            EXPECT_NEAR(std::abs(glm::dot(glm::normalize(offset), first)), 1.0f, 1e-3f);
        }
    }
}

TEST_F(TweenKinds, ShakeWithSnappingLandsOnWholeNumbers) {
    Transform& camera = Make("Camera");
    camera.SetLocalPosition({2, 3, 4});
    tweens().ShakePosition(camera, 0.5f, {3, 3, 3}, 10, 90, true, true);
    // 26 frames run one past the 25 that 0.5 s takes, so the end is included. The start is made of
    // whole numbers, so rounding leaves it as it is.
    for (int i = 0; i < 26; ++i) {
        Step();
        Vector3 p = camera.LocalPosition();
        EXPECT_EQ(p, Vector3(std::round(p.x), std::round(p.y), std::round(p.z)));
    }
    EXPECT_EQ(camera.LocalPosition(), Vector3(2, 3, 4));
}

TEST_F(TweenKinds, JumpPeaksPowerAboveTheLineAndLandsOnTheEnd) {
    struct Case {
        int jumps;
        int apexFrame;  // of 20 frames (0.4 s), Linear
    };
    for (const Case c : {Case{1, 10}, Case{2, 5}}) {
        RestartWorld();
        Transform& target = Make();
        target.SetPosition({0, 1, 0});
        tweens().Jump(target, {4, 3, 0}, 2, c.jumps, 0.4f).SetEase(Ease::Linear);
        float highestAboveLine = -1;
        for (int frame = 1; frame <= 20; ++frame) {
            Step();
            Vector3 p = target.Position();
            // The line climbs from 1 to 3. One jump peaks at frame 10, where the line is at 2 and
            // y at 4; two jumps take 10 frames each, so the first peaks at frame 5, with the line
            // at 1.5 and y at 3.5.
            float line = 1 + 2 * (frame / 20.0f);  // the straight line's height here
            EXPECT_NEAR(p.x, 4 * frame / 20.0f, 1e-4f);
            highestAboveLine = std::max(highestAboveLine, p.y - line);
            if (frame == c.apexFrame) {
                EXPECT_NEAR(p.y - line, 2.0f, 1e-4f) << c.jumps << " jumps";
            }
            if (c.jumps == 2 && frame == 10) {
                EXPECT_NEAR(p.y, line, 1e-4f);  // touches down between
            }
        }
        EXPECT_NEAR(highestAboveLine, 2.0f, 1e-4f);
        EXPECT_TRUE(Near(target.Position(), {4, 3, 0}));
    }
}

TEST_F(TweenKinds, JumpInPlaceComesBackDown) {
    Transform& target = Make();
    target.SetPosition({1, 2, 3});
    // InSine reaches about 0.41 on frame 6 and 0.55 on frame 7, so no frame falls on the exact top
    // at height 4; hence the looser bound of 3.9 below.
    tweens().Jump(target, target.Position(), 2, 1, 0.2f).SetEase(Ease::InSine);
    float highest = 0;
    for (int i = 0; i < 10; ++i) {
        Step();
        highest = std::max(highest, target.Position().y);
    }
    EXPECT_GT(highest, 3.9f);
    EXPECT_TRUE(Near(target.Position(), {1, 2, 3}));
}

TEST_F(TweenKinds, OutElasticScaleOvershootsThenSettles) {
    Transform& panel = Make("Panel");
    panel.SetLocalScale({1, 0, 0});
    tweens().Scale(panel, {1, 1, 1}, 0.5f).SetEase(Ease::OutElastic);
    float highest = 0;
    for (int i = 0; i < 25; ++i) {
        Step();
        highest = std::max(highest, panel.LocalScale().y);
    }
    EXPECT_GT(highest, 1.2f);
    EXPECT_TRUE(Near(panel.LocalScale(), {1, 1, 1}));
}

// Time -----------------------------------------------------------------------------------

TEST_F(TweenKinds, DelayWaitsAndStartValuesAreReadWhenItEnds) {
    Transform& target = Make();
    TweenHandle handle = tweens().LocalMoveX(target, 1, 0.1f).SetDelay(0.1f).SetEase(Ease::Linear);
    Step(3);
    EXPECT_EQ(target.LocalPosition().x, 0.0f);
    target.SetLocalPosition({0.5f, 0, 0});  // moved during the delay
    Step(2);
    EXPECT_NEAR(target.LocalPosition().x, 0.5f, 1e-5f);
    // Frame 7 is the second of the 5 moving frames: 0.5 + 0.5 * 0.4 = 0.7. A start read when the
    // tween was made would give 0.4.
    Step(2);
    EXPECT_NEAR(target.LocalPosition().x, 0.7f, 1e-5f);
    Step(2);
    EXPECT_TRUE(handle.IsAlive());
    Step();
    EXPECT_NEAR(target.LocalPosition().x, 1.0f, 1e-5f);
    EXPECT_FALSE(handle.IsAlive());
}

TEST_F(TweenKinds, RealTimeTweensIgnoreTheTimeScale) {
    struct Case {
        float timeScale;
        bool realTime;
        int framesToEnd;  // 0: never within 60 frames
    };
    // A scaled frame lasts 0.02 s times the scale, so 0.2 s takes 20 frames at 0.5, 5 at 2, and
    // does not end at 0. The real-time rows keep to 10 frames at both 0 and 3.
    const Case cases[] = {
        {1.0f, false, 10}, {0.5f, false, 20}, {0.0f, false, 0},
        {0.0f, true, 10},  {3.0f, true, 10},  {2.0f, false, 5},
    };
    for (const Case& c : cases) {
        RestartWorld();
        world().time().SetTimeScale(c.timeScale);
        Transform& target = Make();
        TweenHandle handle = tweens().Move(target, {1, 0, 0}, 0.2f).SetUpdate(c.realTime);
        int frames = 0;
        while (handle.IsAlive() && frames < 60) {
            Step();
            ++frames;
        }
        std::string what =
            "scale " + std::to_string(c.timeScale) + (c.realTime ? " real" : " scaled");
        if (c.framesToEnd == 0) {
            EXPECT_TRUE(handle.IsAlive()) << what;
            EXPECT_EQ(target.Position().x, 0.0f) << what;
        } else {
            EXPECT_EQ(frames, c.framesToEnd) << what;
            EXPECT_EQ(target.Position().x, 1.0f) << what;
        }
    }
}

// Starts a tween and a routine wait of the same length in one frame tick.
class TickStarter : public Behaviour {
public:
    // A startFrame of 0 means not started yet, and a valueInStartFrame of -1 means not sampled;
    // the expected sample is 0, so a missed one cannot pass for it.
    int64_t tweenEnded = 0, waitEnded = 0, startFrame = 0;
    float valueInStartFrame = -1;
    Transform* target = nullptr;

    void Tick() override {
        if (startFrame) return;
        startFrame = world().time().FrameCount();
        world().Service<Tweens>().Move(*target, {1, 0, 0}, 0.1f).OnComplete([this] {
            tweenEnded = world().time().FrameCount();
        });
        StartRoutine(Wait());
    }
    void LateTick() override {
        // Needs Tick to have set startFrame earlier in the same frame, so the sample shows the new
        // tween before its first advance.
        if (world().time().FrameCount() == startFrame) valueInStartFrame = target->Position().x;
    }
    Routine Wait() {
        co_await WaitSeconds(0.1);
        waitEnded = world().time().FrameCount();
    }
};

TEST_F(TweenKinds, ATweenMadeInAFrameTickEndsWithARoutineWaitOfTheSameLength) {
    auto& starter = *Create("Starter").AddComponent<TickStarter>();
    starter.target = &Make();
    Step(10);
    EXPECT_EQ(starter.valueInStartFrame, 0.0f);  // shown at its start in the frame it was made
    // 0.1 s is 5 frames, counted from the frame after the one that started both.
    EXPECT_EQ(starter.waitEnded, starter.startFrame + 5);
    EXPECT_EQ(starter.tweenEnded, starter.waitEnded);
}

TEST_F(TweenKinds, ZeroDurationCompletesOnItsFirstUpdate) {
    struct Case {
        const char* kind;
        std::function<TweenHandle(Tweens&, Transform&)> start;
        Vector3 position, scale;
    };
    const Case cases[] = {
        {"Move",
         [](Tweens& t, Transform& x) {
             return t.Move(x, {2, 0, 0}, 0);
         },
         {2, 0, 0},
         {1, 1, 1}},
        {"Scale",
         [](Tweens& t, Transform& x) {
             return t.Scale(x, {3, 3, 3}, 0);
         },
         {0, 0, 0},
         {3, 3, 3}},
        {"PunchScale",
         [](Tweens& t, Transform& x) {
             return t.PunchScale(x, {1, 1, 1}, 0);
         },
         {0, 0, 0},
         {1, 1, 1}},
        {"Jump",
         [](Tweens& t, Transform& x) {
             return t.Jump(x, {0, 0, 5}, 3, 2, 0);
         },
         {0, 0, 5},
         {1, 1, 1}},
        {"empty Sequence",
         [](Tweens& t, Transform&) { return t.Sequence(); },
         {0, 0, 0},
         {1, 1, 1}},
        {"Sequence of zero-length steps",
         [](Tweens& t, Transform& x) {
             // Both steps are made through the same Tweens and then handed to the sequence. Both
             // must finish within its first update, since position and scale are checked after a
             // single frame.
             return t.Sequence().Append(t.Move(x, {1, 1, 1}, 0)).Append(t.Scale(x, {2, 2, 2}, 0));
         },
         {1, 1, 1},
         {2, 2, 2}},
        {"negative duration (warned)",
         [](Tweens& t, Transform& x) {
             return t.Move(x, {2, 0, 0}, -1);
         },
         {2, 0, 0},
         {1, 1, 1}},
        {"NaN duration (warned)",
         [](Tweens& t, Transform& x) {
             return t.Move(x, {2, 0, 0}, std::numeric_limits<float>::quiet_NaN());
         },
         {2, 0, 0},
         {1, 1, 1}},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Transform& target = Make();
        int completions = 0;
        // The callback is attached after the tween is made, so even a zero-length tween has to
        // wait for its first update before it completes.
        TweenHandle handle = c.start(tweens(), target).OnComplete([&] { ++completions; });
        Step();
        EXPECT_EQ(completions, 1) << c.kind;
        EXPECT_FALSE(handle.IsAlive()) << c.kind;
        EXPECT_TRUE(Near(target.Position(), c.position)) << c.kind;
        EXPECT_TRUE(Near(target.LocalScale(), c.scale)) << c.kind;
        Step(3);
        EXPECT_EQ(completions, 1) << c.kind;
        // The case's name decides what is expected: one warning if it contains "warned", otherwise
        // none. Renaming a case can therefore change what it checks.
        bool warned = std::string(c.kind).find("warned") != std::string::npos;
        EXPECT_EQ(log().Count(LogLevel::Warning), warned ? 1u : 0u) << c.kind;
    }
}

TEST_F(TweenKinds, ZeroDurationWithADelayWaitsForIt) {
    Transform& target = Make();
    TweenHandle handle = tweens().Move(target, {2, 0, 0}, 0).SetDelay(0.1f);
    // The delay of 0.1 s is 5 frames, so the tween still waits after 4; on the fifth the delay
    // ends and the tween completes in the same update.
    Step(4);
    EXPECT_TRUE(handle.IsAlive());
    Step();
    EXPECT_FALSE(handle.IsAlive());
    EXPECT_EQ(target.Position().x, 2.0f);
}

}  // namespace
