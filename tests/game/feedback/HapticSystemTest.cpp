/*
 * Drives the haptic system through game time and compares the patterns the world's haptics
 * recorded as played. A request has to pass the on/off preference and a minimum distance in game
 * time from the last accepted request, so the tests step the clock to chosen times before each
 * trigger. The preference lives in the world's prefs and survives a restart of the world, while
 * the throttle's time belongs to the system object. The last test reaches the same methods through
 * a data file and event hooks.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/EventHook.h"
#include "engine/data/AssetLibrary.h"
#include "game/feedback/HapticSystem.h"
#include "support/WorldFixture.h"

using engine::HapticPattern;
using Patterns = std::vector<HapticPattern>;

namespace {

class HapticSystemTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        delta = 0.01;
    }
    // Steps whole frames until game time reaches the given value. The 1e-9 slack absorbs rounding
    // in the summed 0.01 steps, which could otherwise cost one extra frame and shift a request. A
    // time already reached steps nothing.
    void WaitUntil(double gameTime) {
        while (world().time().GameTime() < gameTime - 1e-9)
            Step();
    }
    const Patterns& Played() { return haptics().Played(); }

    std::unique_ptr<HapticSystem> system = std::make_unique<HapticSystem>();
};

TEST_F(HapticSystemTest, ThrottleDropsRequestsTooSoonAfterTheLastPlayedOne) {
    struct Request {
        double at;
        bool plays;
    };
    // The request at 0.23 tells the two possible rules apart: it is 0.12 after the played one at
    // 0.11, but only 0.07 after the dropped one at 0.16.
    const Request requests[] = {
        {0.00, false},                 // the last played time starts at 0
        {0.05, false}, {0.10, false},  // not more than 0.1 after it
        {0.11, true},  {0.16, false},  // 0.05 after the played one
        {0.23, true},                  // 0.12 after it: the dropped one did not move the throttle
    };
    size_t played = 0;
    for (const Request& r : requests) {
        WaitUntil(r.at);
        system->TriggerWarning();
        if (r.plays) ++played;
        EXPECT_EQ(Played().size(), played) << "request at " << r.at;
    }
}

TEST_F(HapticSystemTest, ExactlyTheMinimumApartIsDropped) {
    delta = 0.125;  // game times exact in binary, so "exactly" is exact
    system->minRequestDuration = 0.25f;
    WaitUntil(0.5);
    system->TriggerSelection();
    WaitUntil(0.75);
    system->TriggerSelection();
    EXPECT_EQ(Played().size(), 1u);
    // 0.375 after the request played at 0.5, the first frame past the 0.25 minimum.
    WaitUntil(0.875);
    system->TriggerSelection();
    EXPECT_EQ(Played().size(), 2u);
}

TEST_F(HapticSystemTest, OnlyAStoredOneOrNothingMeansOn) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        bool plays;
    };
    // The missing key has to come first: prefs outlast RestartWorld, and each case leaves a 1
    // stored under the key.
    const Case cases[] = {
        {"missing key", std::nullopt, true},
        {"1", 1, true},
        {"0", 0, false},
        {"2", 2, false},
        {"-1", -1, false},
    };
    for (const Case& c : cases) {
        RestartWorld();
        delta = 0.01;
        // A new system starts its throttle at 0 again; the old one would still hold the time
        // played in the previous case.
        system = std::make_unique<HapticSystem>();
        if (c.stored) world().prefs().SetInt("Haptics_Active", *c.stored);
        EXPECT_EQ(system->HapticsActive(), c.plays) << c.name;
        WaitUntil(0.5);
        system->TriggerHeavyImpact();
        EXPECT_EQ(Played().size(), c.plays ? 1u : 0u) << c.name;
        // Switched on 0.05 later: a dropped request must not have moved the throttle.
        world().prefs().SetInt("Haptics_Active", 1);
        // Only 0.05 after the first request, less than the 0.1 minimum, so this one plays only if
        // the first was dropped without being counted.
        WaitUntil(0.55);
        system->TriggerHeavyImpact();
        // One played either way: the first when on (this one is then too soon), else this one.
        EXPECT_EQ(Played().size(), 1u) << c.name;
    }
}

TEST_F(HapticSystemTest, SwitchingOffAndOnIsStoredAndKeptAcrossRuns) {
    system->SetHapticsActive(false);
    // The fallback of -5 shows that a 0 was really stored, since a missing key would give -5.
    EXPECT_EQ(world().prefs().GetInt("Haptics_Active", -5), 0);
    EXPECT_FALSE(system->HapticsActive());
    Step();  // written by the end of the frame
    RestartWorld();
    EXPECT_FALSE(system->HapticsActive());
    system->SetHapticsActive(true);
    EXPECT_EQ(world().prefs().GetInt("Haptics_Active", -5), 1);
    EXPECT_TRUE(system->HapticsActive());
}

// The throttle measures game time, so 100 frames at time scale 0 bring the next request no closer.
TEST_F(HapticSystemTest, FrozenGameTimeDropsEveryRequestAfterOne) {
    WaitUntil(0.2);
    system->TriggerSuccess();
    world().time().SetTimeScale(0.0f);
    for (int i = 0; i < 5; ++i) {
        Step(20);  // real time goes on, game time does not
        system->TriggerSuccess();
    }
    EXPECT_EQ(Played().size(), 1u);
    world().time().SetTimeScale(1.0f);
    // Eleven frames add 0.11 of game time, just more than the 0.1 minimum; ten would land on the
    // limit itself.
    Step(11);
    system->TriggerSuccess();
    EXPECT_EQ(Played().size(), 2u);
}

TEST_F(HapticSystemTest, EachTriggerPlaysItsPattern) {
    struct Case {
        void (HapticSystem::*trigger)();
        HapticPattern expected;
    };
    const Case cases[] = {
        {&HapticSystem::TriggerDefault, HapticPattern::Default},
        {&HapticSystem::TriggerVibrate, HapticPattern::Vibrate},
        {&HapticSystem::TriggerSelection, HapticPattern::Selection},
        {&HapticSystem::TriggerSuccess, HapticPattern::Success},
        {&HapticSystem::TriggerWarning, HapticPattern::Warning},
        {&HapticSystem::TriggerFailure, HapticPattern::Failure},
        {&HapticSystem::TriggerLightImpact, HapticPattern::LightImpact},
        {&HapticSystem::TriggerMediumImpact, HapticPattern::MediumImpact},
        {&HapticSystem::TriggerHeavyImpact, HapticPattern::HeavyImpact},
    };
    Patterns expected;
    double at = 0.0;
    for (const Case& c : cases) {
        // Requests are 0.2 apart, twice the default minimum, so the throttle drops none and the
        // recorded list must match in full and in order.
        WaitUntil(at += 0.2);
        (system.get()->*c.trigger)();
        expected.push_back(c.expected);
    }
    // Stops at 6 because 7, None, is accepted but plays nothing; the next test covers it.
    for (int type = 0; type <= 6; ++type) {
        WaitUntil(at += 0.2);
        system->Haptic(HapticPattern(type));
        expected.push_back(HapticPattern(type));
    }
    EXPECT_EQ(Played(), expected);
}

TEST_F(HapticSystemTest, TypeNoneThrottlesWithoutPlayingAndBadTypesAreRefused) {
    WaitUntil(0.2);
    system->Haptic(HapticPattern::None);
    WaitUntil(0.25);
    system->TriggerWarning();  // within 0.1 of the None request
    EXPECT_TRUE(Played().empty());

    WaitUntil(0.5);
    // An out-of-range type is turned away before the throttle is touched, so the warning pattern
    // requested at the same game time still plays.
    system->Haptic(HapticPattern(12));
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "HapticSystem.Haptic: 12 is not a haptic type (0 to 7)"));
    system->TriggerWarning();  // the refused one did not move the throttle
    EXPECT_EQ(Played(), Patterns{HapticPattern::Warning});
}

TEST_F(HapticSystemTest, LoadsFromItsDataFileAndAnswersHooks) {
    std::filesystem::create_directories(tempDir() / "data");
    std::ofstream(tempDir() / "data" / "HapticSystem.json")
        << R"({ "type": "HapticSystem", "fields": { "minRequestDuration": 0.5 } })";
    auto& library = world().Service<engine::AssetLibrary>();
    library.SetRoot(tempDir());
    auto& asset = dynamic_cast<HapticSystem&>(library.Asset("HapticSystem"));
    EXPECT_EQ(asset.minRequestDuration, 0.5f);

    engine::EventHook<> celebrate;
    // The argument 6 is fixed in the binding, as this hook carries no value of its own; it selects
    // HeavyImpact. The settings hook below passes on the bool it is invoked with.
    ASSERT_TRUE(celebrate.AddBinding(asset, asset.Type(), "Haptic", engine::Argument(6)));
    engine::EventHook<bool> settings;
    ASSERT_TRUE(settings.AddBinding(asset, asset.Type(), "SetHapticsActive"));
    // The first request must also be more than the loaded 0.5 after time 0. The second, 0.3 later,
    // would play under the default 0.1, so its absence shows that the file's value is in force.
    WaitUntil(0.6);
    celebrate.Invoke();
    WaitUntil(0.9);
    celebrate.Invoke();  // 0.3 later: within the asset's own 0.5
    EXPECT_EQ(Played(), Patterns{HapticPattern::HeavyImpact});
    settings.Invoke(false);
    EXPECT_EQ(world().prefs().GetInt("Haptics_Active", -5), 0);
}

}  // namespace
