/*
 * Checks the timed visuals of a charging phone and the short life of a bolt sprite on simulated
 * frames. The phone tests call Charge() or the magnet animation, advance the world and read the
 * outcome from the deformers, the phone's transform and the punch tween's handle. References are
 * wired while the phone is inactive, because the effect component listens only while enabled. The
 * bolt tests let the sprite run untouched and follow it until the world has removed it.
 */
#include <gtest/gtest.h>

#include "engine/deform/InflateDeformer.h"
#include "engine/deform/MagnetDeformer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Image.h"
#include "game/feedback/BoltSprite.h"
#include "game/feedback/PhoneChargeDeformer.h"
#include "game/interactables/Chargeable.h"
#include "support/MathExpect.h"
#include "support/WorldFixture.h"

using engine::LogLevel;
using engine::SceneObject;
using engine::Vector3;
using testing_support::ExpectNear;

namespace {

// A phone with its effect component, a charge deformer (switched off), a magnet deformer and
// a collider (wired by the file, as the phone's template wires it); frames of 1/64 s so that
// the effect times fall on whole frames.
class PhoneChargeDeformerTest : public testing_support::WorldFixture {
protected:
    // A power of two, so frame times add up without rounding: 16 frames are exactly 0.25 s.
    static constexpr double FRAME = 1.0 / 64.0;
    void SetUp() override {
        WorldFixture::SetUp();
        delta = FRAME;
        SceneObject& phoneObject = testing_support::BuildObjects(world(), R"({"objects": [
            {"name": "Phone",
             "components": [{"type": "Chargeable", "fields": {"_collider": {"ref": 1}}}],
             "children": [{"name": "PhoneCollider",
                           "components": [{"type": "BoxCollider", "id": 1}]}]}]})");
        phone = phoneObject.GetComponent<Chargeable>();
        phone->chargeImg = Create("Fill").AddComponent<engine::Image>();
        phoneObject.transform().SetPosition({1, 2, 3});
        chargeDeformer = phoneObject.AddComponent<engine::InflateDeformer>().Get();
        chargeDeformer->SetEnabled(false);
        magnet = phoneObject.AddComponent<engine::MagnetDeformer>().Get();
        phoneObject.SetActive(false);
        effects = phoneObject.AddComponent<PhoneChargeDeformer>().Get();
        effects->chargeable = phone;
        effects->chargeDeformer = chargeDeformer;
        effects->magnetDeformer = magnet;
        phoneObject.SetActive(true);
    }
    // Rounds to the nearest whole frame: 0.25 s gives 16, 0.4 s is 25.6 frames and gives 26, 0.05
    // s is 3.2 and gives 3.
    int Frames(double seconds) const { return int(seconds / FRAME + 0.5); }
    float ScaleY() const { return phone->transform().LocalScale().y; }

    Chargeable* phone = nullptr;
    engine::Deformer* chargeDeformer = nullptr;
    engine::MagnetDeformer* magnet = nullptr;
    PhoneChargeDeformer* effects = nullptr;
};

// The deformer's 0.3 s outlast the 0.25 s between steps, so it stays on only if each step restarts
// the countdown. The handles tell a punch that is still running from a new one: steps 0 and 1
// share one, step 2 starts the next.
TEST_F(PhoneChargeDeformerTest, StepsEveryQuarterSecondKeepTheDeformerOnAndPunchEverySecondStep) {
    std::vector<engine::TweenHandle> punches;
    for (int step = 0; step < 6; ++step) {
        phone->Charge(1);
        EXPECT_TRUE(chargeDeformer->IsEnabled()) << step;
        punches.push_back(effects->punchTween);
        for (int f = 0; f < Frames(0.25); ++f) {
            Step(1);
            EXPECT_TRUE(chargeDeformer->IsEnabled()) << step;  // never off in between
        }
    }
    // A punch lasts 0.4 s: the step at 0.25 finds it running, the one at 0.5 does not.
    for (size_t i = 1; i < punches.size(); ++i)
        EXPECT_EQ(punches[i] == punches[i - 1], i % 2 == 1) << i;
    // Off 0.3 s after the last step, which was 0.25 s ago.
    Step(Frames(0.05) - 1);
    // 18 frames after the last step, 0.281 s, so still on; two more frames make 0.3125 s, past the
    // 0.3 s limit.
    EXPECT_TRUE(chargeDeformer->IsEnabled());
    Step(2);
    EXPECT_FALSE(chargeDeformer->IsEnabled());
}

TEST_F(PhoneChargeDeformerTest, ASingleStepPunchesUpwardFor04SecondsAndDeformsFor03) {
    phone->Charge(1);
    float highest = 1.0f;
    // 26 frames, 0.406 s, so the punch is over when the loop ends and the scale must be back at 1.
    for (int f = 0; f < Frames(0.4); ++f) {
        Step(1);
        highest = std::max(highest, ScaleY());
        EXPECT_FLOAT_EQ(phone->transform().LocalScale().x, 1.0f);  // vertical only
        // On through the 19th frame (0.297 s), off from the 20th (0.3125 s).
        EXPECT_EQ(chargeDeformer->IsEnabled(), (f + 1) * FRAME < 0.3) << f;
    }
    EXPECT_GT(highest, 2.0f);
    EXPECT_FALSE(effects->punchTween.IsAlive());
    EXPECT_FLOAT_EQ(ScaleY(), 1.0f);
}

TEST_F(PhoneChargeDeformerTest, DisabledItIgnoresLaterStepsButARunningResetStillSwitchesOff) {
    phone->Charge(1);
    Step(2);
    effects->SetEnabled(false);
    // Kept to show below that a charge while disabled starts no new punch.
    engine::TweenHandle punch = effects->punchTween;
    Step(Frames(0.5));
    EXPECT_FALSE(chargeDeformer->IsEnabled());  // the reset routine ran on
    phone->Charge(1);
    EXPECT_FALSE(chargeDeformer->IsEnabled());
    EXPECT_EQ(effects->punchTween, punch);
    effects->SetEnabled(true);  // and listens again, once
    phone->Charge(1);
    EXPECT_TRUE(chargeDeformer->IsEnabled());
}

TEST_F(PhoneChargeDeformerTest, FullItJumpsInPlaceThenTheMagnetFactorRises) {
    engine::Transform& own = phone->transform();
    effects->AnimateMagnetDeformer();
    Vector3 start = own.Position();
    float top = start.y;
    for (int f = 0; f < Frames(0.2); ++f) {
        Step(1);
        top = std::max(top, own.Position().y);
    }
    EXPECT_GT(top, start.y + 1.5f);  // power 2
    ExpectNear(own.Position(), start, 1e-4f);
    EXPECT_EQ(magnet->factor, 0.0f);  // the factor waits for the jump
    // 17 frames, 0.266 s, are enough for the whole rise from 0 to 4.
    Step(Frames(0.25) + 1);
    EXPECT_FLOAT_EQ(magnet->factor, 4.0f);
    Step(10);
    EXPECT_FLOAT_EQ(magnet->factor, 4.0f);  // and stays
}

TEST_F(PhoneChargeDeformerTest, TheFillingStepRaisesTheMagnetThroughOnCharged) {
    // Set directly to one short of full, so a single Charge(1) fills the phone.
    phone->currentCharge = 99;
    phone->Charge(1);
    EXPECT_TRUE(chargeDeformer->IsEnabled());  // OnCharging came after OnCharged
    // 32 frames, 0.5 s, cover both the jump of about 0.2 s and the rise that follows it.
    Step(Frames(0.5));
    EXPECT_FLOAT_EQ(magnet->factor, 4.0f);
}

class BoltSpriteTest : public testing_support::WorldFixture {
protected:
    static constexpr double FRAME = 1.0 / 64.0;
};

// Times count from the end of the bolt's first frame: full size and effect on at 0.15 s, scale
// zero at 0.75 s, gone at 0.85 s.
TEST_F(BoltSpriteTest, ABoltGrowsShowsItsEffectShrinksAndGoes) {
    delta = FRAME;
    SceneObject& bolt = Create("Bolt");
    bolt.transform().SetPosition({0, 1, 0});
    bolt.transform().SetLocalScale({0, 0, 0});
    SceneObject& effect = Create("Effect");
    effect.SetActive(false);
    bolt.AddComponent<BoltSprite>()->effect = &effect;
    engine::Ref<SceneObject> alive(&bolt);
    Step(1);  // its first frame
    double start = world().time().GameTime();
    ASSERT_TRUE(StepUntil([&] { return effect.ActiveSelf(); }, 60));
    EXPECT_NEAR(world().time().GameTime() - start, 0.15, FRAME);
    ExpectNear(bolt.transform().LocalScale(), {1, 1, 1}, 1e-4f);
    // The bolt also began at scale zero, so this wait means something only after the full size has
    // been checked.
    ASSERT_TRUE(StepUntil([&] { return bolt.transform().LocalScale().x == 0.0f; }, 60));
    EXPECT_NEAR(world().time().GameTime() - start, 0.75, 2 * FRAME);
    ASSERT_TRUE(StepUntil([&] { return !alive; }, 60));
    double gone = world().time().GameTime() - start;
    EXPECT_NEAR(gone, 0.85, 2 * FRAME);
    // The effect is an object of its own here, not a child, so it outlives the bolt.
    EXPECT_TRUE(effect.ActiveSelf());
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(BoltSpriteTest, RisesOneAndAHalfUnitsInTwoSecondsOfWhichItLivesAbout085) {
    delta = FRAME;
    SceneObject& bolt = Create("Bolt");
    bolt.transform().SetPosition({0, 1, 0});
    bolt.AddComponent<BoltSprite>();  // no effect: said once, and the bolt still goes
    engine::Ref<SceneObject> alive(&bolt);
    float lastY = 1.0f;
    Step(1);
    // The height is read before each step, since that step may destroy the bolt; lastY ends as the
    // last height seen.
    while (alive) {
        lastY = bolt.transform().Position().y;
        Step(1);
    }
    // 1.5 units in 2 s are 0.75 per second, so 0.85 s give about 0.64 units.
    EXPECT_NEAR(lastY - 1.0f, 0.75f * 0.85f, 0.03f);
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
}

}  // namespace
