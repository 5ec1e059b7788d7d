/*
 * Steps a simulated world frame by frame and checks what level props do to the charger, the
 * carrier, the phones and a hint object. The trigger tests begin and end overlaps by enabling and
 * disabling colliders instead of moving objects, so a contact shows up only after some frames have
 * been stepped. Results are read back from public component state, from the recorded times of
 * events and from the log. The spawner and arrow tests set their data first and let the component
 * act on it at creation or in the first frame.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/spline/TrackFollower.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/managers/LevelSystem.h"
#include "game/interactables/Arrow.h"
#include "game/interactables/ChargerObstacleControl.h"
#include "game/interactables/LevelEndFirstTrigger.h"
#include "game/interactables/PhoneSpawner.h"
#include "support/PlugRig.h"

using engine::LogLevel;
using engine::SceneObject;
using engine::Vector3;

namespace {

class LevelEndFirstTriggerTest : public testing_support::PlugRigFixture {
protected:
    void SetUp() override {
        // The base fixture goes first: the plug, the phone and the world used below are made
        // through it.
        PlugRigFixture::SetUp();
        MakePlug(40);
        p = MakePhone("P", {0, 0, 1.0f}, 0, 1000);
        Listen(p, "P");
        SceneObject& end = Create("LevelEndTrigger");
        end.transform().SetPosition({0, 0, -0.2f});  // meets the plug's box
        endTrigger = end.AddComponent<engine::BoxCollider>().Get();
        endTrigger->isTrigger = true;
        // Contact starts when a test enables this collider, which leaves time to set the trigger's
        // durations and tag before they are read.
        endTrigger->SetEnabled(false);
        trigger = end.AddComponent<LevelEndFirstTrigger>().Get();
        // The touching object has to carry this tag. The last test of the fixture changes it so
        // that the sensor matches instead of the plug.
        trigger->actorTag = "Player";
        Step(1);
    }

    Phone p;
    engine::BoxCollider* endTrigger = nullptr;
    LevelEndFirstTrigger* trigger = nullptr;
};

TEST_F(LevelEndFirstTriggerTest, TheNewPaceTakesEffectAfterTheRunningWait) {
    // Four frames in 0.0625 s make a frame 0.015625 s, a power of two, so frame times add up
    // exactly and the gaps below can be held to 1e-6.
    trigger->levelEndOneChargeStackDuration = 0.0625f;  // four frames
    trigger->levelEndStackScaleDuration = 0.05f;
    p.collider->SetEnabled(true);
    ASSERT_TRUE(StepUntil([&] { return charger->Charging(); }, 5));
    // The origin for the times below: the first stack counts as 0, which is why the second is
    // expected at 0.25.
    double first = Now();
    endTrigger->SetEnabled(true);
    Step(Frames(0.1));  // inside the first 0.25 s wait
    EXPECT_FLOAT_EQ(charger->oneChargeStackDuration, 0.0625f);
    EXPECT_FLOAT_EQ(charger->stackScaleDuration, 0.05f);
    // Still one stack, although 0.1 s is longer than the new 0.0625 s: the duration is read when a
    // wait starts, so the running one is not cut short.
    EXPECT_EQ(TimesOf("stack").size(), 1u);
    // About 0.5 s have now passed since the first stack. With stacks at 0, 0.25, 0.3125 and 0.375
    // the four asked for below fit with room to spare.
    Step(Frames(0.4));
    std::vector<double> stacks = TimesOf("stack", first);
    ASSERT_GE(stacks.size(), 4u);
    EXPECT_NEAR(stacks[1], 0.25, 1e-6);  // the running wait ran out as before
    // Starts at 2 because the gap between stacks 0 and 1 is the old wait, checked above.
    for (size_t i = 2; i < stacks.size(); ++i)
        EXPECT_NEAR(stacks[i] - stacks[i - 1], 0.0625, 1e-6) << i;
    // Sequences built after the change last 0.1 s. The second stack's, on the same head
    // fragment as the first's (still running its 0.4 s), removes it first; the first's then
    // dies with its fragment. Every removal comes 0.1 s after a stack of the new pace.
    std::vector<double> removals = TimesOf("removed", first);
    ASSERT_GE(removals.size(), 2u);
    // The 0.1 s is twice the stackScaleDuration of 0.05 s. It equals 6.4 frames, so the sequence
    // ends on the seventh, about 0.109 s after its stack, hence the tolerance of one frame.
    EXPECT_NEAR(removals[0], stacks[1] + 0.1, FRAME);
    for (double removal : removals) {
        bool afterANewStack = false;
        // Stack 0 is left out since it was made at the old pace; a removal that matches any later
        // stack is accepted.
        for (size_t i = 1; i < stacks.size(); ++i)
            afterANewStack |= std::abs(removal - (stacks[i] + 0.1)) <= FRAME;
        EXPECT_TRUE(afterANewStack) << removal;
    }
}

TEST_F(LevelEndFirstTriggerTest, ZeroValuesTakeAStackAndAFragmentEveryFrame) {
    // The durations are left at their defaults, which are zero. The trigger is touched before the
    // phone can be, so no wait of the old length is running when charging starts.
    endTrigger->SetEnabled(true);
    Step(3);
    EXPECT_EQ(charger->oneChargeStackDuration, 0.0f);
    EXPECT_EQ(charger->stackScaleDuration, 0.0f);
    p.collider->SetEnabled(true);
    ASSERT_TRUE(StepUntil([&] { return charger->Charging(); }, 5));
    // Both counts are taken after charging has begun, so the differences below cover exactly the
    // ten frames stepped next.
    size_t stacksBefore = TimesOf("stack").size();
    size_t fragmentsBefore = cable->FragmentsLinked().size();
    Step(10);
    EXPECT_EQ(TimesOf("stack").size() - stacksBefore, 10u);
    // Zero-length sequences complete on their first advance, in the frame of their stack.
    EXPECT_EQ(fragmentsBefore - cable->FragmentsLinked().size(), 10u);
}

TEST_F(LevelEndFirstTriggerTest, OnlyAChargerOnTheTouchingObjectItselfIsChanged) {
    trigger->levelEndOneChargeStackDuration = 0.05f;
    trigger->actorTag = "Untagged";  // the sensor (a child of the plug) touches it too
    endTrigger->SetEnabled(true);
    // The sensor passes the tag check but has no charger on its own object, while the plug, which
    // leads to one, no longer matches. The pace stays at 0.25 and the missing charger is not
    // reported as an error.
    Step(5);
    EXPECT_FLOAT_EQ(charger->oneChargeStackDuration, 0.25f);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

// The carrier follows a straight track; two obstacles ahead of the plug's sensor are
// switched on and off to begin and end overlaps.
class ChargerObstacleControlTest : public testing_support::PlugRigFixture {
protected:
    void SetUp() override {
        PlugRigFixture::SetUp();
        MakePlug(2);
        SceneObject& track = Create("Track");
        auto& spline = *track.AddComponent<engine::Spline>();
        // A straight run of 100 units along +Z, long enough that the carrier does not reach the
        // end in the few frames a test steps.
        spline.SetPoints({engine::SplinePoint{.position = {0, 0, 0}},
                          engine::SplinePoint{.position = {0, 0, 100}}},
                         engine::Spline::Space::World);
        // The follower sits on the carrier and the control on the plug, so the control is handed
        // its follower through the field instead of finding it on its own object.
        follower = carrier->AddComponent<engine::TrackFollower>().Get();
        follower->spline = &spline;
        control = plug->AddComponent<ChargerObstacleControl>().Get();
        control->trackFollower = follower;
    }
    // Returns the collider disabled, so the test picks the frame in which the overlap begins. All
    // obstacles are put in the same place, which lets several overlap the sensor at once.
    engine::BoxCollider& MakeObstacle(const char* name, const char* tag) {
        SceneObject& object = Create(name);
        object.SetTag(tag);
        object.transform().SetPosition({0, 0, 1.0f});  // within the sensor's reach
        auto& collider = *object.AddComponent<engine::BoxCollider>();
        collider.size = {0.5f, 0.5f, 0.2f};
        collider.SetEnabled(false);
        return collider;
    }

    engine::TrackFollower* follower = nullptr;
    ChargerObstacleControl* control = nullptr;
};

TEST_F(ChargerObstacleControlTest, AnyObstacleLeftLetsTheFollowerGoWithoutCounting) {
    engine::BoxCollider& first = MakeObstacle("First", "Obstacle");
    engine::BoxCollider& second = MakeObstacle("Second", "Obstacle");
    engine::BoxCollider& sign = MakeObstacle("Sign", "Untagged");
    sign.SetEnabled(true);
    Step(5);
    EXPECT_TRUE(follower->IsEnabled());  // other tags are ignored
    first.SetEnabled(true);
    // Frames must pass after a collider is switched, since the overlap is found and reported while
    // stepping.
    Step(2);
    EXPECT_FALSE(follower->IsEnabled());
    // Read after the stop, so the comparisons below measure movement from the standstill and not
    // the frames before it.
    float stoppedAt = follower->Distance();
    second.SetEnabled(true);
    Step(10);
    EXPECT_FLOAT_EQ(follower->Distance(), stoppedAt);  // the plug stands still
    // Two obstacles were entered and one is left. A counter would stand at 1 and keep the follower
    // stopped; here a single exit is enough to enable it again.
    first.SetEnabled(false);
    Step(2);
    EXPECT_TRUE(follower->IsEnabled());  // while the second still overlaps
    Step(10);
    EXPECT_GT(follower->Distance(), stoppedAt);
    // Leaving an object with another tag must not disturb the follower, which is running at this
    // point.
    sign.SetEnabled(false);
    Step(2);
    EXPECT_TRUE(follower->IsEnabled());
}

// A sensor of two volumes (one per drawn part of the plug) in one obstacle: the obstacle is
// left when both have left it.
TEST_F(ChargerObstacleControlTest, AnObstacleIsLeftWhenTheLastPartOfTheSensorLeavesIt) {
    // A second volume on the sensor's own object, centred one unit ahead in its local space, so
    // both volumes reach into the obstacle together.
    auto& head = *sensor->sceneObject().AddComponent<engine::BoxCollider>();
    head.isTrigger = true;
    head.size = {0.2f, 0.2f, 0.2f};
    head.center = {0.0f, 0.0f, 1.0f};
    engine::BoxCollider& obstacle = MakeObstacle("Block", "Obstacle");
    obstacle.SetEnabled(true);
    Step(2);
    EXPECT_FALSE(follower->IsEnabled());
    head.SetEnabled(false);
    // The extra frame gives a wrongly reported exit time to show before the follower is checked.
    Step(3);
    EXPECT_FALSE(follower->IsEnabled());  // the rest of the sensor is still inside
    sensor->SetEnabled(false);
    Step(2);
    EXPECT_TRUE(follower->IsEnabled());
}

TEST_F(ChargerObstacleControlTest, WithoutItsFollowerItSaysSoOnce) {
    // Cleared before any overlap, so both the enter and the exit below run without a follower.
    control->trackFollower = nullptr;
    engine::BoxCollider& first = MakeObstacle("First", "Obstacle");
    first.SetEnabled(true);
    Step(3);
    first.SetEnabled(false);
    Step(3);
    // The frames spent inside and outside the obstacle add nothing: one error comes from entering
    // and one from leaving.
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);  // one per operation
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "ChargerObstacleControl on \"Plug\": trackFollower "
                               "is not set; OnTriggerEnter does nothing"));
}

class PhoneSpawnerTest : public testing_support::PlugRigFixture {
protected:
    /// A spawner made with its lists set before its creation runs.
    PhoneSpawner& MakeSpawner(std::vector<engine::Ref<Chargeable>> phones,
                              std::vector<int> amounts) {
        SceneObject& object = Create("Spawner");
        // An inactive object holds back the component's creation step. Adding the spawner to an
        // active one would run it with both lists still empty.
        object.SetActive(false);
        auto& spawner = *object.AddComponent<PhoneSpawner>();
        spawner.phoneList = std::move(phones);
        spawner.phoneChargeAmounts = std::move(amounts);
        object.SetActive(true);
        return spawner;
    }
};

TEST_F(PhoneSpawnerTest, AmountsAreWrittenAsTheyAreAndAPhoneAbove100CompletesOnItsFirstStep) {
    Phone a = MakePhone("A", {0, 0, 5});
    Phone b = MakePhone("B", {2, 0, 5});
    a.fill->SetFillAmount(0.25f);
    // No frame is stepped before the checks: the amounts are in place as soon as the spawner's
    // object is activated.
    MakeSpawner({a.chargeable, b.chargeable}, {20, 150});
    EXPECT_EQ(a.chargeable->CurrentCharge(), 20);
    EXPECT_EQ(b.chargeable->CurrentCharge(), 150);  // no clamp
    EXPECT_FLOAT_EQ(a.fill->FillAmount(), 0.25f);   // nor a fill change
    EXPECT_FALSE(b.chargeable->Charged());
    // One step from 150 does not give 151: the charge is brought down to 100 and the phone counts
    // as charged. Writing 150 alone did not complete it.
    b.chargeable->Charge(1);
    EXPECT_EQ(b.chargeable->CurrentCharge(), 100);
    EXPECT_TRUE(b.chargeable->Charged());
}

TEST_F(PhoneSpawnerTest, MismatchedListsAndGonePhones) {
    // In charges, -1 marks a phone that is gone and cannot be read. A null warning means that none
    // may be logged. The 5 in the first case is the charge the phones are made with.
    struct Case {
        const char* name;
        std::vector<int> amounts;
        bool destroySecond;
        std::vector<int> charges;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"fewer amounts: the rest keep their own",
         {30},
         false,
         {30, 5, 5},
         "PhoneSpawner on \"Spawner\": 3 phones but 1 starting charges; the phones past the last "
         "charge keep their own"},
        {"more amounts: the extra ones are ignored",
         {30, 40, 50, 60},
         false,
         {30, 40, 50},
         nullptr},
        {"a gone phone is skipped", {30, 40, 50}, true, {30, -1, 50}, nullptr},
    };
    for (const Case& c : cases) {
        // Each case gets a new world, so phones and spawners of the case before cannot affect it.
        Restart();
        std::vector<Phone> phones = {MakePhone("A", {0, 0, 5}), MakePhone("B", {2, 0, 5}),
                                     MakePhone("C", {4, 0, 5})};
        std::vector<engine::Ref<Chargeable>> list;
        for (Phone& phone : phones)
            list.push_back(phone.chargeable);
        // The phone is destroyed after its reference went into the list, so the spawner finds an
        // entry whose object is gone. The later phone must still get its own amount, 50, not the
        // 40 that was skipped.
        if (c.destroySecond) world().DestroyImmediate(&phones[1].chargeable->sceneObject());
        // Cleared just before the spawner is made, so the counts below cover its messages alone.
        log().Clear();
        MakeSpawner(list, c.amounts);
        for (size_t i = 0; i < phones.size(); ++i)
            if (c.charges[i] >= 0)
                EXPECT_EQ(phones[i].chargeable->CurrentCharge(), c.charges[i]) << c.name;
        EXPECT_EQ(log().Count(LogLevel::Warning), c.warning ? 1u : 0u) << c.name;
        if (c.warning) EXPECT_TRUE(log().Contains(LogLevel::Warning, c.warning)) << c.name;
        EXPECT_EQ(log().Count(LogLevel::Error), 0u) << c.name;
    }
}

class ArrowTest : public testing_support::WorldFixture {};

TEST_F(ArrowTest, ShownOnTheFirstThreeLevelsOnlyAndTheLevelIsLogged) {
    struct Case {
        int saved;
        bool shown;
        int logged;  // a saved number no level can have reads as level 1
    };
    for (Case c : {Case{1, true, 1}, Case{2, true, 2}, Case{3, true, 3}, Case{4, false, 4},
                   Case{0, true, 1}}) {
        RestartWorld();
        // Saved before the level system and the arrow exist, so both start out with this number
        // already stored.
        BriskCore::Managers::LevelSaveManager::SaveLevelNumber(&world(), c.saved);
        BriskCore::Core::LevelSystem levelSystem;
        SceneObject& hint = Create("Arrow");
        hint.AddComponent<Arrow>()->levelSystem = &levelSystem;
        Step(1);
        // The arrow hides by deactivating its own object. A saved 0 is read as level 1, so it is
        // shown there, while 4 is the first level without it.
        EXPECT_EQ(hint.ActiveSelf(), c.shown) << c.saved;
        EXPECT_TRUE(log().Contains(LogLevel::Info, "cur lvel = " + std::to_string(c.logged)))
            << c.saved;
    }
}

}  // namespace
