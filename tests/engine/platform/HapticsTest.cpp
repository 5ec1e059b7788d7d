/*
 * Checks that requests made on the world's Haptics service arrive at its backend as the matching
 * pattern, and that values naming no playable pattern are dropped. The fixture's backend records
 * what was played, in order, for the first two tests. The last test swaps in the logging backend
 * and reads the log instead.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/platform/Haptics.h"
#include "engine/platform/LogHapticsBackend.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

class HapticsService : public testing_support::WorldFixture {};

TEST_F(HapticsService, EveryCallReachesTheBackend) {
    struct Case {
        std::function<void(Haptics&)> call;
        HapticPattern expected;
    };
    const Case cases[] = {
        {[](Haptics& h) { h.Selection(); }, HapticPattern::Selection},
        {[](Haptics& h) { h.Success(); }, HapticPattern::Success},
        {[](Haptics& h) { h.Warning(); }, HapticPattern::Warning},
        {[](Haptics& h) { h.Failure(); }, HapticPattern::Failure},
        {[](Haptics& h) { h.LightImpact(); }, HapticPattern::LightImpact},
        {[](Haptics& h) { h.MediumImpact(); }, HapticPattern::MediumImpact},
        {[](Haptics& h) { h.HeavyImpact(); }, HapticPattern::HeavyImpact},
        {[](Haptics& h) { h.Default(); }, HapticPattern::Default},
        {[](Haptics& h) { h.Vibrate(); }, HapticPattern::Vibrate},
        {[](Haptics& h) { h.Play(HapticPattern::MediumImpact); }, HapticPattern::MediumImpact},
    };
    Haptics& service = world().Service<Haptics>();
    // The list grows over all cases on one service, so a call that plays twice, or not at all,
    // shifts the comparison and fails.
    std::vector<HapticPattern> expected;
    for (const Case& c : cases) {
        c.call(service);
        expected.push_back(c.expected);
    }
    EXPECT_EQ(haptics().Played(), expected);
}

TEST_F(HapticsService, NoneAndUnknownValuesPlayNothing) {
    Haptics& service = world().Service<Haptics>();
    service.Play(HapticPattern::None);
    // Casts can carry numbers that belong to no named pattern, on either side of the range, so
    // both sides are tried.
    service.Play(HapticPattern(42));
    service.Play(HapticPattern(-1));
    EXPECT_TRUE(haptics().Played().empty());
}

TEST_F(HapticsService, LogBackendWritesAnInfoLineAndIsTheDefault) {
    world().Service<Haptics>().UseBackend<LogHapticsBackend>(world().log());
    world().Service<Haptics>().HeavyImpact();
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Haptic: HeavyImpact"));

    // Built directly on the same world, so it skips the backend installed above but writes to the
    // same log. That makes two lines in all.
    Haptics fresh(world());  // what a world gets before anything is installed
    fresh.Selection();
    EXPECT_TRUE(log().Contains(LogLevel::Info, "Haptic: Selection"));
    EXPECT_EQ(log().Lines().size(), 2u);
}

}  // namespace
