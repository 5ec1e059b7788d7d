#include <gtest/gtest.h>

#include <functional>

#include "PhysicsFixture.h"

using namespace engine;
using physics_test::ContactProbe;

namespace {

class ContactReports : public physics_test::PhysicsFixture {};

TEST_F(ContactReports, RestingSphereEntersOnceStaysEveryStepAndExitsWhenLifted) {
    SceneObject& ground = Ground();
    ContactProbe& groundProbe = Probe(ground);
    SceneObject& ball = Object("Ball", {0, 2, 0});
    AddSphere(ball, 0.5f);
    RigidBody& body = AddBody(ball);
    ContactProbe& ballProbe = Probe(ball);

    ASSERT_TRUE(StepUntil([&] { return ballProbe.Count("CollisionEnter") > 0; }, 100));
    const physics_test::Report& enter = *ballProbe.First("CollisionEnter");
    EXPECT_EQ(enter.otherObject, "Ground");
    EXPECT_EQ(enter.otherBody, nullptr);
    ASSERT_FALSE(enter.contacts.empty());
    EXPECT_GT(enter.contacts[0].normal.y, 0.99f);  // from the ground towards the ball
    EXPECT_LT(enter.contacts[0].separation, 0.0f);
    const physics_test::Report& seenByGround = *groundProbe.First("CollisionEnter");
    EXPECT_EQ(seenByGround.otherObject, "Ball");
    EXPECT_EQ(seenByGround.otherBody, &body);
    EXPECT_LT(seenByGround.contacts[0].normal.y, -0.99f);

    // Long enough to come to rest and fall asleep: the contact goes on being reported.
    const int enterStep = enter.step;
    Step(200);
    EXPECT_TRUE(body.IsSleeping());
    EXPECT_NEAR(ball.transform().Position().y, 0.5f, 0.02f);
    for (ContactProbe* probe : {&ballProbe, &groundProbe}) {
        EXPECT_EQ(probe->Count("CollisionEnter"), 1);
        EXPECT_EQ(probe->Count("CollisionExit"), 0);
        int lastStep = probe->reports.back().step;
        EXPECT_EQ(probe->Count("CollisionStay"), lastStep - enterStep)
            << "one stay in every step after the enter";
    }

    ball.transform().SetPosition({0, 5, 0});
    Step(1);
    int liftStep = ballProbe.reports.back().step;
    EXPECT_EQ(ballProbe.EventsAt(liftStep), std::vector<std::string>{"CollisionExit Ground"});
    EXPECT_EQ(groundProbe.EventsAt(liftStep), std::vector<std::string>{"CollisionExit Ball"});
    EXPECT_TRUE(ballProbe.reports.back().contacts.empty());
    size_t reportsAfterExit = ballProbe.reports.size();
    Step(5);  // still in the air
    EXPECT_EQ(ballProbe.reports.size(), reportsAfterExit);
}

// Which pairs of colliders report, by what they belong to. Each case places two overlapping
// spheres without gravity and expects one enter on each side of the named kind, or nothing.
TEST_F(ContactReports, PairsReportByTriggerFlagAndBodyKind) {
    enum Owner { STATIC, KINEMATIC, DYNAMIC };
    struct Party {
        Owner owner;
        bool trigger;
    };
    struct Case {
        const char* name;
        Party a, b;
        const char* expected;  // "Collision", "Trigger" or "" for no reports at all
    } cases[] = {
        {"dynamic-static", {DYNAMIC, false}, {STATIC, false}, "Collision"},
        {"dynamic-kinematic", {DYNAMIC, false}, {KINEMATIC, false}, "Collision"},
        {"kinematic-static", {KINEMATIC, false}, {STATIC, false}, ""},
        {"kinematic-kinematic", {KINEMATIC, false}, {KINEMATIC, false}, ""},
        {"static-static", {STATIC, false}, {STATIC, false}, ""},
        {"static trigger-static", {STATIC, true}, {STATIC, false}, ""},
        {"kinematic-static trigger", {KINEMATIC, false}, {STATIC, true}, "Trigger"},
        {"kinematic trigger-static", {KINEMATIC, true}, {STATIC, false}, "Trigger"},
        {"dynamic-static trigger", {DYNAMIC, false}, {STATIC, true}, "Trigger"},
        {"kinematic trigger-static trigger", {KINEMATIC, true}, {STATIC, true}, "Trigger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        auto make = [&](const char* name, Party party, float x) -> ContactProbe& {
            SceneObject& object = Object(name, {x, 0, 0});
            AddSphere(object, 0.5f, party.trigger);
            if (party.owner != STATIC) AddBody(object, party.owner == KINEMATIC, false);
            return Probe(object);
        };
        ContactProbe& a = make("A", c.a, 0.0f);
        ContactProbe& b = make("B", c.b, 0.6f);
        Step(3);
        std::string expected = c.expected;
        for (ContactProbe* probe : {&a, &b}) {
            if (expected.empty()) {
                EXPECT_TRUE(probe->reports.empty());
            } else {
                EXPECT_EQ(probe->Count(expected + "Enter"), 1);
                EXPECT_EQ(probe->CountKind(expected == "Trigger" ? "Collision" : "Trigger"), 0);
            }
        }
    }
}

TEST_F(ContactReports, KinematicBodyMovedThroughATriggerEntersStaysAndExits) {
    SceneObject& zone = Object("Zone", {0, 0, 0});
    AddBox(zone, {2, 2, 2}, true);
    ContactProbe& zoneProbe = Probe(zone);
    SceneObject& mover = Object("Mover", {-3, 0, 0});
    AddSphere(mover, 0.5f);
    AddBody(mover, true);
    ContactProbe& moverProbe = Probe(mover);

    // 0.1 per frame from x = -3 to 3: the sphere overlaps the box for -1.5 < x < 1.5.
    int inside = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        mover.transform().SetPosition({-3.0f + 0.1f * float(frame), 0, 0});
        Step(1);
        float x = mover.transform().Position().x;
        inside += x > -1.5f + 1e-3f && x < 1.5f - 1e-3f;
    }
    for (ContactProbe* probe : {&zoneProbe, &moverProbe}) {
        EXPECT_EQ(probe->Count("TriggerEnter"), 1);
        EXPECT_EQ(probe->Count("TriggerExit"), 1);
        EXPECT_NEAR(probe->Count("TriggerStay"), inside - 1, 1);
        EXPECT_EQ(probe->CountKind("Collision"), 0);
    }
    EXPECT_EQ(moverProbe.First("TriggerEnter")->otherCollider, "Zone");
    EXPECT_EQ(zoneProbe.First("TriggerEnter")->otherCollider, "Mover");
}

TEST_F(ContactReports, LeavingOneVolumeForAnotherReportsTheExitFirst) {
    SceneObject& first = Object("First", {-1, 0, 0});
    AddBox(first, {1.8f, 2, 2}, true);
    SceneObject& second = Object("Second", {1, 0, 0});
    AddBox(second, {1.8f, 2, 2}, true);
    SceneObject& mover = Object("Mover", {-1, 0, 0});
    AddSphere(mover, 0.1f);
    AddBody(mover, true);
    ContactProbe& probe = Probe(mover);
    Step(2);
    mover.transform().SetPosition({1, 0, 0});
    Step(1);
    int step = probe.reports.back().step;
    EXPECT_EQ(probe.EventsAt(step),
              (std::vector<std::string>{"TriggerExit First", "TriggerEnter Second"}));
}

TEST_F(ContactReports, ReachDisabledBehavioursAndNameTheBodyForAColliderOnAChild) {
    SceneObject& ground = Ground();
    ContactProbe& groundProbe = Probe(ground);
    ContactProbe& groundDisabled = Probe(ground);
    groundDisabled.SetEnabled(false);

    SceneObject& ball = Object("Ball", {0, 3, 0});
    RigidBody& body = AddBody(ball);
    ContactProbe& ballProbe = Probe(ball);
    ballProbe.SetEnabled(false);
    SceneObject& shell = Create("Shell");
    shell.transform().SetParent(&ball.transform(), false);
    AddSphere(shell, 0.5f);
    ContactProbe& shellProbe = Probe(shell);
    // A trigger reaching below the ball: it meets the ground first.
    SceneObject& sensor = Create("Sensor");
    sensor.transform().SetParent(&ball.transform(), false);
    sensor.transform().SetLocalPosition({0, -0.5f, 0});
    AddSphere(sensor, 0.5f, true);

    ASSERT_TRUE(StepUntil([&] { return shellProbe.Count("CollisionEnter") > 0; }, 100));
    Step(2);

    // The ground sees the child's collider, named by the body's object.
    const physics_test::Report* collision = groundProbe.First("CollisionEnter");
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(collision->otherCollider, "Shell");
    EXPECT_EQ(collision->otherObject, "Ball");
    EXPECT_EQ(collision->otherBody, &body);
    const physics_test::Report* trigger = groundProbe.First("TriggerEnter");
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->otherCollider, "Sensor");
    EXPECT_LT(trigger->step, collision->step);

    // The body's object hears its child colliders' contacts, once each, though disabled.
    EXPECT_EQ(ballProbe.Count("CollisionEnter"), 1);
    EXPECT_EQ(ballProbe.Count("TriggerEnter"), 1);
    EXPECT_EQ(shellProbe.Count("CollisionEnter"), 1);
    EXPECT_EQ(shellProbe.Count("TriggerEnter"), 0) << "the sensor's reports are not the shell's";
    EXPECT_EQ(groundDisabled.reports.size(), groundProbe.reports.size());
    // The sensor and the shell are parts of one body: they never meet each other.
    for (const physics_test::Report& r : ballProbe.reports)
        EXPECT_EQ(r.otherCollider, "Ground");
}

// Switching off one side of a touching pair: the pair exits at the next step, then is quiet.
TEST_F(ContactReports, ColliderSwitchedOffInContactExitsAtTheNextStep) {
    // Switched off, the contact ends at the next step; destroyed, it ends as the collider goes
    // (at once, or at the end of the frame that destroys it), while it can still be named.
    struct Case {
        const char* name;
        std::function<void(World&, SceneObject& zone)> switchOff;
        int exitAfter;       // steps from the last report to the exit (0: before the next step)
        bool zoneHearsExit;  // its object is left to hear it
    } cases[] = {
        {"collider disabled",
         [](World&, SceneObject& z) { z.GetComponent<BoxCollider>()->SetEnabled(false); }, 1, true},
        {"object deactivated", [](World&, SceneObject& z) { z.SetActive(false); }, 1, true},
        {"collider destroyed",
         [](World& w, SceneObject& z) { w.DestroyImmediate(z.GetComponent<BoxCollider>()); }, 0,
         true},
        {"collider destroyed at the end of the frame",
         [](World& w, SceneObject& z) { w.Destroy(z.GetComponent<BoxCollider>()); }, 1, true},
        {"object destroyed", [](World& w, SceneObject& z) { w.DestroyImmediate(&z); }, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        SceneObject& zone = Object("Zone", {0, 0, 0});
        AddBox(zone, {2, 2, 2}, true);
        ContactProbe& zoneProbe = Probe(zone);
        SceneObject& mover = Object("Mover", {0, 0, 0});
        AddSphere(mover, 0.5f);
        AddBody(mover, true);
        ContactProbe& moverProbe = Probe(mover);
        Step(3);
        ASSERT_EQ(moverProbe.Count("TriggerStay"), 2);
        const int exitStep = moverProbe.reports.back().step + c.exitAfter;

        Ref<ContactProbe> zoneRef(&zoneProbe);
        c.switchOff(world(), zone);
        Step(1);
        // The exit comes last (a step's stays may precede it when the collider went at once).
        auto last = [](const ContactProbe& probe) {
            const physics_test::Report& r = probe.reports.back();
            return r.event + " " + r.otherCollider + " at " + std::to_string(r.step);
        };
        const std::string at = " at " + std::to_string(exitStep);
        EXPECT_EQ(last(moverProbe), "TriggerExit Zone" + at);
        EXPECT_EQ(moverProbe.Count("TriggerExit"), 1);
        if (c.zoneHearsExit) {
            ASSERT_TRUE(zoneRef);
            EXPECT_EQ(last(zoneProbe), "TriggerExit Mover" + at);
        }
        size_t moverReports = moverProbe.reports.size();
        size_t zoneReports = zoneRef ? zoneProbe.reports.size() : 0;
        Step(5);
        EXPECT_EQ(moverProbe.reports.size(), moverReports);
        if (zoneRef) {
            EXPECT_EQ(zoneProbe.reports.size(), zoneReports);
        }
        EXPECT_EQ(physics().LastStep().touchingPairs, 0u);
    }
}

// The phone's case: its collider switched off from a contact handler.
class SwitchOffOnStay : public Behaviour {
public:
    int stays = 0;
    void OnTriggerStay(Collider& other) override {
        if (++stays == 2) other.SetEnabled(false);
    }
};

TEST_F(ContactReports, ColliderSwitchedOffFromAHandlerExitsAtTheNextStepAndReentersWhenBack) {
    SceneObject& zone = Object("Zone", {0, 0, 0});
    BoxCollider& zoneCollider = AddBox(zone, {2, 2, 2}, true);
    SceneObject& mover = Object("Mover", {0, 0, 0});
    AddSphere(mover, 0.5f);
    AddBody(mover, true);
    ContactProbe& probe = Probe(mover);
    mover.AddComponent<SwitchOffOnStay>();
    Step(4);
    // Step 1 enter, steps 2 and 3 stay (switched off in the second), step 4 exit.
    EXPECT_EQ(probe.EventsAt(3), std::vector<std::string>{"TriggerStay Zone"});
    EXPECT_EQ(probe.EventsAt(4), std::vector<std::string>{"TriggerExit Zone"});
    Step(3);
    EXPECT_EQ(probe.reports.size(), 4u);

    zoneCollider.SetEnabled(true);
    Step(1);
    EXPECT_EQ(probe.reports.back().event, "TriggerEnter");
}

// A stay nobody listens to calls nobody; a listener added by a handler earlier in the same
// step (an enter) still hears that step's stay, and every one after.
class AddsStayListener : public Behaviour {
public:
    Ref<SceneObject> target;
    ContactProbe* added = nullptr;
    void OnTriggerEnter(Collider&) override {
        if (!added && target) added = target->AddComponent<ContactProbe>().Get();
    }
};

TEST_F(ContactReports, AStayListenerAddedByAnEnterHandlerHearsThatStepsStay) {
    Ground();
    SceneObject& ball = Object("Ball", {0, 0.5f, 0});
    AddSphere(ball, 0.5f);
    RigidBody& body = AddBody(ball);
    SceneObject& zone = Object("Zone", {10, 0, 0});
    AddBox(zone, {1, 1, 1}, true);
    auto& adder = *zone.AddComponent<AddsStayListener>();
    adder.target = &ball;
    SceneObject& mover = Object("Mover", {10, 5, 0});
    AddSphere(mover, 0.2f);
    AddBody(mover, true);
    ASSERT_TRUE(StepUntil([&] { return body.IsSleeping(); }, 300));
    EXPECT_EQ(physics().LastStep().reports, 0u) << "the resting contact calls nobody";

    mover.transform().SetPosition({10, 0, 0});  // into the zone: its enter adds the probe
    Step(1);
    ASSERT_NE(adder.added, nullptr) << "the mover entered the zone";
    ASSERT_EQ(adder.added->reports.size(), 1u);
    EXPECT_EQ(adder.added->reports[0].event, "CollisionStay");
    EXPECT_EQ(adder.added->reports[0].otherCollider, "Ground");
    Step(3);
    EXPECT_EQ(adder.added->Count("CollisionStay"), 4);
    EXPECT_EQ(adder.added->reports.size(), 4u);
}

// A pair that lasts unchanged from step to step: its stays carry the points of their own step,
// not those of the step it began in.
TEST_F(ContactReports, ALastingContactReportsThePointsOfEachStep) {
    Ground();
    SceneObject& ball = Object("Ball", {0, 0.5f, 0});
    AddSphere(ball, 0.5f);
    RigidBody& body = AddBody(ball);
    body.SetFreezeRotation(true);  // slides: the point stays under the centre
    body.SetVelocity({3, 0, 0});
    ContactProbe& probe = Probe(ball);
    Step(40);
    ASSERT_EQ(probe.Count("CollisionEnter"), 1);
    ASSERT_EQ(probe.Count("CollisionExit"), 0);
    const physics_test::Report& last = probe.reports.back();
    ASSERT_EQ(last.event, "CollisionStay");
    ASSERT_FALSE(last.contacts.empty());
    const float x = ball.transform().Position().x;
    ASSERT_FALSE(probe.First("CollisionEnter")->contacts.empty());
    EXPECT_GT(x - probe.First("CollisionEnter")->contacts[0].point.x, 1.0f) << "it slid on";
    EXPECT_NEAR(last.contacts[0].point.x, x, 0.1f);
}

// Listeners added to or removed from a resting pair that calls nobody, between steps.
TEST_F(ContactReports, AListenerAddedToARestingPairHearsItsStaysUntilRemoved) {
    SceneObject& ground = Ground();
    SceneObject& ball = Object("Ball", {0, 0.5f, 0});
    AddSphere(ball, 0.5f);
    RigidBody& body = AddBody(ball);
    ASSERT_TRUE(StepUntil([&] { return body.IsSleeping(); }, 300));
    Step(2);
    EXPECT_EQ(physics().LastStep().reports, 0u);

    ContactProbe& probe = Probe(ball);
    Step(3);
    EXPECT_EQ(probe.Count("CollisionStay"), 3);
    EXPECT_EQ(probe.reports.size(), 3u) << "no enter: the contact began long ago";
    EXPECT_EQ(physics().LastStep().reports, 1u);

    world().DestroyImmediate(&probe);
    Step(2);
    EXPECT_EQ(physics().LastStep().reports, 0u);
    ContactProbe& groundProbe = Probe(ground);
    Step(1);
    ASSERT_EQ(groundProbe.reports.size(), 1u);
    EXPECT_EQ(groundProbe.EventsAt(groundProbe.reports[0].step),
              std::vector<std::string>{"CollisionStay Ball"});
}

// A touching collider that comes to belong to another body is named by that body from then on.
TEST_F(ContactReports, AColliderThatChangesBodyIsNamedByItsNewBody) {
    SceneObject& ground = Ground();
    ContactProbe& groundProbe = Probe(ground);
    SceneObject& cart = Object("Cart", {0, 0.5f, 0});
    RigidBody& cartBody = AddBody(cart, false, false);  // no shape of its own yet, and no gravity
    SceneObject& ball = Create("Ball");
    ball.transform().SetParent(&cart.transform(), false);
    AddSphere(ball, 0.5f);
    RigidBody& ballBody = AddBody(ball);
    Step(20);
    ASSERT_FALSE(groundProbe.reports.empty());
    EXPECT_EQ(groundProbe.reports.back().otherObject, "Ball");
    EXPECT_EQ(groundProbe.reports.back().otherBody, &ballBody);

    ballBody.SetEnabled(false);  // the sphere is now a part of the cart
    Step(5);
    const physics_test::Report& last = groundProbe.reports.back();
    EXPECT_EQ(last.event, "CollisionStay");
    EXPECT_EQ(last.otherCollider, "Ball");
    EXPECT_EQ(last.otherObject, "Cart");
    EXPECT_EQ(last.otherBody, &cartBody);
}

}  // namespace
