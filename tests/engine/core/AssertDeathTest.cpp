// The runtime's asserts guard mistakes of the code that calls it, not of data: each one stops
// a debug build at the mistake, with its message.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/tween/KeyframeCurve.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

class AbstractPart : public Behaviour {
public:
    virtual void Act() = 0;
};

class AssertDeath : public testing_support::WorldFixture {
protected:
    void SetUp() override {
#ifdef NDEBUG
        GTEST_SKIP() << "asserts are compiled out";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        WorldFixture::SetUp();
    }
};

TEST_F(AssertDeath, CallerMistakesStopAtTheMistake) {
    EXPECT_DEATH(World second, "one world at a time");
    EXPECT_DEATH(Create("X").AddComponent(TypeOf<AbstractPart>()),
                 "no default constructor or is abstract");
    EXPECT_DEATH(KeyframeCurve({{0.0f, std::nanf(""), 0.0f, 0.0f}}), "not finite numbers");
}

}  // namespace
