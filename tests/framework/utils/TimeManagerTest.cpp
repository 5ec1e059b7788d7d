/*
 * Checks how TimeManager is created on demand, how its operations change the world's time scale
 * and fixed step, and how a scene file configures and triggers it. The first test reads the
 * defaults of a newly made instance. The second invokes operations by name through the type table,
 * and the third fires a button's hook that a loaded scene has bound to the manager. Both of these
 * read the outcome from world().time(), so they test what the engine kept, not what was requested.
 */
#include <gtest/gtest.h>

#include "engine/core/EventHook.h"
#include "framework/utils/TimeManager.h"
#include "support/WorldFixture.h"

using namespace engine;
using BriskCore::Utils::Singleton;
using BriskCore::Utils::TimeManager;

namespace time_manager_test {

// A stand-in for a UI button: a hook that scene files bind to operations.
class SpeedButton : public Behaviour {
public:
    EventHook<> OnPressed;
    static void Describe(TypeBuilder<SpeedButton>& t) {
        t.Base<Behaviour>().Field<&SpeedButton::OnPressed>("OnPressed");
    }
};

}  // namespace time_manager_test

namespace {

using time_manager_test::SpeedButton;

class TimeManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        // The last test's scene text names this type, so it must be in the type table before that
        // scene is opened.
        TypeRegistry::Add<time_manager_test::SpeedButton>(__FILE__);
        WorldFixture::SetUp();
    }
};

TEST_F(TimeManagerTest, TheFirstReadCreatesAPersistentManagerWithTheDefaults) {
    TimeManager* manager = Singleton<TimeManager>::FindOrCreate(world());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->sceneObject().Name(), "BriskCore.Utils.TimeManager (Singleton)");
    EXPECT_EQ(&manager->sceneObject().scene(), &world().scenes().PersistentScene());
    EXPECT_TRUE(manager->dontDestroyOnLoad);
    EXPECT_FLOAT_EQ(manager->defaultTimeScale, 1.0f);
    EXPECT_FLOAT_EQ(manager->defaultFixedTimeStep, 0.02f);
    EXPECT_FLOAT_EQ(manager->slowMotionTimeScale, 0.1f);
    EXPECT_FLOAT_EQ(manager->fastMotionTimeScale, 1.75f);
    EXPECT_TRUE(manager->updateFixedDeltaTime);
    EXPECT_EQ(TimeManager::Find(world()), manager);
}

// Through the type table, the way editor-bound event hooks reach them.
TEST_F(TimeManagerTest, SpeedOperationsSetTheTimeScaleAndScaleTheFixedStep) {
    const TypeInfo* type = TypeRegistry::Find("TimeManager");
    ASSERT_NE(type, nullptr);
    for (const char* field : {"dontDestroyOnLoad", "defaultTimeScale", "defaultFixedTimeStep",
                              "slowMotionTimeScale", "fastMotionTimeScale", "updateFixedDeltaTime"})
        EXPECT_NE(type->FindField(field), nullptr) << field;

    struct Case {
        const char* operation;
        Argument argument;
        float timeScale;  // what the engine keeps
        float fixedStep;  // with updateFixedDeltaTime set
    };
    // With the step updated, the expected step is the default 0.02 times the kept scale: 1.75
    // gives 0.035, and 250 is held to 100, giving 2.0 instead of 5.0.
    const Case cases[] = {
        {"ResetTimeScale", {}, 1.0f, 0.02f},
        {"DoSlowMotion", {}, 0.1f, 0.002f},
        {"DoFastMotion", {}, 1.75f, 0.035f},
        {"SetTimeScale", 3.0f, 3.0f, 0.06f},
        // The step follows the scale the engine kept, not the one asked for.
        {"SetTimeScale", 250.0f, 100.0f, 2.0f},
        {"SetTimeScale", -1.0f, 0.0f, 0.0001f},  // the engine's smallest step
    };
    // Matches no fixedStep in the table, so a step left alone can't be mistaken for one that was
    // rewritten.
    const float PRESET_STEP = 0.3f;
    for (bool updateFixedDeltaTime : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.operation) + (updateFixedDeltaTime ? "" : ", step kept"));
            // Every case restarts the world, so the manager has to be fetched after this call.
            RestartWorld();
            // Differs from every expected scale, so even ResetTimeScale has to write a value to
            // pass.
            world().time().SetTimeScale(0.5f);
            world().time().SetFixedDeltaTime(PRESET_STEP);
            TimeManager* manager = TimeManager::FindOrCreate(world());
            manager->updateFixedDeltaTime = updateFixedDeltaTime;

            const OperationInfo* operation = type->FindOperation(c.operation);
            ASSERT_NE(operation, nullptr);
            operation->invoke(*manager, c.argument);

            EXPECT_NEAR(world().time().TimeScale(), c.timeScale, 1e-6f);
            EXPECT_NEAR(world().time().FixedDeltaTime(),
                        updateFixedDeltaTime ? c.fixedStep : PRESET_STEP, 1e-6f);
        }
    }
}

TEST_F(TimeManagerTest, ASceneFileSetsItsFieldsAndBindsItsOperations) {
    // The hook's target is 11, the id of the manager component, not 1, the id of its object. The
    // 0.25 differs from the default 0.1, which shows that the field was read from the file.
    const char* scene = R"({ "objects": [
      { "id": 1, "name": "Speed", "components": [ { "type": "TimeManager", "id": 11, "fields": {
          "dontDestroyOnLoad": false, "slowMotionTimeScale": 0.25,
          "updateFixedDeltaTime": false } } ] },
      { "id": 2, "name": "Button", "components": [ { "type": "SpeedButton", "id": 21, "fields": {
          "OnPressed": [ { "target": { "ref": 11 }, "operation": "DoSlowMotion" } ] } } ] } ] })";
    OpenSceneFromText("Level", scene);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    TimeManager* manager = TimeManager::Find(world());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->sceneObject().Name(), "Speed");
    EXPECT_EQ(manager->sceneObject().scene().Name(), "Level");  // the field applied in time
    // If updateFixedDeltaTime were still true, slow motion would replace this with 0.02 * 0.25 =
    // 0.005.
    world().time().SetFixedDeltaTime(0.3f);
    world().FindFirstOfType<SpeedButton>()->OnPressed.Invoke();
    EXPECT_FLOAT_EQ(world().time().TimeScale(), 0.25f);
    EXPECT_FLOAT_EQ(world().time().FixedDeltaTime(), 0.3f);
}

}  // namespace
