#include <gtest/gtest.h>

#include "support/MathExpect.h"
#include "support/PlugRig.h"

using engine::LogLevel;
using engine::Vector3;
using Strings = std::vector<std::string>;
using Times = std::vector<double>;

namespace {

// The plug rests in front of phones whose colliders are switched on to make contact: the
// sensor then reports the phone in every physics step (the first step of an overlap is its
// enter, so reports start one frame after the switch).
class ChargerTest : public testing_support::PlugRigFixture {
protected:
    void SetUp() override {
        PlugRigFixture::SetUp();
        MakePlug(10);
        p = MakePhone("P", {0, 0, 1.0f});
        Listen(p, "P");
        Step(1);  // first frames: the stack loop starts
    }
    /// Switches the phone's collider on and steps until the charger has taken the phone;
    /// returns the time of that first report.
    double TouchUntilCharging(Phone& phone) {
        phone.collider->SetEnabled(true);
        EXPECT_TRUE(StepUntil([&] { return charger->Charging(); }, 10));
        return Now();
    }
    void ExpectTimes(const Times& actual, const Times& expected, double tolerance = 1e-6) {
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i)
            EXPECT_NEAR(actual[i], expected[i], tolerance) << "entry " << i;
    }

    Phone p;
};

TEST_F(ChargerTest, ASingleReportTakesOneStackAtOnceAndStopsATenthOfASecondLater) {
    double first = TouchUntilCharging(p);
    p.collider->SetEnabled(false);  // that one report only
    // At once: the push-back, OnChargingStarted and, within the frame, one stack.
    EXPECT_EQ(notes, (Strings{"started", "stack P"}));
    EXPECT_EQ(p.chargeable->CurrentCharge(), 6);
    EXPECT_EQ(charger->TargetChargeable(), p.chargeable);
    Step(Frames(1.0));
    EXPECT_EQ(notes, (Strings{"started", "stack P", "stopped", "removed"}));
    // Stopped 0.1 s after the report (the first whole frame past it), the head gone after
    // the two 0.2 s scale steps.
    ExpectTimes(TimesOf("stopped", first), {7 * FRAME});
    ExpectTimes(TimesOf("removed", first), {0.4}, FRAME);
    EXPECT_EQ(cable->FragmentsLinked().size(), 9u);
    EXPECT_NEAR(p.body->LocalPosition().z, 0.0f, 1e-6f);  // came forward again
    EXPECT_TRUE(p.chargeable->phoneGoBack.IsSet());
    EXPECT_FALSE(charger->Charging());
    EXPECT_EQ(charger->TargetChargeable(), p.chargeable);  // kept
}

TEST_F(ChargerTest, AOneSecondTouchStacksEveryQuarterSecondAndStopsAfterTheLastReport) {
    double first = TouchUntilCharging(p);
    Step(Frames(1.0) - 1);
    double lastReport = Now();
    p.collider->SetEnabled(false);
    Step(Frames(1.0));
    ExpectTimes(TimesOf("stack", first), {0, 0.25, 0.5, 0.75, 1.0 - FRAME}, FRAME);
    ASSERT_EQ(TimesOf("stopped").size(), 1u);
    EXPECT_NEAR(TimesOf("stopped", lastReport)[0], 0.1, FRAME);
    EXPECT_EQ(NotesOf("started").size(), 1u);
    EXPECT_EQ(p.chargeable->CurrentCharge(), 10);
}

// The stack interval (0.25 s) is shorter than a consumed fragment's sequence (0.4 s), so
// every second stack finds the fragment of the one before still at the head. Its sequence
// is killed with that fragment and removes nothing: one fragment per two stacks.
TEST_F(ChargerTest, ALastingContactConsumesOneFragmentPerTwoStacks) {
    for (int i = 0; i < 10; ++i)
        cable->AddNewFragmentToLast();  // 20 fragments, more than 2 s can take
    double first = TouchUntilCharging(p);
    Step(Frames(2.0));
    p.collider->SetEnabled(false);
    Step(Frames(1.0));
    size_t stacks = TimesOf("stack").size();
    EXPECT_EQ(stacks, 9u);  // 0, 0.25 ... 2.0
    EXPECT_EQ(NotesOf("removed").size(), (stacks + 1) / 2);
    EXPECT_EQ(cable->FragmentsLinked().size(), 20u - (stacks + 1) / 2);
    // Each removal comes 0.4 s after an even stack.
    Times stackTimes = TimesOf("stack", first);
    Times removals = TimesOf("removed", first);
    for (size_t i = 0; i < removals.size(); ++i)
        EXPECT_NEAR(removals[i], stackTimes[2 * i] + 0.4, FRAME) << i;
}

// What a phone costs to fill, as the bot and the level tuning count it, is what a contact
// lasting until it is full takes: one fragment per two stacks with the default timings (and
// one per stack once a stack outlasts the sequence), whatever is left over rounding up.
TEST_F(ChargerTest, FragmentsToFillIsWhatFillingThePhoneTakes) {
    struct Case {
        int charge, perStack;
        float stackSeconds;
        int fragments;
    } cases[] = {
        {90, 1, 0.25f, 5},  // 10 stacks
        {91, 1, 0.25f, 5},  // 9 stacks: the last one's fragment goes too
        {88, 5, 0.25f, 2},  // 3 stacks of 5 (the last clamped at 100)
        {95, 1, 0.5f, 5},   // a stack each 0.5 s outlasts the 0.4 s sequence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        Restart();
        MakePlug(30);
        Phone phone = MakePhone("P", {0, 0, 1.0f}, c.charge);
        Listen(phone, "P");
        Step(1);
        charger->chargeAmountByOneStack = c.perStack;
        charger->oneChargeStackDuration = c.stackSeconds;
        EXPECT_EQ(charger->FragmentsToFill(100 - c.charge), c.fragments);
        TouchUntilCharging(phone);
        ASSERT_TRUE(StepUntil([&] { return phone.chargeable->Charged(); }, Frames(10.0)));
        Step(Frames(1.0));  // the last sequence ends
        EXPECT_EQ(30 - int(cable->FragmentsLinked().size()), c.fragments);
    }
    EXPECT_EQ(charger->FragmentsToFill(0), 0);
}

TEST_F(ChargerTest, TouchingTheSamePhoneAgainResumesWithoutAPushBackOrAStart) {
    TouchUntilCharging(p);
    Step(Frames(0.3));
    p.collider->SetEnabled(false);
    Step(Frames(0.3));
    ASSERT_EQ(NotesOf("stopped").size(), 1u);
    EXPECT_NEAR(p.body->LocalPosition().z, 0.0f, 1e-6f);
    engine::TweenHandle pushBack = p.chargeable->phoneGoBack;
    notes.clear();
    TouchUntilCharging(p);
    Step(Frames(0.3));
    EXPECT_EQ(p.chargeable->phoneGoBack, pushBack);  // no new push-back
    EXPECT_NEAR(p.body->LocalPosition().z, 0.0f, 1e-6f);
    EXPECT_TRUE(NotesOf("started").empty());
    EXPECT_FALSE(NotesOf("stack").empty());
    p.collider->SetEnabled(false);
    Step(Frames(0.3));
    EXPECT_EQ(NotesOf("stopped").size(), 1u);
}

TEST_F(ChargerTest, SwitchingBetweenTwoPhonesBringsTheOldForwardAndPushesTheNewBack) {
    Phone q = MakePhone("Q", {0.2f, 0, 1.0f});
    Listen(q, "Q");
    TouchUntilCharging(p);
    Step(Frames(0.2));
    EXPECT_NEAR(p.body->LocalPosition().z, 0.4f, 1e-6f);
    for (int round = 0; round < 2; ++round) {
        Phone& from = round == 0 ? p : q;
        Phone& to = round == 0 ? q : p;
        notes.clear();
        from.collider->SetEnabled(false);
        to.collider->SetEnabled(true);
        ASSERT_TRUE(StepUntil([&] { return charger->TargetChargeable() == to.chargeable; }, 5));
        EXPECT_EQ(NotesOf("started").size(), 1u) << round;
        EXPECT_TRUE(NotesOf("stopped").empty()) << round;  // the switch came within 0.1 s
        Step(Frames(0.2));
        EXPECT_NEAR(from.body->LocalPosition().z, 0.0f, 1e-6f) << round;
        EXPECT_NEAR(to.body->LocalPosition().z, 0.4f, 1e-6f) << round;
    }
}

TEST_F(ChargerTest, AReportAfterTheCableFinishedStopsChargingAndTakesNoStack) {
    while (cable->FragmentsLinked().size() > 1)
        cable->RemoveFragmentFromLast();
    double first = TouchUntilCharging(p);
    // The one fragment goes 0.4 s after the first stack; the cable finishes at its next
    // frame step, while the reports go on.
    ASSERT_TRUE(StepUntil([&] { return cable->Finished(); }, Frames(1.0)));
    int charge = p.chargeable->CurrentCharge();
    EXPECT_EQ(charge, 7);  // stacks at 0 and 0.25
    Step(2);
    EXPECT_FALSE(charger->Charging());  // the first report after the finish
    Step(Frames(1.0));
    EXPECT_EQ(p.chargeable->CurrentCharge(), charge);
    // The reset routine of the last report before the finish ran out; nothing restarted it.
    ASSERT_EQ(NotesOf("stopped").size(), 1u);
    EXPECT_LT(TimesOf("stopped", first)[0], 0.4 + 0.1 + 3 * FRAME);
}

TEST_F(ChargerTest, FiveOntoNinetyEightFillsThePhoneInOneStackAndConsumesTheFragment) {
    charger->chargeAmountByOneStack = 5;
    p.chargeable->currentCharge = 98;
    TouchUntilCharging(p);
    EXPECT_EQ(p.chargeable->CurrentCharge(), 100);
    EXPECT_TRUE(p.chargeable->Charged());
    EXPECT_FALSE(p.collider->IsEnabled());  // full: the reports stop
    Step(Frames(1.0));
    EXPECT_EQ(TimesOf("stack").size(), 1u);
    EXPECT_EQ(NotesOf("stopped").size(), 1u);
    EXPECT_EQ(cable->FragmentsLinked().size(), 9u);
}

TEST_F(ChargerTest, ADestroyedTargetIsSkippedNeverReached) {
    TouchUntilCharging(p);
    world().DestroyImmediate(&p.chargeable->sceneObject());
    Step(Frames(1.0));  // stacks and the reset find no phone
    EXPECT_EQ(charger->TargetChargeable(), nullptr);
    EXPECT_FALSE(charger->Charging());
    Phone q = MakePhone("Q", {0, 0, 1.0f});
    Listen(q, "Q");
    notes.clear();
    TouchUntilCharging(q);  // a new phone is taken as from no target
    EXPECT_EQ(notes, (Strings{"started", "stack Q"}));
    EXPECT_EQ(cable->FragmentsLinked().size(), 9u);  // only the first stack consumed
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(ChargerTest, AContactWithNoPhoneAboveOrWithoutACableDoesNothing) {
    engine::SceneObject& wall = Create("Wall");
    wall.SetTag("Obstacle");
    wall.transform().SetPosition({0, 0, 1.0f});
    wall.AddComponent<engine::BoxCollider>();
    Step(Frames(0.5));
    EXPECT_FALSE(charger->Charging());
    EXPECT_TRUE(notes.empty());
    charger->cable = nullptr;
    Step(Frames(0.5));
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);  // once, not every step
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Charger on \"Plug\": cable is not set; OnCollided does nothing"));
}

}  // namespace
