// The showcase's behaviours refuse numbers they cannot use and survive a scene file that
// leaves out the components they work on.
#include <gtest/gtest.h>

#include "app/Showcase.h"
#include "engine/ui/Image.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

class Showcase : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        RegisterShowcaseTypes();
        WorldFixture::SetUp();
    }
};

TEST_F(Showcase, AMissingComponentIsReportedOnceAndTheSceneRuns) {
    // A component that lacks its partner does not refuse the file, unlike a number out of range:
    // the scene still loads and the fault shows up as a logged error.
    SceneHandle scene = OpenSceneFromText("Test", R"({ "objects": [
        { "name": "Tube", "components": [ { "type": "WaveTube" } ] },
        { "name": "Gauge", "components": [ { "type": "Dial" } ] } ] })");
    ASSERT_TRUE(scene.IsLoaded());
    // Five steps but only two errors in total, one for each broken component, so a report repeated
    // every frame would fail the count.
    Step(5);
    EXPECT_EQ(log().Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log().Contains(
        LogLevel::Error, "Tube: WaveTube needs a MeshFilter on its object; it is switched off"));
    EXPECT_TRUE(log().Contains(LogLevel::Error,
                               "Gauge: Dial needs an Image on its object; it is switched off"));
}

TEST_F(Showcase, AComponentRemovedLaterIsNotUsed) {
    SceneHandle scene = OpenSceneFromText("Test", R"({ "objects": [
        { "name": "Gauge", "components": [ { "type": "Image" }, { "type": "Dial" } ] } ] })");
    ASSERT_TRUE(scene.IsLoaded());
    Step(2);
    // By now Dial has run two steps with the Image present. The Image goes away under it, and the
    // next steps must neither touch it nor log an error.
    world().DestroyImmediate(scene.Get()->RootObjects()[0]->GetComponent<Image>());
    Step(2);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);
}

TEST_F(Showcase, NumbersItCannotUseRefuseTheFile) {
    struct Case {
        const char* component;
        const char* error;
    };
    // The cases take both ends of the int range, the value just below a minimum (0 where 1 is the
    // least) and a huge negative float.
    const Case cases[] = {
        {R"({ "type": "WaveTube", "fields": { "sections": 2147483647 } })",
         "fields.sections: expected a whole number from 1 to 1000"},
        {R"({ "type": "WaveTube", "fields": { "sides": -2147483648 } })",
         "fields.sides: expected a whole number from 3 to 64"},
        {R"({ "type": "WaveTube", "fields": { "sections": 0 } })",
         "fields.sections: expected a whole number from 1 to 1000"},
        {R"({ "type": "ChargeDemo", "fields": { "perSecond": -1e30 } })",
         "fields.perSecond: expected a number from 0 to 1000"},
    };
    for (const Case& c : cases) {
        // A fresh world for each case lets the count of exactly one error below speak for that
        // case alone.
        RestartWorld();
        // MeshFilter goes in first, which puts the component under test at index 1. The expected
        // path components[1] depends on that order.
        OpenSceneFromText("Test", std::string(R"({ "objects": [ { "name": "A", "components": [ )") +
                                      R"({ "type": "MeshFilter" }, )" + c.component + " ] } ] }");
        Step(2);
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.component;
        EXPECT_NE(log().Lines().back().message.find(
                      std::string("scenes/Test.json: (file).objects[0].components[1].") + c.error),
                  std::string::npos)
            << log().Lines().back().message;
    }
}

}  // namespace
