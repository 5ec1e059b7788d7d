/*
 * Checks that a handler placed in a scene sets the world's clock, in the scene's first frame, to
 * the default speed of the single TimeManager, and that a manager is created when there is none.
 * Each test registers scene builders with SetBuildList, moves the clock off the expected values,
 * loads a scene and steps once. The reset happens in that step and not in the load, so the checks
 * come after it.
 */
#include <gtest/gtest.h>

#include "framework/utils/TimeManager.h"
#include "game/flow/TimeMotionHandler.h"
#include "support/WorldFixture.h"

using namespace engine;
using BriskCore::Utils::Singleton;
using BriskCore::Utils::TimeManager;

namespace {

class TimeMotionHandlerTest : public testing_support::WorldFixture {
protected:
    // Adds the handler by its registered name, as a scene file does.
    static void AddHandler(World& w, Scene& s) {
        // ASSERT_NE leaves only this builder when the name is not registered; the test itself goes
        // on, without a handler.
        const TypeInfo* type = TypeRegistry::Find("TimeMotionHandler");
        ASSERT_NE(type, nullptr);
        w.CreateObject("Handler", s).AddComponent(*type);
    }

    SceneObject* PersistentNamed(const std::string& name) {
        for (SceneObject* object : world().scenes().PersistentScene().Objects())
            if (object->Name() == name) return object;
        return nullptr;
    }
};

TEST_F(TimeMotionHandlerTest, WithNoManagerTheFirstFrameCreatesOneAndRunsAtNormalSpeed) {
    SetBuildList({{"Level", &AddHandler}});
    // Neither 0.3 nor 0.5 is an expected result, so the checks for 1.0 and 0.02 below cannot pass
    // on a clock nobody touched.
    world().time().SetTimeScale(0.3f);
    world().time().SetFixedDeltaTime(0.5f);
    world().scenes().LoadSceneNow(0);
    EXPECT_EQ(PersistentNamed("BriskCore.Utils.TimeManager (Singleton)"), nullptr);

    Step();

    SceneObject* created = PersistentNamed("BriskCore.Utils.TimeManager (Singleton)");
    ASSERT_NE(created, nullptr);
    TimeManager* manager = created->GetComponent<TimeManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Singleton<TimeManager>::Find(world()), manager);
    EXPECT_FLOAT_EQ(manager->defaultTimeScale, 1.0f);
    EXPECT_FLOAT_EQ(world().time().TimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(world().time().FixedDeltaTime(), 0.02f);
    Step();
    EXPECT_FLOAT_EQ(world().time().DeltaTime(), float(delta));
}

TEST_F(TimeMotionHandlerTest, ALoadedLevelResetsToTheFirstManagersSpeedNotItsOwnCopys) {
    Ref<TimeManager> levelCopy;
    SetBuildList({{"Main",
                   [](World& w, Scene& s) {
                       auto& manager = *w.CreateObject("Speed", s).AddComponent<TimeManager>();
                       manager.defaultTimeScale = 0.5f;
                       manager.defaultFixedTimeStep = 0.04f;
                   }},
                  {"Level", [&](World& w, Scene& s) {
                       AddHandler(w, s);
                       levelCopy =
                           w.CreateObject("LevelSpeed", s).AddComponent<TimeManager>().Get();
                       levelCopy->defaultTimeScale = 2.0f;
                   }}});
    world().scenes().LoadSceneNow(0);
    TimeManager* first = Singleton<TimeManager>::Find(world());
    ASSERT_EQ(first->sceneObject().Name(), "Speed");
    first->DoFastMotion();

    // A Single load replaces the Main scene, yet "first" is used again below: the manager has to
    // outlive the scene it was created in.
    world().scenes().LoadSceneAsync(1, LoadSceneMode::Single);
    Step();  // the level loads and has its first frame

    EXPECT_FLOAT_EQ(world().time().TimeScale(), 0.5f);
    // Half of the first manager's 0.04 step, in line with its 0.5 scale.
    EXPECT_FLOAT_EQ(world().time().FixedDeltaTime(), 0.02f);
    // The level's own copy is gone after its first frame, so its 2.0 never becomes the speed.
    EXPECT_FALSE(levelCopy);
    EXPECT_EQ(Singleton<TimeManager>::Find(world()), first);
}

}  // namespace
