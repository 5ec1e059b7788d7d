#include <gtest/gtest.h>

#include "engine/spline/Spline.h"
#include "engine/spline/TrackFollower.h"
#include "game/ui/StartOverlay.h"
#include "support/SplinePoints.h"
#include "support/WorldFixture.h"

using engine::SceneObject;
using testing_support::SplinePointAt;

namespace {

// A carrier at speed 5 on a straight road 100 long, held by a start overlay with a hand.
class StartOverlayTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        delta = 1.0 / 60.0;
        SceneObject& road = Create("Road");
        auto& spline = *road.AddComponent<engine::Spline>();
        spline.SetPoints({SplinePointAt({0, 0, 0}), SplinePointAt({0, 0, 100})},
                         engine::Spline::Space::World);
        follower = Create("Carrier").AddComponent<engine::TrackFollower>().Get();
        follower->spline = &spline;
        follower->speed = 5.0f;
        overlay = &Create("Overlay");
        overlay->SetActive(false);
        hand = &Create("Hand");
        start = Create("Start").AddComponent<StartOverlay>().Get();
        start->overlay = overlay;
        start->hand = hand;
        start->follower = follower;
    }
    engine::TrackFollower* follower = nullptr;
    SceneObject* overlay = nullptr;
    SceneObject* hand = nullptr;
    StartOverlay* start = nullptr;
};

// Until the first press the carrier waits at the start under the overlay while the hand sweeps;
// a tap anywhere hides the overlay and the carrier goes on at its own speed; later presses
// change nothing.
TEST_F(StartOverlayTest, HoldsThePlugUntilTheFirstPress) {
    Step(30);
    EXPECT_FLOAT_EQ(follower->Distance(), 0.0f);
    EXPECT_TRUE(overlay->ActiveSelf());
    EXPECT_FALSE(start->Started());
    EXPECT_GT(std::abs(hand->transform().LocalPosition().x), 1.0f);

    PointerDown({10, 900});
    Step();
    PointerUp({10, 900});
    Step(59);
    EXPECT_TRUE(start->Started());
    EXPECT_FALSE(overlay->ActiveSelf());
    EXPECT_NEAR(follower->Distance(), 5.0f, 0.1f);
    EXPECT_FLOAT_EQ(follower->speed, 5.0f);

    PointerDown({200, 200});
    Step(60);
    EXPECT_NEAR(follower->Distance(), 10.0f, 0.1f);
}

}  // namespace
