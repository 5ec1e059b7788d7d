/*
 * Checks that a field described with a check function refuses bad values from a scene file, while
 * values set in code or copied between objects pass unchecked. A small behaviour supplies the
 * field and its check, and the fixture registers it so that scene texts can name it. The file
 * tests load a text, then look for the component in the world and for the message in the log.
 */
#include <gtest/gtest.h>

#include "engine/data/AssetLibrary.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// A component with a field whose value data files must get past a check.
class Spring : public Behaviour {
public:
    Vector3 axis{0, 1, 0};

    // Returns nullptr to accept the value. Otherwise it returns the words that the loader puts
    // after "expected" in its error, so they must read as a noun phrase.
    static const char* CheckAxis(const Vector3& value) {
        return value == Vector3{0, 0, 0} ? "a vector that is not zero" : nullptr;
    }
    static void Describe(TypeBuilder<Spring>& type) {
        type.Base<Behaviour>().CheckedField<&Spring::axis, &Spring::CheckAxis>("axis");
    }
};

class CheckedFieldTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        TypeRegistry::Add<Spring>(__FILE__);
        WorldFixture::SetUp();
    }
};

TEST_F(CheckedFieldTest, AValueTheCheckRefusesFailsTheWholeFileNamingThePlace) {
    struct Case {
        const char* axis;
        const char* error;  // nullptr: loads
    };
    for (const Case& c :
         {Case{"[1, 0, 0]", nullptr}, Case{"[0, 0, 0]",
                                           "scenes/Test.json: (file).objects[0].components[0]."
                                           "fields.axis: expected a vector that is not zero, "
                                           "got an array"}}) {
        // Restarting removes the Spring and log lines of the case before, which would otherwise
        // satisfy or upset the checks below.
        RestartWorld();
        OpenSceneFromText("Test", std::string(R"({ "objects": [ { "id": 1, "name": "S",
            "components": [ { "type": "Spring", "id": 2, "fields": { "axis": )") +
                                      c.axis + " } } ] } ] }");
        Spring* spring = world().FindFirstOfType<Spring>();
        if (!c.error) {
            ASSERT_NE(spring, nullptr) << c.axis;
            EXPECT_EQ(spring->axis, (Vector3{1, 0, 0}));
            continue;
        }
        // One refused field leaves no component at all, not a Spring with its default axis.
        EXPECT_EQ(spring, nullptr) << c.axis;
        ASSERT_EQ(log().Count(LogLevel::Error), 1u);
        EXPECT_NE(log().Lines().back().message.find(c.error), std::string::npos)
            << log().Lines().back().message;
    }
}

TEST_F(CheckedFieldTest, CodeAndCopiesAreNotChecked) {
    SceneObject& original = Create("S");
    // This is the very value a file may not hold. It is assigned directly, and Instantiate must
    // carry it over unchanged.
    original.AddComponent<Spring>()->axis = {0, 0, 0};
    SceneObject& copy = *world().Instantiate(original);
    EXPECT_EQ(copy.GetComponent<Spring>()->axis, (Vector3{0, 0, 0}));
}

}  // namespace
