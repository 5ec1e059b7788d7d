#include <gtest/gtest.h>

#include <functional>

#include "PhysicsFixture.h"
#include "support/MathExpect.h"

using namespace engine;
using physics_test::ContactProbe;

namespace {

using testing_support::ExpectNear;

class RigidBodies : public physics_test::PhysicsFixture {};

/// Sets its body's velocity every frame, as the player controller does.
class SetVelocityEachFrame : public Behaviour {
public:
    Vector3 velocity{0.0f};
    bool alongParentRight = false;  // the velocity's x is taken along the parent's right axis
    void Tick() override {
        Vector3 v = alongParentRight ? transform().Parent()->Right() * velocity.x : velocity;
        GetComponent<RigidBody>()->SetVelocity(v);
    }
};

class MoveEachFrame : public Behaviour {
public:
    Vector3 step{0.0f};
    float yawStep = 0.0f;
    void Tick() override {
        transform().Translate(step);
        transform().Rotate({0, yawStep, 0});
    }
};

TEST_F(RigidBodies, VelocityMovesDynamicBodiesAndNotKinematicOnes) {
    struct Case {
        const char* name;
        bool kinematic;
        bool everyFrame;
        float expectedX;  // after one second at 2 units per second
    } cases[] = {
        {"dynamic, set every frame", false, true, 2.0f},
        {"dynamic, set once", false, false, 2.0f},
        {"kinematic, set every frame", true, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        SceneObject& object = Object("Body", {0, 0, 0});
        AddSphere(object, 0.5f);
        RigidBody& body = AddBody(object, c.kinematic, false);
        if (c.everyFrame)
            object.AddComponent<SetVelocityEachFrame>()->velocity = {2, 0, 0};
        else
            body.SetVelocity({2, 0, 0});
        // 50 steps at that velocity: a tick that sets it comes after the first frame's step.
        Step(c.everyFrame ? 51 : 50);
        ExpectNear(object.transform().Position(), {c.expectedX, 0, 0}, 1e-3f);
        if (!c.kinematic) ExpectNear(body.Velocity(), {2, 0, 0}, 1e-4f);
    }
}

TEST_F(RigidBodies, KinematicFlagSwitchedAtRunTimeStopsAndRestartsTheSimulation) {
    SceneObject& object = Object("Body", {0, 10, 0});
    AddSphere(object, 0.5f);
    RigidBody& body = AddBody(object);
    Step(10);
    float falling = object.transform().Position().y;
    EXPECT_LT(falling, 10.0f);

    body.isKinematic = true;
    body.SetVelocity({5, 0, 0});
    Step(10);
    ExpectNear(object.transform().Position(), {0, falling, 0}, 1e-5f);

    body.isKinematic = false;
    body.SetVelocity({0, 0, 0});
    Step(10);
    EXPECT_LT(object.transform().Position().y, falling - 0.1f);
}

// The plug rig: a body whose parent is carried along (and turned) every frame, steered by
// setting its velocity along the parent's right axis.
TEST_F(RigidBodies, BodyUnderAMovingParentKeepsItsPlaceRelativeToTheParent) {
    struct Case {
        const char* name;
        float sideways;  // units per second along the parent's right axis
        float yawStep;   // degrees the parent turns per frame
    } cases[] = {
        {"at rest, parent moving straight", 0.0f, 0.0f},
        {"at rest, parent turning", 0.0f, 1.0f},
        {"steered, parent moving straight", 1.0f, 0.0f},
        {"steered, parent turning", 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        SceneObject& carrier = Object("Carrier", {0, 0, 0});
        auto& mover = *carrier.AddComponent<MoveEachFrame>();
        mover.step = {0, 0, 0.1f};
        mover.yawStep = c.yawStep;
        SceneObject& plug = Create("Plug");
        plug.transform().SetParent(&carrier.transform(), false);
        plug.transform().SetLocalPosition({0.5f, 0, 0});
        AddBox(plug, {0.5f, 0.5f, 0.5f});
        RigidBody& body = AddBody(plug, false, false);
        body.SetFreezeRotation(true);
        body.freezePositionY = true;
        auto& steer = *plug.AddComponent<SetVelocityEachFrame>();
        steer.velocity = {c.sideways, 0, 0};
        steer.alongParentRight = true;

        Step(51);  // 50 steps with the steering velocity
        ExpectNear(plug.transform().LocalPosition(), {0.5f + c.sideways, 0, 0}, 0.02f);
        EXPECT_TRUE(SameRotation(plug.transform().LocalRotation(), IdentityRotation(), 1e-4f));
        ExpectNear(plug.transform().Position(),
                   carrier.transform().TransformPoint(plug.transform().LocalPosition()), 1e-4f);
    }
}

// A body pushed at a thin wall so fast that one step would carry it past (4 units a step
// against a wall 0.3 thick) stops at the wall instead, on its own side; a slow one too.
TEST_F(RigidBodies, AFastBodyStopsAtAThinWallInsteadOfPassingThrough) {
    for (float speed : {2.0f, 50.0f, 200.0f}) {
        SCOPED_TRACE(speed);
        RestartWorld();
        SceneObject& wall = Object("Wall", {3, 0, 0});
        AddBox(wall, {0.3f, 2, 4});
        SceneObject& plug = Object("Plug", {0, 0, 0});
        AddBox(plug, {0.6f, 0.4f, 0.8f});
        RigidBody& body = AddBody(plug, false, false);
        body.SetFreezeRotation(true);
        plug.AddComponent<SetVelocityEachFrame>()->velocity = {speed, 0, 0};
        Step(100);
        // Resting against the wall's near face (x 2.85) within the contact's give.
        EXPECT_LT(plug.transform().Position().x, 2.85f - 0.3f + 0.12f);
        EXPECT_GT(plug.transform().Position().x, 2.0f);
    }
}

TEST_F(RigidBodies, CollidersUnderAMovingParentMeetWhatTheParentCarriesThemTo) {
    SceneObject& zone = Object("Zone", {0, 0, 5});
    AddBox(zone, {2, 2, 2}, true);
    ContactProbe& zoneProbe = Probe(zone);
    // Carried 0.1 per frame along +Z: a kinematic body, and a static collider that comes up
    // behind a ball which has long gone to sleep on the ground.
    SceneObject& carrier = Object("Carrier", {0, 0, 0});
    carrier.AddComponent<MoveEachFrame>()->step = {0, 0, 0.1f};
    SceneObject& rider = Create("Rider");
    rider.transform().SetParent(&carrier.transform(), false);
    AddSphere(rider, 0.5f);
    AddBody(rider, true);
    SceneObject& pusher = Create("Pusher");
    pusher.transform().SetParent(&carrier.transform(), false);
    pusher.transform().SetLocalPosition({3, 0.5f, -15});
    AddBox(pusher, {1, 1, 1});
    Ground();
    SceneObject& ball = Object("Ball", {3, 0.5f, 5});
    AddSphere(ball, 0.5f);
    RigidBody& ballBody = AddBody(ball);
    ContactProbe& ballProbe = Probe(ball);

    ASSERT_TRUE(StepUntil([&] { return zoneProbe.Count("TriggerEnter") > 0; }, 200));
    // The sphere (radius 0.5) meets the box (half size 1) once its centre passes z = 3.5.
    EXPECT_NEAR(carrier.transform().Position().z, 3.5f, 0.25f);
    EXPECT_EQ(zoneProbe.First("TriggerEnter")->otherCollider, "Rider");

    auto metPusher = [&] {
        for (const physics_test::Report& r : ballProbe.reports)
            if (r.event == "CollisionEnter" && r.otherCollider == "Pusher") return true;
        return false;
    };
    ASSERT_TRUE(StepUntil([&] { return ballBody.IsSleeping(); }, 150));
    ASSERT_FALSE(metPusher());
    ASSERT_TRUE(StepUntil(metPusher, 200));
    // The box's front (z + 0.5) reaches the ball's back (z = 4.5) when the carrier is at 19.
    EXPECT_NEAR(carrier.transform().Position().z, 19.0f, 0.25f);
    Step(20);
    EXPECT_GT(ball.transform().Position().z, 5.5f) << "the ball was woken and pushed along";
}

TEST_F(RigidBodies, FrozenRotationKeepsABodyUpright) {
    struct Case {
        const char* name;
        bool frozen;
    } cases[] = {{"frozen", true}, {"free", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        Ground();
        // A bump under one edge of a falling crate tips a free crate over.
        SceneObject& bump = Object("Bump", {0.45f, 0.25f, 0});
        AddSphere(bump, 0.25f);
        SceneObject& crate = Object("Crate", {0, 1.5f, 0});
        AddBox(crate, {1, 1, 1});
        RigidBody& body = AddBody(crate);
        body.SetFreezeRotation(c.frozen);
        body.SetAngularVelocity({0, 0, 3});  // ignored about frozen axes
        Step(100);
        float tilt = glm::degrees(glm::angle(crate.transform().Rotation()));
        if (c.frozen)
            EXPECT_LT(tilt, 0.01f);
        else
            EXPECT_GT(tilt, 5.0f);
    }
}

TEST_F(RigidBodies, FrozenPositionAxisIgnoresGravityAndVelocityAlongIt) {
    SceneObject& object = Object("Body", {0, 1, 0});
    AddSphere(object, 0.5f);
    RigidBody& body = AddBody(object);
    body.freezePositionY = true;
    body.SetVelocity({1, 1, 0});
    Step(50);
    ExpectNear(object.transform().Position(), {1, 1, 0}, 1e-3f);
}

// Each shape dropped on the ground rests where its size and the object's scale say.
TEST_F(RigidBodies, ShapesRestAtTheHeightTheirSizeAndScaleGive) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> build;
        float restY;  // of the object's origin
    } cases[] = {
        {"sphere", [](SceneObject& o) { o.AddComponent<SphereCollider>()->radius = 0.5f; }, 0.5f},
        {"box",
         [](SceneObject& o) {
             o.AddComponent<BoxCollider>()->size = {1, 0.4f, 1};
         },
         0.2f},
        {"box scaled by 2",
         [](SceneObject& o) {
             o.transform().SetLocalScale({2, 2, 2});
             o.AddComponent<BoxCollider>()->size = {1, 1, 1};
         },
         1.0f},
        {"box with its centre above the origin",
         [](SceneObject& o) {
             auto& box = *o.AddComponent<BoxCollider>();
             box.center = {0, 1, 0};
         },
         -0.5f},
        {"capsule lying along X",
         [](SceneObject& o) {
             auto& capsule = *o.AddComponent<CapsuleCollider>();
             capsule.radius = 0.25f;
             capsule.direction = 0;
         },
         0.25f},
        {"capsule standing on Y",
         [](SceneObject& o) { o.AddComponent<CapsuleCollider>(); },  // height 2 end to end
         1.0f},
        {"two boxes side by side on one body",
         [](SceneObject& o) {
             auto& left = *o.AddComponent<BoxCollider>();
             left.center = {-1, 0, 0};
             auto& right = *o.AddComponent<BoxCollider>();
             right.center = {1, 0.5f, 0};
             right.size = {1, 2, 1};
         },
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        Ground();
        SceneObject& object = Object("Body", {0, 3, 0});
        c.build(object);
        AddBody(object).SetFreezeRotation(true);
        Step(150);
        EXPECT_NEAR(object.transform().Position().y, c.restY, 0.02f);
        ExpectNear({object.transform().Position().x, 0, object.transform().Position().z}, {0, 0, 0},
                   1e-3f);
    }
}

// Settings are read every step, and a body asleep is not skipped over: each change below is
// made to a sleeping ball and must show in where it is 20 steps later.
TEST_F(RigidBodies, SettingsAndWakesReachASleepingBody) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&, RigidBody&)> change;
        std::function<void(const Vector3& moved, const Vector3& now)> check;
    } cases[] = {
        {"pushed",
         [](SceneObject&, RigidBody& b) {
             b.SetVelocity({3, 0, 0});
         },
         [](const Vector3& moved, const Vector3&) { EXPECT_GT(moved.x, 0.3f); }},
        {"gravity off and lifted",
         [](SceneObject& o, RigidBody& b) {
             b.useGravity = false;
             o.transform().SetPosition({0, 3, 0});
         },
         [](const Vector3&, const Vector3& now) { EXPECT_NEAR(now.y, 3.0f, 1e-4f); }},
        {"frozen in y and lifted",
         [](SceneObject& o, RigidBody& b) {
             b.freezePositionY = true;
             o.transform().SetPosition({0, 3, 0});
         },
         [](const Vector3&, const Vector3& now) { EXPECT_NEAR(now.y, 3.0f, 1e-4f); }},
        {"made kinematic and lifted",
         [](SceneObject& o, RigidBody& b) {
             b.isKinematic = true;
             o.transform().SetPosition({0, 3, 0});
         },
         [](const Vector3&, const Vector3& now) { EXPECT_NEAR(now.y, 3.0f, 1e-4f); }},
        {"lifted only",
         [](SceneObject& o, RigidBody&) {
             o.transform().SetPosition({0, 3, 0});
         },
         [](const Vector3&, const Vector3& now) { EXPECT_LT(now.y, 2.5f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        Ground();
        SceneObject& ball = Object("Ball", {0, 0.5f, 0});
        AddSphere(ball, 0.5f);
        RigidBody& body = AddBody(ball);
        ASSERT_TRUE(StepUntil([&] { return body.IsSleeping(); }, 300));
        Vector3 before = ball.transform().Position();
        c.change(ball, body);
        Step(20);
        c.check(ball.transform().Position() - before, ball.transform().Position());
    }
}

// A problem in the settings is reported again once it has been put right and comes back.
TEST_F(RigidBodies, ASettingSpoiledAgainIsReportedAgain) {
    Ground();
    SceneObject& ball = Object("Ball", {0, 0.5f, 0});
    AddSphere(ball, 0.5f);
    RigidBody& body = AddBody(ball);
    ASSERT_TRUE(StepUntil([&] { return body.IsSleeping(); }, 300));
    body.mass = -1.0f;
    Step(3);
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
    body.mass = 2.0f;
    Step(3);
    body.mass = -1.0f;
    Step(3);
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);
    ball.SetName("Renamed");
    Step(3);
    EXPECT_EQ(log().Count(LogLevel::Error), 3u);
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "RigidBody on \"Renamed\": mass must be positive, got -1.000000, "
                               "keeping 2.000000"));
}

}  // namespace
