/*
 * Checks the table that turns haptic patterns into two-motor rumbles, the conversion of strengths
 * to motor levels, and the backend's fallback to the log. The effect tests compare patterns with
 * one another instead of fixing exact numbers, so the effects can be retuned as long as their
 * order holds. Only the last test creates a backend; the others call its functions directly and
 * need no controller.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/platform/Haptics.h"
#include "engine/platform/RumbleHapticsBackend.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// Every pattern expected to rumble, which leaves out None. The list is kept by hand, so a new
// pattern is covered by the loops below only once it is added here.
constexpr HapticPattern PLAYABLE[] = {
    HapticPattern::Selection,   HapticPattern::Success,     HapticPattern::Warning,
    HapticPattern::Failure,     HapticPattern::LightImpact, HapticPattern::MediumImpact,
    HapticPattern::HeavyImpact, HapticPattern::Default,     HapticPattern::Vibrate};

// Sum over both motors, so from 0 to 2 when each one is within 0 to 1.
float Strength(const RumbleEffect& e) {
    return e.lowFrequency + e.highFrequency;
}

TEST(RumbleEffects, EveryPatternIsAShortRumbleThatCanBeFelt) {
    for (HapticPattern pattern : PLAYABLE) {
        RumbleEffect e = RumbleHapticsBackend::EffectFor(pattern);
        EXPECT_GT(e.milliseconds, 0u) << ToString(pattern);
        EXPECT_LE(e.milliseconds, 500u) << ToString(pattern) << " holds the motors too long";
        // Looks at the converted levels, because a strength above zero can still round down to a
        // motor that stands still. The two 16-bit levels are added as int, so the sum cannot wrap
        // to 0.
        EXPECT_GT(RumbleHapticsBackend::MotorLevel(e.lowFrequency) +
                      RumbleHapticsBackend::MotorLevel(e.highFrequency),
                  0)
            << ToString(pattern);
        for (float motor : {e.lowFrequency, e.highFrequency}) {
            EXPECT_GE(motor, 0.0f) << ToString(pattern);
            EXPECT_LE(motor, 1.0f) << ToString(pattern);
        }
    }
    // Patterns with nothing to play must equal a default effect in every compared field, not
    // merely have a short length.
    for (HapticPattern silent : {HapticPattern::None, HapticPattern(42), HapticPattern(-1)})
        EXPECT_EQ(RumbleHapticsBackend::EffectFor(silent), RumbleEffect{}) << int(silent);
}

TEST(RumbleEffects, PatternsFeelDifferentInTheWaysTheirNamesSay) {
    auto effect = RumbleHapticsBackend::EffectFor;
    // Impacts grow with their weight, in strength and length.
    const HapticPattern impacts[] = {HapticPattern::Selection, HapticPattern::LightImpact,
                                     HapticPattern::MediumImpact, HapticPattern::HeavyImpact};
    // Each impact is compared with its lighter neighbour, strictly, which puts the whole row in
    // order.
    for (size_t i = 1; i < std::size(impacts); ++i) {
        EXPECT_GT(Strength(effect(impacts[i])), Strength(effect(impacts[i - 1])))
            << ToString(impacts[i]);
        EXPECT_GT(effect(impacts[i]).milliseconds, effect(impacts[i - 1]).milliseconds)
            << ToString(impacts[i]);
    }
    // Notifications last longer than any tap; a failure is the hardest of them.
    for (HapticPattern note :
         {HapticPattern::Success, HapticPattern::Warning, HapticPattern::Failure})
        EXPECT_GT(effect(note).milliseconds, effect(HapticPattern::HeavyImpact).milliseconds)
            << ToString(note);
    EXPECT_GT(Strength(effect(HapticPattern::Failure)), Strength(effect(HapticPattern::Warning)));
    EXPECT_GT(Strength(effect(HapticPattern::Warning)), Strength(effect(HapticPattern::Success)));
    // The plain vibration is the longest and strongest of all.
    for (HapticPattern pattern : PLAYABLE) {
        // Vibrate cannot be strictly longer than itself. Against the others its length must be
        // greater, while its strength may tie.
        if (pattern == HapticPattern::Vibrate) continue;
        EXPECT_GT(effect(HapticPattern::Vibrate).milliseconds, effect(pattern).milliseconds);
        EXPECT_GE(Strength(effect(HapticPattern::Vibrate)), Strength(effect(pattern)));
    }
}

TEST(RumbleEffects, StrengthsBecomeSdlMotorLevels) {
    struct Case {
        float strength;
        uint16_t level;
    };
    // Strength 1 maps to 65535, so 0.5 gives 32767.5, which rounds up to 32768, and 1e-6 gives
    // about 0.07, which rounds to 0. Values outside 0 to 1 go to the nearer end, infinity
    // included, and NaN counts as no strength.
    const Case cases[] = {
        {0.0f, 0},
        {1.0f, 0xFFFF},
        {0.5f, 32768},
        {1e-6f, 0},
        {-0.3f, 0},
        {2.5f, 0xFFFF},
        {std::numeric_limits<float>::infinity(), 0xFFFF},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RumbleHapticsBackend::MotorLevel(c.strength), c.level) << c.strength;
}

class RumbleBackend : public testing_support::WorldFixture {};

TEST_F(RumbleBackend, WithoutAControllerPatternsGoToTheLog) {
    auto& backend = world().Service<Haptics>().UseBackend<RumbleHapticsBackend>(world().log());
    // The log lines are expected only when no controller is there to rumble, and that depends on
    // the machine running the test.
    if (backend.HasController()) GTEST_SKIP() << "a game controller is attached to this machine";
    world().Service<Haptics>().Warning();
    world().Service<Haptics>().Play(HapticPattern::None);
    world().Service<Haptics>().HeavyImpact();
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Haptic: Warning"));
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Haptic: HeavyImpact"));
    // Exactly two lines: None, played between the other patterns, must not write one.
    EXPECT_EQ(log().Count(LogLevel::Info), 2u);
}

}  // namespace
