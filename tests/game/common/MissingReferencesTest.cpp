// A component's check of the references its setup lacks, driven by its type table: the
// field's name comes from the table, each operation reports a missing reference once, and a
// set reference is quiet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/world/SceneObject.h"
#include "game/common/MissingReferences.h"
#include "support/WorldFixture.h"

using engine::LogLevel;

namespace {

class Wiring : public engine::Behaviour {
public:
    engine::Ref<engine::SceneObject> source;

    static void Describe(engine::TypeBuilder<Wiring>& t) {
        t.Base<engine::Behaviour>().RequiredField<&Wiring::source>("source");
    }
};

// The table's name for the target is not the member's own: the report must use the table's.
class Wired : public Wiring {
public:
    engine::Ref<engine::Transform> _target;
    engine::Ref<engine::SceneObject> spare;

    bool Use(const char* operation) { return _missing.Require<&Wired::_target>(*this, operation); }
    bool Pull() { return _missing.Require<&Wiring::source>(*this, "Pull"); }
    bool UseSpare() { return _missing.Require<&Wired::spare>(*this, "UseSpare"); }
    bool Build(bool made) { return _missing.Require(*this, made, "root", "Build"); }
    bool BuildTarget() { return _missing.Require(*this, false, "target", "Build"); }

    static void Describe(engine::TypeBuilder<Wired>& t) {
        t.Base<Wiring>().RequiredField<&Wired::_target>("target").Field<&Wired::spare>("spare");
    }

private:
    MissingReferences _missing;
};

class MissingReferencesTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        wired = Create("Rig").AddComponent<Wired>().Get();
    }
    std::vector<std::string> Errors() {
        std::vector<std::string> errors;
        for (const engine::LogLine& line : log().Lines())
            if (line.level == LogLevel::Error) errors.push_back(line.message);
        return errors;
    }

    Wired* wired = nullptr;
};

TEST_F(MissingReferencesTest, AMissingReferenceIsReportedOncePerOperationUnderItsTableName) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(wired->Use("Go"));
        EXPECT_FALSE(wired->Pull());  // a field of the base's table
    }
    EXPECT_FALSE(wired->Use("Stop"));
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "Wired on \"Rig\": target is not set; Go does nothing",
                            "Wired on \"Rig\": source is not set; Pull does nothing",
                            "Wired on \"Rig\": target is not set; Stop does nothing",
                        }));
}

TEST_F(MissingReferencesTest, ASetReferenceIsQuiet) {
    wired->_target = &wired->transform();
    wired->source = &wired->sceneObject();
    EXPECT_TRUE(wired->Use("Go"));
    EXPECT_TRUE(wired->Pull());
    EXPECT_TRUE(Errors().empty());
    // Set after a report, it is quiet from then on; unset again, it was already reported.
    wired->_target = nullptr;
    EXPECT_FALSE(wired->Use("Go"));
    wired->_target = &wired->transform();
    EXPECT_TRUE(wired->Use("Go"));
    wired->_target = nullptr;
    EXPECT_FALSE(wired->Use("Go"));
    EXPECT_EQ(Errors().size(), 1u);
}

// State the table does not describe (a component's own making) is reported the same way.
TEST_F(MissingReferencesTest, UndescribedStateIsReportedUnderTheNameGiven) {
    EXPECT_TRUE(wired->Build(true));
    EXPECT_FALSE(wired->Build(false));
    EXPECT_FALSE(wired->Build(false));
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"Wired on \"Rig\": root is not set; Build does nothing"}));
}

TEST_F(MissingReferencesTest, NamingAFieldOutsideTheTablesRequiredOnesIsAMistake) {
#ifdef NDEBUG
    GTEST_SKIP() << "asserts are compiled out";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(wired->UseSpare(), "RequiredField");
    EXPECT_DEATH(wired->BuildTarget(), "required through its member");
}

}  // namespace
