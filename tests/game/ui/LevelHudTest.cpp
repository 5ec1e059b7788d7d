#include <gtest/gtest.h>

#include "engine/spline/Spline.h"
#include "engine/spline/TrackFollower.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/cable/CableFixture.h"
#include "game/ui/LevelHud.h"
#include "support/SplinePoints.h"
#include "support/WorldFixture.h"

using engine::SceneObject;
using engine::Vector3;
using testing_support::SplinePointAt;

namespace {

// A HUD reading a still cable of 5 and a carrier on a straight road 10 long.
class LevelHudTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        delta = 1.0 / 60.0;
        SceneObject& fragment = Create("Fragment");
        fragment.SetActive(false);
        cable = &testing_support::MakeStillCable(world(), fragment, 5);
        SceneObject& road = Create("Road");
        auto& spline = *road.AddComponent<engine::Spline>();
        spline.SetPoints({SplinePointAt({0, 0, 0}), SplinePointAt({0, 0, 10})},
                         engine::Spline::Space::World);
        SceneObject& carrier = Create("Carrier");
        follower = carrier.AddComponent<engine::TrackFollower>().Get();
        follower->spline = &spline;
        follower->speed = 0.0f;
        count = Create("Count").AddComponent<engine::Text>().Get();
        fill = Create("Fill").AddComponent<engine::Image>().Get();
        hud = Create("Hud").AddComponent<LevelHud>().Get();
        hud->cable = cable;
        hud->follower = follower;
        hud->cableText = count;
        hud->progressFill = fill;
    }
    Cable* cable = nullptr;
    engine::TrackFollower* follower = nullptr;
    engine::Text* count = nullptr;
    engine::Image* fill = nullptr;
    LevelHud* hud = nullptr;
};

// The count follows the cable both ways, the counter swings when it rises (a coil) and not
// when it falls (charging), and is back at its size once the swing is over; the bar fills
// with the carrier's share of the road.
TEST_F(LevelHudTest, CountsTheCableAndFillsWithTheRoadTravelled) {
    Step(1);
    EXPECT_EQ(count->text, "5");
    EXPECT_FLOAT_EQ(fill->FillAmount(), 0.0f);

    cable->AddNewFragmentToFirst();
    Step(4);
    EXPECT_EQ(count->text, "6");
    EXPECT_GT(count->transform().LocalScale().x, 1.01f);
    Step(30);
    EXPECT_NEAR(count->transform().LocalScale().x, 1.0f, 1e-4f);

    cable->RemoveFragmentFromFirst();
    cable->RemoveFragmentFromFirst();
    Step(4);
    EXPECT_EQ(count->text, "4");
    EXPECT_NEAR(count->transform().LocalScale().x, 1.0f, 1e-4f);

    follower->SetDistance(4.0f);
    Step(1);
    EXPECT_NEAR(fill->FillAmount(), 0.4f, 1e-3f);
}

}  // namespace
