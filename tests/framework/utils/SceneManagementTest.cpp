/*
 * Drives SceneManagement through loading sets of scenes and checks the outcome largely through the
 * order of its log lines. A set is requested with LoadScenes, completes when its count of loaded
 * scenes reaches its size, then runs the callback and unloads the scenes named beforehand. Scenes
 * not yet in arrive only as the fixture steps frames, so options and callbacks are set before the
 * request and results are read after a step. The tests start with Main and Old loaded.
 */
#include <gtest/gtest.h>

#include "framework/utils/SceneManagement.h"
#include "support/WorldFixture.h"

using BriskCore::Utils::SceneField;
using BriskCore::Utils::SceneManagement;
using Strings = std::vector<std::string>;

namespace {

class SceneManagementTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        SetBuildList({"Main", "Old", "A", "B"});
        world().scenes().LoadSceneNow(0);
        world().scenes().LoadSceneAsync("Old", engine::LoadSceneMode::Additive);
        Step();
        sets = Create("Sets").AddComponent<SceneManagement>().Get();
        // Emptied last, so index 0 in Lines() is the first message of the test itself.
        log().Clear();
    }
    /// Info lines logged from `from` on.
    Strings Lines(size_t from = 0) {
        Strings lines;
        for (size_t i = from; i < log().Lines().size(); ++i)
            lines.push_back(log().Lines()[i].message);
        return lines;
    }
    SceneManagement* sets = nullptr;
};

TEST_F(SceneManagementTest, ATwoSceneSetLogsItsProgressThenCompletesMovesAndUnloadsTheOldSet) {
    engine::SceneObject& traveller = Create("Traveller");
    sets->objectsToMoveToActiveScene = {&traveller};
    sets->lastLoadedSceneIsActive = true;
    // Nowhere is not loaded: it counts towards the logged size of 2 but yields no unloaded line
    // and no error.
    sets->SetScenesToUnload({SceneField("Old"), SceneField("Nowhere")});
    sets->SceneLoadCallback = [this] { world().log().Info("callback"); };
    sets->LoadScenes({SceneField("A"), SceneField("B")});
    EXPECT_EQ(Lines(), (Strings{"Loading scene: 0 %", "Loading scene: 0 %"}));
    // Unloading comes after the callback, so the second frame gives Old time to go.
    Step(2);
    EXPECT_EQ(Lines(),
              (Strings{"Loading scene: 0 %", "Loading scene: 0 %", "Scene loaded sucessufully: A",
                       "Active scene changed. Previour scene: Main", "Scene loaded sucessufully: B",
                       "Active scene changed. Previour scene: A", "1", "2", "callback",
                       "2",  // size of the unload set
                       "Scene Old unloaded"}));
    // The active scene went from Main to A to B, and the traveller ends in the last one.
    EXPECT_EQ(traveller.scene().Name(), "B");
    EXPECT_EQ(world().scenes().ActiveScene().Name(), "B");
    EXPECT_FALSE(world().scenes().SceneByName("Old").IsValid());
    EXPECT_EQ(sets->tempLoadedScenes, (Strings{"A", "B"}));
    EXPECT_EQ(sets->countCurrentLoadedScenes, 0);  // ready for the next set
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(SceneManagementTest, ScenesAlreadyInCountAsLoadedForTheSet) {
    int completed = 0;
    sets->SceneLoadCallback = [&] { ++completed; };
    sets->LoadScenes({SceneField("Main"), SceneField("A")});
    EXPECT_EQ(Lines(), (Strings{"Loading scene: 0 %"}));  // only A loads
    Step();
    EXPECT_EQ(completed, 1);
    // Starting at 1 skips the progress line. Main counted 1 before loading, A makes it 2, and 0 is
    // the size of the empty unload set.
    EXPECT_EQ(Lines(1), (Strings{"Scene loaded sucessufully: A", "2", "0"}));

    log().Clear();  // every scene in already: complete at once
    sets->LoadScenes({SceneField("Main"), SceneField("Old")});
    // No step came before this, so the callback ran inside LoadScenes.
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(Lines(), (Strings{"0"}));
}

TEST_F(SceneManagementTest, WithNothingToUnloadOrNoActiveSceneTheSetStillCompletesAndResets) {
    engine::SceneObject& stayer = Create("Stayer");
    sets->objectsToMoveToActiveScene = {&stayer};  // no active scene recorded: not moved
    int completed = 0;
    sets->SceneLoadCallback = [&] { ++completed; };
    sets->LoadScenes({SceneField("A")});
    Step();
    EXPECT_EQ(completed, 1);
    // The count was reset: with Old in already, this set still waits for B.
    sets->LoadScenes({SceneField("B"), SceneField("Old")});
    // A leftover 1 from the first set plus 1 for Old would make 2, the set's size, and complete it
    // before B arrived.
    EXPECT_EQ(completed, 1);
    Step();
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(stayer.scene().Name(), "Main");
    EXPECT_EQ(world().scenes().SceneCount(), 4);
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

TEST_F(SceneManagementTest, SettingTheActiveSceneByHandStopsFollowingLoadedScenes) {
    sets->lastLoadedSceneIsActive = true;
    sets->SetActiveSceneManually(world().scenes().SceneByName("Old"));
    EXPECT_FALSE(sets->lastLoadedSceneIsActive);
    sets->LoadScenes({SceneField("A")});
    Step();
    // With the flag cleared, A loads without taking over from Old.
    EXPECT_EQ(world().scenes().ActiveScene().Name(), "Old");
    EXPECT_EQ(sets->activeScene.Name(), "Old");
}

TEST_F(SceneManagementTest, OneInstanceIsKeptAndACopyDestroysItsObjectAtOnce) {
    EXPECT_EQ(SceneManagement::singleton.Get(), sets);
    EXPECT_EQ(&sets->sceneObject().scene(), &world().scenes().PersistentScene());
    engine::SceneObject& second = Create("Second");
    // Taken before the component is added, because that call destroys the object and leaves the
    // plain reference dangling; the Ref turns false instead.
    engine::Ref<engine::SceneObject> copy(&second);
    second.AddComponent<SceneManagement>();
    EXPECT_FALSE(copy);
    world().scenes().LoadSceneAsync("A", engine::LoadSceneMode::Additive);
    Step();
    EXPECT_EQ(Lines(), (Strings{"Scene loaded sucessufully: A"}));  // one listener, not two
}

}  // namespace
