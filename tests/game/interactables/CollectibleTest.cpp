/*
 * Brings a coil's trigger into contact with the plug and checks how many reports the coil handles
 * and what each one sets off. The fixture switches the trigger on for some frames and physics
 * delivers the reports. For a handled one the collectible raises its hook with the toucher's
 * position, tweens its magnet and starts a routine that adds fragments to the toucher's cable one
 * by one. Hook positions, timed notes and the cable's length show the result. Tests that restart
 * the world must call Build again before they use the coil or the cable.
 */
#include <gtest/gtest.h>

#include "engine/tween/Tweens.h"
#include "game/interactables/CollectableAnimation.h"
#include "support/MathExpect.h"
#include "support/PlugRig.h"

using engine::LogLevel;
using engine::SceneObject;
using engine::Vector3;
using testing_support::ExpectNear;

namespace {

// A coil in front of the plug: its trigger meets the plug's solid box, tagged "Player",
// which carries the cable. Switching the trigger on makes the contact.
class CollectibleTest : public testing_support::PlugRigFixture {
protected:
    void SetUp() override {
        PlugRigFixture::SetUp();
        Build();
    }
    // Separate from SetUp so that the table tests can set up a new plug and coil for each case
    // after Restart.
    void Build() {
        hookPositions.clear();
        // The plug begins with two fragments, which is the 2 in the fragment counts below.
        MakePlug(2);
        sensor->sceneObject().SetActive(false);  // the plug's box alone meets the coil
        coil = MakeCoil("Coil", {0, 0, 0});
        coil.collectible->onCollided.AddListener(
            engine::Delegate<Vector3>::From([this](Vector3 at) { hookPositions.push_back(at); }));
        cable->OnNewFragmentAdded.AddListener(
            engine::Delegate<SceneObject*>::From([this](SceneObject*) { Note("fragment"); }));
        Step(1);
    }
    size_t Fragments() const { return cable->FragmentsLinked().size(); }
    /// Keeps the trigger on for `frames` frames, then off.
    void Touch(int frames) {
        // The first step of an overlap is its enter and is not handled, so n frames give n - 1
        // handled reports: 9 for ten frames, 5 for six.
        coil.trigger->SetEnabled(true);
        Step(frames);
        coil.trigger->SetEnabled(false);
    }

    Coil coil;
    std::vector<Vector3> hookPositions;
};

TEST_F(CollectibleTest, TheFilterHandlesEveryReportOrOnlyTheFirstAsConfigured) {
    struct Case {
        const char* name;
        bool onlyOne, destroy;
        const char* actorTag;
        size_t handled, fragments;
        bool componentLeft, enabled;
    };
    // A handled report that runs to its end feeds three fragments, so nine reports give 27. Their
    // routines run side by side, and a new report does not cut off an earlier one.
    const Case cases[] = {
        // Ten overlapping steps: the first is the overlap's enter, nine stay reports follow.
        {"every report", false, true, "Player", 9, 27, true, true},
        {"only one, kept", true, false, "Player", 1, 3, true, false},
        // Destroyed at the end of the contact's frame, so its routine ends after one fragment.
        {"only one, destroyed", true, true, "Player", 1, 1, false, false},
        {"another tag", false, true, "Coin", 0, 0, true, true},
    };
    for (const Case& c : cases) {
        Restart();
        Build();
        coil.collectible->allowOnlyOneCollision = c.onlyOne;
        coil.collectible->destroyOnOneCollision = c.destroy;
        coil.collectible->actorTag = c.actorTag;
        // Follows the object apart from its component. In the destroying case coil.collectible no
        // longer points at anything alive, so the component is looked up again after the contact.
        engine::Ref<SceneObject> coilObject(&coil.trigger->sceneObject());
        Touch(10);
        // Long enough for the last routine, whose third fragment comes 0.3 s after its report.
        Step(Frames(1.0));
        EXPECT_EQ(hookPositions.size(), c.handled) << c.name;
        EXPECT_EQ(Fragments(), 2 + c.fragments) << c.name;
        ASSERT_TRUE(coilObject) << c.name;  // only the component may go
        Collectible* left = coilObject->GetComponent<Collectible>();
        EXPECT_EQ(left != nullptr, c.componentLeft) << c.name;
        if (left) EXPECT_EQ(left->IsEnabled(), c.enabled) << c.name;
        if (left && c.onlyOne) EXPECT_TRUE(left->Collided()) << c.name;
        // Later contacts of a used-up coil do nothing.
        Touch(10);
        Step(Frames(1.0));
        // Without the one-collision limit the second touch feeds as much as the first: 2 + 54 in
        // the first row. With it the count stays where it was.
        EXPECT_EQ(Fragments(), 2 + (c.onlyOne ? c.fragments : 2 * c.fragments)) << c.name;
    }
}

TEST_F(CollectibleTest, APickUpFeedsFragmentsEveryIntervalAndEachShrinksAndGrowsBack) {
    coil.collectible->allowOnlyOneCollision = true;
    coil.collectible->destroyOnOneCollision = false;
    coil.trigger->SetEnabled(true);
    ASSERT_TRUE(StepUntil([&] { return !hookPositions.empty(); }, 5));
    double contact = Now();
    // The first fragment comes inside the contact report, the next after each 0.15 s wait.
    EXPECT_EQ(Fragments(), 3u);
    SceneObject* first = cable->FragmentsLinked().front().Get();
    Step(Frames(0.2));  // 13 frames: just past the turn
    // Half size is the turning point. The wide tolerance allows for the regrowth already done in
    // the thirteenth frame.
    ExpectNear(first->transform().LocalScale(), {0.5f, 0.5f, 0.5f}, 0.03f);
    Step(Frames(0.2));
    ExpectNear(first->transform().LocalScale(), {1, 1, 1}, 1e-5f);
    Step(Frames(0.5));
    std::vector<double> times = TimesOf("fragment", contact);
    ASSERT_EQ(times.size(), 3u);
    // Three fragments need only two waits, since the first comes without one. The later two may be
    // up to a frame late, because a wait ends on a frame.
    EXPECT_NEAR(times[0], 0.0, 1e-9);
    EXPECT_NEAR(times[1], 0.15, FRAME);
    EXPECT_NEAR(times[2], 0.30, FRAME);
    EXPECT_FLOAT_EQ(coil.magnet->factor, 3.0f);  // tweened up over 0.5 s
    // The hook gets the touching plug's position, not the coil's.
    ASSERT_EQ(hookPositions.size(), 1u);
    ExpectNear(hookPositions[0], plug->transform().Position());
}

TEST_F(CollectibleTest, StackCountAndIntervalEdges) {
    struct Case {
        const char* name;
        int stackCount;
        float interval;
        size_t fragmentsInTheContactFrame, fragments;
    };
    const Case cases[] = {
        {"no stacks: the magnet only", 0, 0.15f, 0, 0},
        // A zero wait resumes on the next frame: one fragment per resumption.
        {"zero interval", 3, 0.0f, 1, 3},
    };
    for (const Case& c : cases) {
        Restart();
        Build();
        coil.collectible->allowOnlyOneCollision = true;
        coil.collectible->destroyOnOneCollision = false;
        coil.collectible->stackCount = c.stackCount;
        coil.collectible->stackCreationInterval = c.interval;
        coil.trigger->SetEnabled(true);
        ASSERT_TRUE(StepUntil([&] { return !hookPositions.empty(); }, 5)) << c.name;
        EXPECT_EQ(Fragments(), 2 + c.fragmentsInTheContactFrame) << c.name;
        // Left out for the row without stacks, where no further fragment is due. With a zero
        // interval the count goes from 3 to 4 in exactly one frame, so the routine still gives up
        // a frame between fragments.
        if (c.fragments > 1) {
            Step(1);
            EXPECT_EQ(Fragments(), 2 + c.fragmentsInTheContactFrame + 1) << c.name;
        }
        Step(Frames(1.0));
        EXPECT_EQ(Fragments(), 2 + c.fragments) << c.name;
        // The magnet does not depend on the stacks: it reaches its full factor even when none are
        // asked for.
        EXPECT_FLOAT_EQ(coil.magnet->factor, 3.0f) << c.name;
    }
}

TEST_F(CollectibleTest, ATouchWithNoCableAboveStillRaisesTheHookAndUsesTheCoilUp) {
    SceneObject& other = Create("Other");
    other.SetTag("Player");
    other.transform().SetPosition({3, 0, 0});
    auto& otherBody = *other.AddComponent<engine::RigidBody>();
    otherBody.isKinematic = true;
    other.AddComponent<engine::BoxCollider>();
    // Moved away from the plug to the new body, so the only toucher has the right tag but no cable
    // above it.
    coil.trigger->sceneObject().transform().SetPosition({3, 0, 0});
    coil.collectible->allowOnlyOneCollision = true;
    coil.collectible->destroyOnOneCollision = false;
    Touch(5);
    Step(Frames(1.0));
    ASSERT_EQ(hookPositions.size(), 1u);
    ExpectNear(hookPositions[0], {3, 0, 0});
    EXPECT_EQ(Fragments(), 2u);
    // Without a cable the magnet is left alone as well, although the hook has been raised and the
    // coil counts as used.
    EXPECT_EQ(coil.magnet->factor, 0.0f);  // no magnet tween
    EXPECT_TRUE(coil.collectible->Collided());
}

TEST_F(CollectibleTest, WithoutItsMagnetDeformerTheCoilSaysSoOnceAndStillFeedsTheCable) {
    coil.collectible->magnetDeformer = nullptr;
    Touch(6);
    Step(Frames(1.0));
    // Five handled reports of three fragments each: the unset magnet costs only its own animation.
    // The single error below covers all five.
    EXPECT_EQ(Fragments(), 2u + 5 * 3);
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log().Contains(
        LogLevel::Error,
        "Collectible on \"Coil\": magnetDeformer is not set; MagnetAnimation does nothing"));
}

TEST_F(CollectibleTest, TheFragmentRoutineEndsWithItsCable) {
    coil.collectible->allowOnlyOneCollision = true;
    coil.collectible->destroyOnOneCollision = false;
    coil.trigger->SetEnabled(true);
    ASSERT_TRUE(StepUntil([&] { return !hookPositions.empty(); }, 5));
    // The contact has fed one fragment and the routine is waiting 0.15 s for the next, so the
    // cable disappears in the middle of its work.
    world().DestroyImmediate(plug);
    Step(Frames(1.0));  // the routine's next steps find no cable
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(CollectibleTest, TheTypesAreRegisteredWithTheirDefaults) {
    const engine::TypeInfo* collectible = engine::TypeRegistry::Find("Collectible");
    ASSERT_NE(collectible, nullptr);
    std::vector<std::string> names;
    for (const auto& field : collectible->fields)
        names.push_back(field.name);
    // The comparison includes the order, so moving a field fails here just as renaming one does.
    // The tag and the two collision switches read below are not in this list, although a
    // Collectible has them.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "effect", "magnetDeformerMaxFactor", "magnetDeformerTweenDuration",
                         "magnetDeformer", "stackCount", "stackStartScale", "stackScaleDuration",
                         "stackCreationInterval", "scaleUpEase", "scaleDownEase"}));
    EXPECT_TRUE(collectible->IsA(*engine::TypeRegistry::Find("BasicInteractable")));
    EXPECT_NE(engine::TypeRegistry::Find("CollectableAnimation"), nullptr);
    // Made outside any world and scene, so it shows the class's own starting values and nothing
    // that MakeCoil or a test has set.
    Collectible fresh;
    EXPECT_EQ(fresh.actorTag, "Untagged");
    EXPECT_FALSE(fresh.allowOnlyOneCollision);
    EXPECT_TRUE(fresh.destroyOnOneCollision);
    EXPECT_EQ(fresh.stackCount, 3);
    EXPECT_EQ(*fresh.scaleUpEase.Named(), engine::Ease::OutSine);
    EXPECT_EQ(*fresh.scaleDownEase.Named(), engine::Ease::OutBounce);
}

}  // namespace
