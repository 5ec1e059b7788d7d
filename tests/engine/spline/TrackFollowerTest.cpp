/*
 * Checks how a follower carries its object along a spline: distance per frame, facing, arrival,
 * disabling and having no usable track. Road and Carrier build the two objects and link them, Step
 * advances frames, and the result is read from the follower's distance, percent and transform. The
 * expected figures rest on frames of 0.02 s, so a speed of 2 covers 0.04 units a frame. Arrival is
 * watched through OnEndReached, once by a counting listener and once by a named operation that
 * disables the follower.
 */
#include <gtest/gtest.h>

#include "engine/spline/TrackFollower.h"
#include "support/SplinePoints.h"
#include "support/WorldFixture.h"

using namespace engine;

using testing_support::SplinePointAt;

namespace {

class EndCounter : public Behaviour {
public:
    int arrivals = 0;
    void Arrived() { ++arrivals; }
};

class Followers : public testing_support::WorldFixture {
protected:
    // A straight road 10 units long along +Z.
    Spline& StraightRoad() {
        return Road({SplinePointAt({0, 0, 0}, SplinePointType::Linear),
                     SplinePointAt({0, 0, 10}, SplinePointType::Linear)});
    }
    // Points are given in world space, so the tests can compare the carrier's world position with
    // them directly.
    Spline& Road(std::vector<SplinePoint> points) {
        auto& spline = *Create("Road").AddComponent<Spline>();
        spline.SetPoints(std::move(points), Spline::Space::World);
        return spline;
    }
    TrackFollower& Carrier(Spline& road, float speed) {
        auto& follower = *Create("Carrier").AddComponent<TrackFollower>();
        follower.spline = &road;
        follower.speed = speed;
        return follower;
    }
};

TEST_F(Followers, TravelsSpeedTimesScaledTime) {
    struct Case {
        float timeScale;
        int frames;
        float expectedDistance;
    };
    const Case cases[] = {
        {1.0f, 50, 2.0f},  // 2 units/s for 1 s
        {0.5f, 50, 1.0f},  // half speed: half the way
        {2.0f, 25, 2.0f},  // double speed, half the frames
        {0.0f, 50, 0.0f},  // frozen: no travel at all
    };
    for (const Case& c : cases) {
        RestartWorld();
        // Set after RestartWorld, since the time scale belongs to the world that call replaces.
        world().time().SetTimeScale(c.timeScale);
        TrackFollower& follower = Carrier(StraightRoad(), 2.0f);
        Step(c.frames);
        EXPECT_NEAR(follower.Distance(), c.expectedDistance, 1e-4f) << "scale " << c.timeScale;
        EXPECT_TRUE(
            Approximately(follower.transform().Position(), {0, 0, c.expectedDistance}, 1e-4f))
            << "scale " << c.timeScale;
        // Percent runs from 0 to 1, not to 100: 2 units of 10 give 0.2.
        EXPECT_NEAR(follower.Percent(), c.expectedDistance / 10.0f, 1e-5f)
            << "scale " << c.timeScale;
    }
}

TEST_F(Followers, FacesAlongTheCurveWithTheSplinesUp) {
    SplinePoint banked = SplinePointAt({2, 0, 8});
    banked.normal = {1, 1, 0};  // the road leans into the bend
    Spline& road = Road({SplinePointAt({0, 0, 0}), banked, SplinePointAt({10, 0, 10})});
    TrackFollower& follower = Carrier(road, 3.0f);
    for (int check = 0; check < 4; ++check) {
        // 60 frames at speed 3 are 3.6 units, so the checks fall at 3.6, 7.2, 10.8 and 14.4. The
        // straight lines between the points already add up to about 16.5, so the follower is still
        // under way at the last one.
        Step(60);
        SplineSample sample = road.SampleAtDistance(follower.Distance());
        Transform& t = follower.transform();
        EXPECT_TRUE(Approximately(t.Position(), sample.position, 1e-4f)) << "check " << check;
        EXPECT_TRUE(Approximately(t.Forward(), sample.tangent, 1e-4f)) << "check " << check;
        EXPECT_TRUE(Approximately(t.Up(), sample.up, 1e-4f)) << "check " << check;
    }
    EXPECT_GT(follower.transform().Forward().x, 0.1f);  // it did turn with the road
    // Parameter 0.5 is the banked point, the second of three. With a tangent of about {0.71, 0,
    // 0.71} there, straightening the normal {1, 1, 0} gives an up with x near 0.41. No Step
    // follows, so SetDistance must place the object itself.
    follower.SetDistance(road.DistanceAtParameter(0.5f));
    EXPECT_GT(follower.transform().Up().x, 0.3f);  // and leans with it in the bend
}

TEST_F(Followers, StopsAtTheEndAndReportsItOnce) {
    TrackFollower& follower = Carrier(StraightRoad(), 7.0f);
    auto& counter = *Create("Listener").AddComponent<EndCounter>();
    follower.OnEndReached.AddListener<&EndCounter::Arrived>(&counter);
    Step(71);  // 9.94 units: not there yet
    EXPECT_FALSE(follower.ReachedEnd());
    EXPECT_EQ(counter.arrivals, 0);
    Step(1);  // would overshoot to 10.08
    EXPECT_TRUE(follower.ReachedEnd());
    EXPECT_EQ(counter.arrivals, 1);
    EXPECT_FLOAT_EQ(follower.Distance(), 10.0f);
    Step(100);
    EXPECT_EQ(counter.arrivals, 1);
    EXPECT_TRUE(Approximately(follower.transform().Position(), {0, 0, 10}, 1e-4f));
    EXPECT_FLOAT_EQ(follower.Percent(), 1.0f);

    // Sent back, it travels again and a new arrival is reported again.
    follower.SetPercent(0.5f);
    EXPECT_TRUE(Approximately(follower.transform().Position(), {0, 0, 5}, 1e-4f));  // at once
    EXPECT_FALSE(follower.ReachedEnd());
    // The remaining 5 units at 0.14 a frame are covered on the 36th of these frames.
    Step(50);
    EXPECT_EQ(counter.arrivals, 2);
}

TEST_F(Followers, DisabledStandsStillAndResumesWhereItStood) {
    TrackFollower& follower = Carrier(StraightRoad(), 2.0f);
    Step(25);  // 1 unit
    follower.SetEnabled(false);
    Vector3 where = follower.transform().Position();
    Step(50);
    EXPECT_NEAR(follower.Distance(), 1.0f, 1e-4f);
    EXPECT_TRUE(Approximately(follower.transform().Position(), where));
    follower.SetEnabled(true);
    // Time spent disabled is not made up: counting those 50 frames would put the follower at 4
    // units instead of 2.
    Step(25);
    EXPECT_NEAR(follower.Distance(), 2.0f, 1e-4f);
    EXPECT_TRUE(Approximately(follower.transform().Position(), {0, 0, 2}, 1e-4f));
}

TEST_F(Followers, ListenerThatStopsTheFollowerAtTheEnd) {
    // The level's end binding often switches the carrier off from inside the hook.
    struct Stopper : Behaviour {
        Ref<TrackFollower> follower;
        void Stop() { follower->SetEnabled(false); }
        // Registers Stop under a name, which is how AddBinding finds it from the text below.
        static void Describe(TypeBuilder<Stopper>& t) {
            t.Base<Behaviour>().Operation<&Stopper::Stop>("Stop");
        }
    };
    TrackFollower& follower = Carrier(StraightRoad(), 20.0f);
    auto& stopper = *Create("Stopper").AddComponent<Stopper>();
    stopper.follower = &follower;
    ASSERT_TRUE(follower.OnEndReached.AddBinding(stopper, TypeOf<Stopper>(), "Stop"));
    // At 0.4 units a frame the end comes after about 25 frames, so the remaining ones run with the
    // follower already disabled.
    Step(40);
    EXPECT_FALSE(follower.IsEnabled());
    EXPECT_TRUE(follower.ReachedEnd());
}

TEST_F(Followers, WithoutATrackNothingMoves) {
    auto& follower = *Create("Carrier").AddComponent<TrackFollower>();
    follower.transform().SetPosition({1, 2, 3});
    follower.speed = 5.0f;
    Step(10);
    // An empty spline samples as its own object's position, so a follower that used it would jump
    // away from {1, 2, 3}.
    Spline& empty = Road({});
    follower.spline = &empty;
    Step(10);
    EXPECT_TRUE(Approximately(follower.transform().Position(), {1, 2, 3}));
    // A track of length 0 must not count as finished at distance 0, and its percent must be 0 and
    // not the result of 0 / 0.
    EXPECT_FALSE(follower.ReachedEnd());
    EXPECT_EQ(follower.Percent(), 0.0f);
    // The follower's spline is not cleared first, so the next step has to cope with a track that
    // has been destroyed.
    world().DestroyImmediate(&empty.sceneObject());
    Step(1);
    EXPECT_TRUE(Approximately(follower.transform().Position(), {1, 2, 3}));
}

}  // namespace
