/*
 * Checks the path from pointer to plug: a joystick turns pointer moves into axes, a provider
 * copies them into a shared input object, and a controller turns them into sideways velocity and
 * yaw. The controller tests write that input object directly, so they need no pointer, and then
 * cover obstacle contact, the end zone and unset references. The provider tests run all three
 * components together, where the order within a frame matters. A last test pulls a camera back
 * step by step. Frames here are 0.02 s long unless a fixture sets another delta.
 */
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "game/player/CameraHandler.h"
#include "game/player/InputProvider.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInputData.h"
#include "game/player/ScreenSpaceJoytick.h"
#include "support/MathExpect.h"
#include "support/WorldFixture.h"

using engine::LogLevel;
using engine::SceneObject;
using engine::Vector3;
using testing_support::ExpectNear;

namespace {

// A carrier with the plug under it: a body without gravity, its rotation frozen, a box
// collider, the controller reading a shared input asset.
class PlayerControllerTest : public testing_support::WorldFixture {
protected:
    // The base set-up comes first because MakePlug creates objects in its world, and the input
    // object has to exist before MakePlug hands it to the controller.
    void SetUp() override {
        WorldFixture::SetUp();
        input = std::make_unique<PlayerInputData>();
        MakePlug();
    }
    // Can be called again after RestartWorld, which ends the old objects; it then points the
    // fixture's members at the new ones. The input object belongs to the fixture and survives the
    // restart, so its values carry over.
    void MakePlug(float carrierYaw = 0.0f) {
        carrier = &Create("Carrier");
        carrier->transform().SetEulerAngles({0, carrierYaw, 0});
        plug = &Create("Plug");
        plug->transform().SetParent(&carrier->transform(), false);
        body = plug->AddComponent<engine::RigidBody>().Get();
        body->useGravity = false;
        body->SetFreezeRotation(true);
        plug->AddComponent<engine::BoxCollider>();
        controller = plug->AddComponent<PlayerController>().Get();
        controller->rb = body;
        controller->playerInputData = input.get();
    }
    // Maps an angle from 0 to 360 onto -180 to 180, so that a left turn reads as negative: 350
    // becomes -10. Exactly 180 stays as it is.
    float Yaw() const {
        float yaw = plug->transform().LocalEulerAngles().y;
        return yaw > 180.0f ? yaw - 360.0f : yaw;
    }

    std::unique_ptr<PlayerInputData> input;
    SceneObject* carrier = nullptr;
    SceneObject* plug = nullptr;
    engine::RigidBody* body = nullptr;
    PlayerController* controller = nullptr;
};

TEST_F(PlayerControllerTest, InputSetsTheSidewaysVelocityAndAClampedYaw) {
    struct Case {
        const char* name;
        float carrierYaw;
        float rotSpeed;
        float input;
        float yaw;
        Vector3 velocity;
    };
    // The yaw is input x rotSpeed, held within 45 degrees either way: -0.6 x 100 = -60 is cut to
    // -45. The velocity is the input along the carrier's right axis and does not feel that limit,
    // so it stays at -0.6. A carrier turned by 90 degrees has its right axis at (0, 0, -1).
    const Case cases[] = {
        {"no input: straight, still", 0, 10, 0, 0, {0, 0, 0}},
        {"full right", 0, 10, 1, 10, {1, 0, 0}},
        {"full left", 0, 10, -1, -10, {-1, 0, 0}},
        {"clamped at 45", 0, 100, 1, 45, {1, 0, 0}},
        {"clamped at -45", 0, 100, -0.6f, -45, {-0.6f, 0, 0}},
        {"along the carrier's right axis", 90, 10, 1, 10, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        RestartWorld();
        MakePlug(c.carrierYaw);
        controller->rotSpeed = c.rotSpeed;
        input->Horizontal = c.input;
        // A new 0.1 s tween starts every frame from where the plug is, so the yaw closes in on
        // its target a good third of the remaining way per frame.
        Step(30);
        // If at most two thirds of the way is left after each frame, 30 frames bring 45 degrees
        // down to about 0.0002, inside the tolerance.
        EXPECT_NEAR(Yaw(), c.yaw, 1e-3f) << c.name;
        ExpectNear(body->Velocity(), c.velocity, 1e-4f);
        EXPECT_EQ(controller->horizontalInput, c.input) << c.name;
        input->Horizontal = 0;  // and back: yaw is absolute, not accumulated
        Step(30);
        EXPECT_NEAR(Yaw(), 0.0f, 1e-3f) << c.name;
        ExpectNear(body->Velocity(), {0, 0, 0}, 1e-5f);
    }
}

TEST_F(PlayerControllerTest, TheVelocityIsReplacedWhole) {
    input->Horizontal = 0.5f;
    body->SetVelocity({0, 3, 7});
    Step(1);  // the physics step comes before the frame tick: one step at the old velocity
    // Measured after the first frame, so the step made at the old velocity is left out. By now the
    // tick has set the new velocity, and four steps of 0.02 s at 0.5 give 0.04.
    Vector3 before = plug->transform().Position();
    Step(4);
    // The 3 and 7 on the other axes are gone: the controller writes the full vector and keeps
    // nothing of what the body had.
    ExpectNear(body->Velocity(), {0.5f, 0, 0}, 1e-4f);
    ExpectNear(plug->transform().Position() - before, {0.04f, 0, 0}, 1e-4f);
}

TEST_F(PlayerControllerTest, ObstacleContactLocksTurningAndItsEndFreesIt) {
    SceneObject& obstacle = Create("Obstacle");
    obstacle.SetTag("Obstacle");
    obstacle.transform().SetPosition({1.5f, 0, 0});
    obstacle.AddComponent<engine::BoxCollider>();
    input->Horizontal = 1;
    Step(30);  // turned to 10 degrees before it gets there
    // The contact callback clears canRotate, so the flag shows that the plug has touched the
    // obstacle.
    ASSERT_TRUE(StepUntil([&] { return !controller->canRotate; }, 100));
    engine::TweenHandle newest = controller->rotateTween;
    EXPECT_FALSE(newest.IsAlive());  // completed at once
    Step(10);
    // Each yaw command stores its tween here, so an unchanged handle after ten frames means that
    // none was started.
    EXPECT_EQ(controller->rotateTween, newest);  // no further yaw tweens while touching
    EXPECT_NEAR(Yaw(), 10.0f, 1e-3f);
    EXPECT_GT(body->Velocity().x, 0.5f);  // sideways motion goes on
    // Backing away ends the contact. Until then the yaw stays at 10 even though the input already
    // asks for -10, and it follows only once canRotate is set again.
    input->Horizontal = -1;
    ASSERT_TRUE(StepUntil([&] { return controller->canRotate; }, 100));
    Step(30);
    EXPECT_NEAR(Yaw(), -10.0f, 1e-3f);
}

TEST_F(PlayerControllerTest, ObstacleContactCompletesTheNewestYawTweenAtOnce) {
    SceneObject& obstacle = Create("Obstacle");
    obstacle.SetTag("Obstacle");
    obstacle.transform().SetPosition({5, 0, 0});
    auto& obstacleCollider = *obstacle.AddComponent<engine::BoxCollider>();
    // While enabled, the controller would start a tween toward the input's yaw in each frame, and
    // the one under test would no longer be the newest.
    controller->SetEnabled(false);  // no tweens of its own frame ticks
    Step(1);
    controller->Rotate(-2.0f);  // toward -20 degrees over 0.1 s
    Step(1);
    // One frame is a fifth of the tween's 0.1 s, so the yaw must still be short of its target.
    // Without this check the jump to -20 below would prove nothing.
    ASSERT_GT(Yaw(), -19.0f);
    // The callback is called by hand, as the obstacle at x = 5 is too far off for a real contact.
    // Completing the tween puts the yaw at its end value at once, without a further frame.
    controller->OnCollisionStay(engine::Collision(obstacleCollider, obstacle, nullptr));
    EXPECT_NEAR(Yaw(), -20.0f, 1e-3f);
    EXPECT_FALSE(controller->canRotate);
    // Other tags are ignored.
    controller->canRotate = true;
    // The callback goes by the tag, so the same collider under another tag must leave the flag as
    // it is.
    obstacle.SetTag("Untagged");
    controller->OnCollisionStay(engine::Collision(obstacleCollider, obstacle, nullptr));
    EXPECT_TRUE(controller->canRotate);
}

TEST_F(PlayerControllerTest, TheEndZoneStopsGlidesToTheCentreAndStraightens) {
    plug->transform().SetLocalPosition({0.9f, 0, 0});
    input->Horizontal = 1;
    // Gives the plug a sideways speed and a yaw before the zone exists, so there is something to
    // stop and to straighten.
    Step(10);
    SceneObject& zone = Create("EndZone");
    zone.SetTag("FirstTrigger");
    zone.transform().SetPosition({0, 0, 0});
    auto& box = *zone.AddComponent<engine::BoxCollider>();
    box.isTrigger = true;
    box.size = {10, 10, 1};
    // The zone is centred on the origin and 10 wide, so the plug is inside it from the start and
    // the trigger fires within a few frames.
    ASSERT_TRUE(StepUntil([&] { return controller->firstTrigger; }, 5));
    EXPECT_TRUE(body->isKinematic);
    EXPECT_FALSE(controller->canMove);
    EXPECT_FALSE(controller->canRotate);
    // The start of the glide is read from the plug because it has drifted on from 0.9 by then. The
    // expected position below is worked out from this value.
    float xAtEntry = plug->transform().LocalPosition().x;
    EXPECT_GT(xAtEntry, 0.5f);
    Step(5);  // 0.1 s: straight again, and two thirds of the glide done (Linear)
    EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);
    EXPECT_NEAR(plug->transform().LocalPosition().x, xAtEntry / 3.0f, 0.03f);
    // Eight frames since entry make 0.16 s, just beyond the glide's 0.15 s.
    Step(3);  // past 0.15 s
    EXPECT_NEAR(plug->transform().LocalPosition().x, 0.0f, 1e-5f);
    // The input is still 1 here, so a controller that went on moving or turning would show up in
    // these frames.
    Step(20);  // input has no further effect
    EXPECT_NEAR(plug->transform().LocalPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(Yaw(), 0.0f, 1e-3f);
}

TEST_F(PlayerControllerTest, MissingReferencesLogOnceAndDoNothing) {
    controller->playerInputData = nullptr;
    Step(5);
    // Put back before rb is cleared, so that only one reference is unset at a time and each
    // message has one cause.
    controller->playerInputData = input.get();
    controller->rb = nullptr;
    input->Horizontal = 1;
    Step(5);
    // Ten frames ran but only two errors are logged: one for each unset reference, not one for
    // each frame.
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "PlayerController on \"Plug\": playerInputData "
                               "is not set; Tick does nothing"));
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "PlayerController on \"Plug\": rb is not set; Move does nothing"));
}

class InputProviderTest : public testing_support::WorldFixture {
protected:
    // Puts the three components on one object, with a listener that notes the frame in which a
    // release is raised.
    void SetUp() override {
        WorldFixture::SetUp();
        delta = ScreenSpaceJoytick::REFERENCE_FRAME_SECONDS;  // a frame's move is its axis
        input = std::make_unique<PlayerInputData>();
        input->OnReleased.AddListener(
            engine::Delegate<>::From([this] { releasedAtFrame.push_back(frame); }));
        // Made in the reverse of the frame order, so only execution order can put them right.
        SceneObject& rig = Create("Rig");
        controller = rig.AddComponent<PlayerController>().Get();
        controller->playerInputData = input.get();
        // This controller has no body, so moving is switched off; it still reads horizontalInput,
        // which is what the tests look at.
        controller->canMove = false;
        provider = rig.AddComponent<InputProvider>().Get();
        provider->playerInputData = input.get();
        joystick = rig.AddComponent<ScreenSpaceJoytick>().Get();
        provider->joystick = joystick;
    }
    // The count goes up before the frame runs, so the release listener sees the number of the
    // frame in progress, starting at 1.
    void StepFrame() {
        ++frame;
        Step(1);
    }

    std::unique_ptr<PlayerInputData> input;
    PlayerController* controller = nullptr;
    InputProvider* provider = nullptr;
    ScreenSpaceJoytick* joystick = nullptr;
    std::vector<int> releasedAtFrame;
    int frame = 0;
};

TEST_F(InputProviderTest, TheControllerSteersWithThisFramesInputAndReleaseIsRaisedOnce) {
    StepFrame();
    PointerDown({100, 100});
    StepFrame();
    EXPECT_TRUE(input->Holding);
    PointerMove({154, 100});  // a tenth of the width: 0.2
    StepFrame();
    EXPECT_NEAR(joystick->Horizontal(), 0.2f, 1e-5f);
    EXPECT_EQ(input->Horizontal, joystick->Horizontal());
    // Had the controller run before the provider, it would still hold the 0 of the frame before.
    EXPECT_EQ(controller->horizontalInput, joystick->Horizontal());  // the same frame
    PointerUp({154, 100});
    StepFrame();
    EXPECT_FALSE(input->Holding);
    EXPECT_EQ(input->Horizontal, 0.0f);
    StepFrame();
    StepFrame();
    // The frames are 1 idle, 2 press, 3 move and 4 release. The two frames after it show that the
    // event is not raised again while the pointer stays up.
    EXPECT_EQ(releasedAtFrame, (std::vector<int>{4}));
}

TEST_F(InputProviderTest, MissingReferencesLogOnceAndDoNothing) {
    provider->joystick = nullptr;
    Step(3);
    // The whole log is counted, so this also shows that the controller, whose rb is unset here,
    // stays quiet while canMove is off.
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "InputProvider on \"Rig\": joystick is not set; Tick does nothing"));
}

class CameraHandlerTest : public testing_support::WorldFixture {};

TEST_F(CameraHandlerTest, PullsBackAlongTheViewUntilPastMaxHeight) {
    SceneObject& cameraObject = Create("Camera");
    cameraObject.transform().SetPosition({0, 5, -10});
    auto& camera = *cameraObject.AddComponent<engine::Camera>();
    auto& handler = *Create("Handler").AddComponent<CameraHandler>();
    handler.cam = &camera;
    std::vector<float> zs;
    for (int i = 0; i < 4; ++i) {
        // The handler is called directly, without running frames. The camera is not rotated and
        // looks along +Z, so pulling back by 1 lowers z by 1. The position is tested before the
        // move, not after it.
        handler.CameraMovementLocal(1.0f);
        zs.push_back(cameraObject.transform().Position().z);
    }
    // -10 and -11 are at least -12; -12 is too, so it steps once beyond; -13 stops.
    EXPECT_EQ(zs, (std::vector<float>{-11, -12, -13, -13}));
    // An unset camera is logged as an error and the call returns normally.
    handler.cam = nullptr;
    handler.CameraMovementLocal(1.0f);
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
}

}  // namespace
