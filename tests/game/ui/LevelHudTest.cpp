#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/spline/Spline.h"
#include "engine/spline/TrackFollower.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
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

// With a pop, the pieces a coil adds over a few frames show as one "+N" that appears where
// the plug is on the screen, flies into the counter and goes, and the counter punches as it
// lands.
TEST_F(LevelHudTest, APopFliesFromThePlugIntoTheCounter) {
    world().pointer().SetScreenSize(540, 960);
    SceneObject& camera = Create("Camera");
    camera.transform().SetPosition({0, 5, -5});
    camera.transform().SetRotation(engine::LookRotation(Vector3(0, -5, 5)));
    camera.AddComponent<engine::Camera>();
    SceneObject& canvas = Create("Hud");
    canvas.AddComponent<engine::Canvas>();
    count->transform().SetParent(&canvas.transform());
    auto& counterPlace = *count->sceneObject().AddComponent<engine::RectTransform>();
    counterPlace.anchorMin = counterPlace.anchorMax = {0, 1};
    counterPlace.offset = {60, -40};
    SceneObject& flyer = Create("Pop");
    flyer.transform().SetParent(&canvas.transform());
    auto& popPlace = *flyer.AddComponent<engine::RectTransform>();
    popPlace.anchorMin = popPlace.anchorMax = {0, 0};
    hud->pop = flyer.AddComponent<engine::Text>();
    flyer.SetActive(false);
    Step(1);

    for (int piece = 0; piece < 3; ++piece) {
        cable->AddNewFragmentToFirst();
        Step(1);
    }
    EXPECT_TRUE(flyer.ActiveSelf());
    EXPECT_EQ(hud->pop->text, "+3");
    EXPECT_EQ(count->text, "8");
    // Set off at the plug, in the middle of the screen, below the counter at the top left.
    Vector3 plug = camera.GetComponent<engine::Camera>()->WorldToScreenPoint(
        cable->transform().Position(), 540, 960);
    EXPECT_LT(popPlace.offset.y, 900.0f);
    EXPECT_NEAR(popPlace.offset.x, plug.x, 120.0f);
    Step(30);
    EXPECT_FALSE(flyer.ActiveSelf());
    EXPECT_LT(popPlace.offset.x, 160.0f);
    EXPECT_GT(popPlace.offset.y, 850.0f);
    EXPECT_GT(std::abs(count->transform().LocalScale().x - 1.0f), 1e-3f);  // the punch
}

}  // namespace
