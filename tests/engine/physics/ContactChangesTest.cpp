// Contact handlers that change the world while reports are delivered or while a collider goes:
// they destroy either party, their own object, add components to a dying object or start the
// first of a system. No delivery reads what they freed (the sanitizers watch), and the world
// ends up as they asked.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "PhysicsFixture.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/ui/Canvas.h"
#include "engine/world/RunningList.h"

using namespace engine;
using physics_test::ContactProbe;

namespace {

class ContactChanges : public physics_test::PhysicsFixture {};

enum class Action {
    DestroyOther,  // the other party's object, at once
    DestroyOwn,    // its own object, at once
    AddToOther,    // components onto the other party's object
    SpawnSystems,  // the run's first mesh, camera and canvas, and more
};

// A component type with a running list of its own: the first one to start makes a system.
template <int N>
class Listed : public Behaviour {
public:
    void OnEnabled() override { RunningList<Listed>::Joined(*this); }
    void OnDisabled() override { RunningList<Listed>::Left(*this); }
};

template <int... N>
void StartListed(SceneObject& object, std::integer_sequence<int, N...>) {
    (object.AddComponent<Listed<N>>(), ...);
}

class Exiter : public Behaviour {
public:
    Action action = Action::DestroyOther;
    int exits = 0;

    void OnTriggerExit(Collider& other) override {
        ++exits;
        SceneObject& them = other.sceneObject();
        switch (action) {
            case Action::DestroyOther:
                world().DestroyImmediate(&them);
                break;
            case Action::DestroyOwn:
                world().DestroyImmediate(&sceneObject());
                break;
            case Action::AddToOther:
                for (int i = 0; i < 16; ++i)
                    them.AddComponent<ContactProbe>();
                break;
            case Action::SpawnSystems: {
                SceneObject& spawned = world().CreateObject("Spawned");
                spawned.AddComponent<MeshRenderer>();
                spawned.AddComponent<Light>();
                spawned.AddComponent<Camera>();
                world().CreateObject("Hud").AddComponent<Canvas>();
                // Enough new systems that the world's list of them must grow.
                StartListed(spawned, std::make_integer_sequence<int, 16>());
                break;
            }
        }
    }
};

TEST_F(ContactChanges, HandlersThatChangeTheWorldAsAContactEndsLeaveItSound) {
    enum class End { MoveAway, RemoveMoverCollider, DestroyMover };
    enum class On { Zone, Mover };
    struct Case {
        const char* name;
        bool zoneFirst;  // the zone's collider has the lower id, so it hears first
        On on;
        Action action;
        End end;
        bool zoneLives, moverLives;
    } cases[] = {
        {"low side destroys the high side", true, On::Zone, Action::DestroyOther, End::MoveAway,
         true, false},
        {"low side destroys the high side, mover low", false, On::Mover, Action::DestroyOther,
         End::MoveAway, false, true},
        {"a removed collider's partner destroys the collider's object", true, On::Zone,
         Action::DestroyOther, End::RemoveMoverCollider, true, false},
        {"a removed collider's partner destroys the collider's object, mover low", false, On::Zone,
         Action::DestroyOther, End::RemoveMoverCollider, true, false},
        {"a removed collider's exit destroys its partner, mover low", false, On::Mover,
         Action::DestroyOther, End::RemoveMoverCollider, false, true},
        {"removed collider's own exit destroys its object", true, On::Mover, Action::DestroyOwn,
         End::RemoveMoverCollider, true, false},
        {"removed collider's own exit destroys its object, mover low", false, On::Mover,
         Action::DestroyOwn, End::RemoveMoverCollider, true, false},
        {"exit adds components to the dying object", true, On::Zone, Action::AddToOther,
         End::DestroyMover, true, false},
        {"exit starts the first of several systems", true, On::Zone, Action::SpawnSystems,
         End::DestroyMover, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        auto makeZone = [&] {
            SceneObject& zone = Object("Zone", {0, 0, 0});
            AddBox(zone, {2, 2, 2}, true);
            return &zone;
        };
        auto makeMover = [&] {
            SceneObject& mover = Object("Mover", {0, 0, 0});
            AddSphere(mover, 0.5f);
            AddBody(mover, true);
            return &mover;
        };
        SceneObject *zone, *mover;
        if (c.zoneFirst) {
            zone = makeZone();
            mover = makeMover();
        } else {
            mover = makeMover();
            zone = makeZone();
        }
        SceneObject& listener = c.on == On::Zone ? *zone : *mover;
        Exiter& exiter = *listener.AddComponent<Exiter>();
        exiter.action = c.action;
        Ref<SceneObject> zoneRef(zone), moverRef(mover);
        Step(3);
        ASSERT_EQ(physics().LastStep().touchingPairs, 1u);
        // A system made after physics, so that physics is not the last one walked.
        if (c.action == Action::SpawnSystems) Create("Lamp").AddComponent<Light>();

        switch (c.end) {
            case End::MoveAway:
                mover->transform().SetPosition({50, 0, 0});
                break;
            case End::RemoveMoverCollider:
                world().DestroyImmediate(mover->GetComponent<SphereCollider>());
                break;
            case End::DestroyMover:
                world().DestroyImmediate(mover);
                break;
        }
        Step(3);
        EXPECT_EQ(bool(zoneRef), c.zoneLives);
        EXPECT_EQ(bool(moverRef), c.moverLives);
        EXPECT_EQ(physics().LastStep().touchingPairs, 0u);
        size_t colliders =
            (zoneRef ? 1u : 0u) + (moverRef && moverRef->GetComponent<SphereCollider>() ? 1u : 0u);
        EXPECT_EQ(physics().TrackedColliderCount(), colliders);
    }
}

// Hears its trigger stays; at an armed step its first one changes the world.
class Stayer : public Behaviour {
public:
    std::function<void()> change;
    int stays = 0;

    void OnTriggerStay(Collider&) override {
        ++stays;
        if (auto act = std::exchange(change, nullptr)) act();
    }
};

// Resting pairs whose stays are heard are delivered from what was found while nothing
// changed; a stay handler that changes the world sends the rest of that step's stays through
// every check: a receiver it destroyed hears nothing, a listener it added to a later pair hears
// that pair's stay, one added beside itself (whose receivers were taken) hears from the next
// step on.
TEST_F(ContactChanges, AStayHandlerThatChangesTheWorldLeavesTheRestOfTheStaysSound) {
    struct Case {
        const char* name;
        std::function<void(SceneObject& self, SceneObject& later, ContactProbe*& added)> change;
        bool laterLives;
        int laterStays;     // the later mover's Stayer, in the changed step
        int addedStays[2];  // the added probe's stays in that step and the next
    } cases[] = {
        {"destroys a later receiver",
         [](SceneObject&, SceneObject& later, ContactProbe*&) {
             later.world().DestroyImmediate(&later);
         },
         false,
         0,
         {0, 0}},
        {"adds a listener to a later pair",
         [](SceneObject&, SceneObject& later, ContactProbe*& added) {
             added = later.AddComponent<ContactProbe>().Get();
         },
         true,
         1,
         {1, 2}},
        {"adds a listener beside itself",
         [](SceneObject& self, SceneObject&, ContactProbe*& added) {
             added = self.AddComponent<ContactProbe>().Get();
         },
         true,
         1,
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        // Zones first, so each pair is (zone, mover) and the pairs go in the movers' order.
        for (int i = 0; i < 3; ++i)
            AddBox(Object("Zone", {10.0f * float(i), 0, 0}), {2, 2, 2}, true);
        std::vector<Stayer*> stayers;
        std::vector<SceneObject*> movers;
        for (int i = 0; i < 3; ++i) {
            SceneObject& mover = Object("Mover", {10.0f * float(i), 0, 0});
            AddSphere(mover, 0.5f);
            AddBody(mover, true);
            stayers.push_back(mover.AddComponent<Stayer>().Get());
            movers.push_back(&mover);
        }
        Step(4);
        ASSERT_EQ(physics().LastStep().touchingPairs, 3u);
        Ref<Stayer> later(stayers[2]);
        ContactProbe* added = nullptr;
        stayers[0]->change = [&] { c.change(*movers[0], *movers[2], added); };
        const int before = stayers[2]->stays, middle = stayers[1]->stays;
        Step();
        EXPECT_EQ(stayers[1]->stays, middle + 1) << "the pair between goes on";
        ASSERT_EQ(bool(later), c.laterLives);
        if (later) EXPECT_EQ(later->stays, before + c.laterStays);
        if (added) {
            EXPECT_EQ(added->Count("TriggerStay"), c.addedStays[0]);
            Step();
            EXPECT_EQ(added->Count("TriggerStay"), c.addedStays[1]);
        }
    }
}

// A touching collider that comes to belong to another body: the old body leaves, the new one
// arrives, in the same step, as if the collider had been removed and added.
TEST_F(ContactChanges, AColliderMovedToAnotherBodyExitsForTheOldAndEntersForTheNew) {
    SceneObject& ground = Ground();
    ContactProbe& groundProbe = Probe(ground);
    SceneObject& cart = Object("Cart", {0, 0.5f, 0});
    AddBody(cart, false, false);  // no shape of its own, and no gravity
    ContactProbe& cartProbe = Probe(cart);
    SceneObject& ball = Create("Ball");
    ball.transform().SetParent(&cart.transform(), false);
    AddSphere(ball, 0.5f);
    RigidBody& ballBody = AddBody(ball);
    Step(20);
    ASSERT_FALSE(groundProbe.reports.empty());
    EXPECT_EQ(cartProbe.reports.size(), 0u) << "the cart's body has no collider yet";

    ballBody.SetEnabled(false);  // the sphere is now a part of the cart
    groundProbe.reports.clear();
    Step(3);
    ASSERT_GE(groundProbe.reports.size(), 2u);
    const auto& exit = groundProbe.reports[0];
    const auto& enter = groundProbe.reports[1];
    EXPECT_EQ(exit.event, "CollisionExit");
    EXPECT_EQ(exit.otherObject, "Ball");
    EXPECT_EQ(enter.event, "CollisionEnter");
    EXPECT_EQ(enter.otherObject, "Cart");
    EXPECT_EQ(exit.step, enter.step);
    ASSERT_FALSE(cartProbe.reports.empty());
    EXPECT_EQ(cartProbe.reports[0].event, "CollisionEnter") << "no stay before the enter";
    EXPECT_EQ(cartProbe.reports[0].step, enter.step);
}

}  // namespace
