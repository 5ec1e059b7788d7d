/*
 * Checks what physics tracks and reports while objects, colliders, bodies and whole scenes come
 * and go in a running world. The tests build a small scene through the shared fixture, step it
 * until contacts exist, destroy or spoil something, then compare what the contact probes wrote
 * down with the physics service's own counters and the log. Table-driven tests restart the world
 * at the top of each case, so counts begin from nothing. Whatever may be destroyed on the way is
 * held through a Ref, which tests false once its target has gone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "PhysicsFixture.h"

using namespace engine;
using physics_test::ContactProbe;

namespace {

class PhysicsLifetime : public physics_test::PhysicsFixture {};

// Expected counts follow from the cast: one ground, one inactive template and ten clones. The
// template has a collider but takes no part in the simulation, so the tracked colliders and the
// simulated objects differ by one.
TEST_F(PhysicsLifetime, InstantiatedAndDestroyedObjectsLeaveNothingBehind) {
    SceneObject& ground = Ground();
    ContactProbe& groundProbe = Probe(ground);
    SceneObject& original = Object("Ball", {0, 1, 0});
    AddSphere(original, 0.5f);
    AddBody(original);
    original.SetActive(false);  // a template: not simulated

    std::vector<Ref<SceneObject>> balls;
    for (int i = 0; i < 10; ++i) {
        SceneObject& ball = *world().Instantiate(original);
        // Centres run from x = -7 to 6.5 in steps of 1.5. With radius 0.5 that leaves a gap of 0.5
        // between neighbours and keeps them all over the ground, which reaches 10 each way, so
        // each ball touches the ground and no other ball. The place is set before the clone is
        // switched on.
        ball.transform().SetPosition({float(i) * 1.5f - 7.0f, 1.0f, 0});
        ball.SetActive(true);
        balls.emplace_back(&ball);
    }
    Step(60);
    EXPECT_EQ(groundProbe.Count("CollisionEnter"), 10);
    EXPECT_EQ(physics().TrackedColliderCount(), 12u);  // the inactive template's too
    EXPECT_EQ(physics().SimulatedObjectCount(), 11u);

    for (int i = 0; i < 10; ++i) {
        // Odd balls are only marked to go at the end of the frame, even ones go at once. The steps
        // further down give the deferred ones time to leave before anything is counted.
        if (i % 2)
            world().Destroy(balls[i].Get());
        else
            world().DestroyImmediate(balls[i].Get());
    }
    world().DestroyImmediate(&original);
    Step(3);
    // The one collider left is the ground's. The template had to be destroyed as well, since its
    // inactive collider was still being counted.
    EXPECT_EQ(physics().TrackedColliderCount(), 1u);
    EXPECT_EQ(physics().TrackedBodyCount(), 0u);
    EXPECT_EQ(physics().SimulatedObjectCount(), 1u);
    EXPECT_EQ(physics().LastStep().touchingPairs, 0u);
    // Each ball ended its contact as it went, once.
    EXPECT_EQ(groundProbe.Count("CollisionExit"), 10);
}

// Each case ends one contact by removing one side of it, then checks both sides: the partner that
// stays hears exactly one exit naming what went, and the removed side hears one only if its object
// survives.
TEST_F(PhysicsLifetime, DestroyedCollidersGiveTheirPartnersTheirExitsAsTheyGo) {
    enum class Gone { ObjectAtOnce, ObjectAtEndOfFrame, ColliderOnly };
    struct Case {
        const char* name;
        bool trigger;  // the ball sits in a static trigger zone instead of on the ground
        // ColliderOnly removes the ball's collider whatever destroyBall says, so it belongs only
        // in a case where that flag is true.
        Gone gone;
        bool destroyBall;        // else the ground (or zone) goes
        bool survivorOnOwnSide;  // the destroyed collider's own object stays and hears too
    } cases[] = {
        {"ball destroyed at once", false, Gone::ObjectAtOnce, true, false},
        {"ball destroyed at the end of the frame", false, Gone::ObjectAtEndOfFrame, true, false},
        {"only the ball's collider destroyed", false, Gone::ColliderOnly, true, true},
        {"ground destroyed under the ball", false, Gone::ObjectAtOnce, false, false},
        {"trigger zone destroyed around the ball", true, Gone::ObjectAtOnce, false, false},
        {"ball destroyed inside a trigger zone", true, Gone::ObjectAtEndOfFrame, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        SceneObject& ground = Ground();
        // In the trigger cases the ground is still there beneath the zone, so the ball has two
        // contacts: a trigger with the zone and a collision with the ground. The probe sits on the
        // zone, and only events of the chosen kind are counted.
        SceneObject& still = c.trigger ? Object("Zone", {0, 0.5f, 0}) : ground;
        if (c.trigger) AddBox(still, {2, 2, 2}, true);
        Ref<ContactProbe> stillProbe(&Probe(still));
        SceneObject& ball = Object("Ball", {0, 0.5f, 0});
        Collider& ballCollider = AddSphere(ball, 0.5f);
        AddBody(ball);
        Ref<ContactProbe> ballProbe(&Probe(ball));
        const std::string kind = c.trigger ? "Trigger" : "Collision";
        // The ball starts with its lowest point exactly at the ground's top face (0.5 - 0.5 = 0),
        // so the enter is due within a few steps.
        ASSERT_TRUE(StepUntil([&] { return stillProbe->Count(kind + "Enter") == 1; }, 20));
        ASSERT_EQ(ballProbe->Count(kind + "Enter"), 1);

        // The partner is the probe on the side that stays, own the one on the side losing its
        // collider. Both are Refs because one of them may be about to disappear.
        Ref<ContactProbe> partner = c.destroyBall ? stillProbe : ballProbe;
        Ref<ContactProbe> own = c.destroyBall ? ballProbe : stillProbe;
        const std::string goneName = c.destroyBall ? "Ball" : still.Name();
        const std::string partnerName = c.destroyBall ? still.Name() : "Ball";
        SceneObject& goes = c.destroyBall ? ball : still;
        if (c.gone == Gone::ObjectAtOnce) {
            world().DestroyImmediate(&goes);
        } else if (c.gone == Gone::ColliderOnly) {
            world().DestroyImmediate(&ballCollider);
        } else {
            world().Destroy(&goes);
            EXPECT_EQ(partner->Count(kind + "Exit"), 0) << "not before it goes";
            Step(1);
        }
        // Delivered as it went, naming what went.
        ASSERT_TRUE(partner);
        ASSERT_EQ(partner->Count(kind + "Exit"), 1);
        EXPECT_EQ(partner->reports.back().event, kind + "Exit");
        EXPECT_EQ(partner->reports.back().otherCollider, goneName);
        if (c.survivorOnOwnSide) {
            ASSERT_TRUE(own);
            ASSERT_EQ(own->Count(kind + "Exit"), 1);
            EXPECT_EQ(own->reports.back().otherCollider, partnerName);
        } else {
            EXPECT_FALSE(own) << "went with its object, which hears nothing more";
        }

        // The contact has ended: nothing more about it, and no second exit.
        size_t heard = partner->reports.size();
        Step(5);
        EXPECT_EQ(partner->Count(kind + "Exit"), 1);
        // With the ball gone, its partner has nothing left to hear about and its list must stop
        // growing. A ball that survives the zone still lies on the ground and may go on collecting
        // reports of that contact, so the total is not compared there.
        if (c.destroyBall) {
            EXPECT_EQ(partner->reports.size(), heard);
        }
        // Only a ball whose zone was taken away still touches something, the ground. A zone left
        // behind spans y -0.5 to 1.5 and so overlaps the ground, but two static objects make no
        // pair.
        const bool stillOnGround = c.trigger && !c.destroyBall;
        EXPECT_EQ(physics().LastStep().touchingPairs, stillOnGround ? 1u : 0u);
    }
}

TEST_F(PhysicsLifetime, UnloadingAScenePartWayThroughAContactFreesItsBodies) {
    SceneHandle level = world().scenes().CreateScene("Level");
    // Objects made from here on have to belong to the level, because unloading it must bring every
    // count to zero, the ground's included.
    ASSERT_TRUE(world().scenes().SetActiveScene(level));
    Ground();
    for (int i = 0; i < 5; ++i) {
        SceneObject& ball = Object("Ball", {float(i) * 1.5f, 0.5f, 0});
        AddSphere(ball, 0.5f);
        AddBody(ball);
        Probe(ball);
    }
    Step(10);
    // Five balls 1.5 apart touch the ground and not each other, which makes five pairs. This
    // proves that the unload really happens in the middle of contacts.
    ASSERT_EQ(physics().LastStep().touchingPairs, 5u);
    world().scenes().UnloadSceneAsync(level);
    // The unload is asynchronous, so it is given a few steps to finish before the counts are read.
    Step(3);
    EXPECT_EQ(physics().TrackedColliderCount(), 0u);
    EXPECT_EQ(physics().TrackedBodyCount(), 0u);
    EXPECT_EQ(physics().SimulatedObjectCount(), 0u);

    // Each world has its own physics: a new world starts empty.
    RestartWorld();
    EXPECT_EQ(physics().TrackedColliderCount(), 0u);
}

/// Destroys at once what it touches, or itself, from inside a report.
class Wrecker : public Behaviour {
public:
    bool destroyOther = true;
    void OnCollisionEnter(const Collision& collision) override {
        world().DestroyImmediate(destroyOther ? &collision.sceneObject() : &sceneObject());
    }
};

// A handler that fails. The exception must end up in the log under this class's name and must not
// keep the later behaviours on the same object from being called.
class Thrower : public Behaviour {
public:
    void OnCollisionEnter(const Collision&) override { throw std::runtime_error("boom"); }
};

// The ground carries the thrower, the wrecker and the probe, in that order. The wrecker can act
// only if the throw before it was contained, and the probe shows what a receiver hears when the
// contact is already over before its turn.
TEST_F(PhysicsLifetime, HandlersMayDestroyEitherPartyOrFail) {
    struct Case {
        const char* name;
        bool destroyOther;
    } cases[] = {{"destroys the other", true}, {"destroys itself", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        SceneObject& ground = Ground();
        ground.AddComponent<Thrower>();
        ground.AddComponent<Wrecker>()->destroyOther = c.destroyOther;
        // When the wrecker destroys its own object this reference dangles, so it is read only in
        // the branch where the ground survives.
        ContactProbe& groundProbe = Probe(ground);  // after the wrecker on the same object
        // The ball's lowest point starts 0.1 above the ground, so it lands well within the steps
        // below.
        SceneObject& ball = Object("Ball", {0, 0.6f, 0});
        AddSphere(ball, 0.5f);
        AddBody(ball);
        Ref<ContactProbe> ballProbe(&Probe(ball));
        Step(15);
        EXPECT_TRUE(log().Contains(LogLevel::Error,
                                   "OnCollisionEnter of Thrower on \"Ground\" failed: boom"));
        // The contact ended as its party went, while its enter was being delivered: receivers
        // not reached by the enter yet hear only the exit.
        if (c.destroyOther) {
            EXPECT_FALSE(ballProbe);
            ASSERT_EQ(groundProbe.reports.size(), 1u);
            EXPECT_EQ(groundProbe.reports[0].event, "CollisionExit");
            EXPECT_EQ(groundProbe.reports[0].otherCollider, "Ball");
        } else {
            ASSERT_TRUE(ballProbe);
            ASSERT_EQ(ballProbe->reports.size(), 1u);
            EXPECT_EQ(ballProbe->reports[0].event, "CollisionExit");
            EXPECT_EQ(ballProbe->reports[0].otherCollider, "Ground");
        }
        EXPECT_EQ(physics().LastStep().touchingPairs, 0u);
    }
}

TEST_F(PhysicsLifetime, CollidersFollowTheBodiesAddedRemovedAndReparentedAtRunTime) {
    Ground();
    SceneObject& crate = Object("Crate", {0, 3, 0});
    AddBox(crate, {1, 1, 1});
    ContactProbe& probe = Probe(crate);
    SceneObject& part = Object("Part", {0, 4, 0});
    AddSphere(part, 0.25f);
    Step(5);
    EXPECT_FLOAT_EQ(crate.transform().Position().y, 3.0f) << "static without a body";

    RigidBody& body = AddBody(crate);
    body.SetFreezeRotation(true);
    // The part keeps its world place when it gets its parent, staying one unit above the crate's
    // origin. Once the unit box rests at y = 0.5 the part must therefore be at 1.5; had its old
    // position been taken as local, it would be at 4.5.
    part.transform().SetParent(&crate.transform());  // now a part of the crate's body
    ASSERT_TRUE(StepUntil([&] { return probe.Count("CollisionEnter") == 1; }, 100));
    Step(50);
    EXPECT_NEAR(crate.transform().Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(part.transform().Position().y, 1.5f, 0.02f) << "carried by the crate";

    // Without its body the crate is static again: static against static reports nothing, so
    // the contact ends.
    world().DestroyImmediate(&body);
    Step(1);
    EXPECT_EQ(probe.reports.back().event, "CollisionExit");
    float y = crate.transform().Position().y;
    Step(10);
    EXPECT_FLOAT_EQ(crate.transform().Position().y, y);
}

// Each case spoils one setting on a falling body and expects a single error with the exact text,
// while the body keeps falling.
TEST_F(PhysicsLifetime, BadValuesAreReportedOnceAndTheLastGoodOnesKept) {
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> spoil;
        const char* error;
        bool stillFalls;  // the body goes on with its last good values
    } cases[] = {
        {"negative mass", [](SceneObject& o) { o.GetComponent<RigidBody>()->mass = -1.0f; },
         "RigidBody on \"Thing\": mass must be positive, got -1.000000, keeping 1.000000", true},
        {"drag above 1", [](SceneObject& o) { o.GetComponent<RigidBody>()->drag = 2.0f; },
         "RigidBody on \"Thing\": drag must be within 0..1, got 2.000000, keeping 0.000000", true},
        {"negative box size",
         [](SceneObject& o) {
             // This box is added beside the sphere the object already has, so the body still has
             // one good shape when the box is refused.
             o.AddComponent<BoxCollider>()->size = {-1, 1, 1};
         },
         "BoxCollider on \"Thing\": size must be finite and not negative, got (-1.000000, "
         "1.000000, 1.000000); it "
         "collides with nothing",
         true},
        {"radius not a number",
         [](SceneObject& o) { o.GetComponent<SphereCollider>()->radius = std::nanf(""); },
         "SphereCollider on \"Thing\": radius must be finite and not negative, got nan; it keeps "
         "its previous shape",
         true},
        {"capsule along no axis",
         [](SceneObject& o) { o.AddComponent<CapsuleCollider>()->direction = 3; },
         "CapsuleCollider on \"Thing\": direction must be 0 (X), 1 (Y) or 2 (Z), got 3; it "
         "collides with nothing",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        SceneObject& thing = Object("Thing", {0, 10, 0});
        AddSphere(thing, 0.5f);
        AddBody(thing);
        // The good values must have been taken up before they are spoiled, otherwise there would
        // be no earlier mass, drag or shape to keep.
        Step(2);
        c.spoil(thing);
        // The bad value stays in place for all ten steps, so one error in total shows that it is
        // not repeated at every step.
        Step(10);
        EXPECT_TRUE(log().Contains(LogLevel::Error, c.error));
        EXPECT_EQ(log().Count(LogLevel::Error), 1u);
        if (c.stillFalls) {
            EXPECT_LT(thing.transform().Position().y, 9.9f);
        }
    }
}

}  // namespace
