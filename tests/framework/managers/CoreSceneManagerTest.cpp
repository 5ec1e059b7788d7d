/*
 * Sends load and unload requests through CoreSceneManager and checks which notifications and
 * callbacks each one produces, and in which frame. Journal entries end in "@" and the frame
 * number; "true" and "false" are the loading notifications, the other entries come from the tests'
 * callbacks. In these tests each request raises "true" at once, while "false" follows only a load
 * that completed and had a completion callback. Later tests cover reloads, refused and failing
 * requests, and requests still waiting when their world is torn down.
 */
#include <gtest/gtest.h>

#include "framework/managers/CoreSceneManager.h"
#include "support/SceneLoadingJournal.h"
#include "support/WorldFixture.h"

using BriskCore::Managers::CoreSceneManager;
using engine::LoadSceneMode;
using testing_support::SceneLoadingJournal;
using Strings = std::vector<std::string>;

namespace {

class CoreSceneManagerTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        SetBuildList({"Main", "A", "B"});
        world().scenes().LoadSceneNow(0);
        journal = std::make_unique<SceneLoadingJournal>(world());
    }
    // The journal is bound to the world and reads its frame count, so it goes first.
    void TearDown() override {
        journal.reset();
        WorldFixture::TearDown();
    }
    // The callback owns a copy of the text but reaches the journal through the fixture, so it must
    // not run once the journal has been reset.
    CoreSceneManager::Callback Note(const std::string& what) {
        return [this, what] { journal->Add(what); };
    }

    std::unique_ptr<SceneLoadingJournal> journal;
};

TEST_F(CoreSceneManagerTest, ALoadWithoutCallbackRaisesTrueAndNothingElse) {
    CoreSceneManager::LoadSceneAsync(world(), "A", LoadSceneMode::Additive);
    // More frames than the load needs, so that a late "false" would still be caught.
    Step(3);
    EXPECT_TRUE(world().scenes().SceneByName("A").IsLoaded());
    EXPECT_EQ(journal->entries, (Strings{"true@0"}));
}

TEST_F(CoreSceneManagerTest, EachLoadWithACallbackCompletesOnceAfterItsCallback) {
    CoreSceneManager::LoadSceneAsync(world(), "A", LoadSceneMode::Additive, Note("A loaded"));
    CoreSceneManager::LoadSceneAsync(world(), 2, LoadSceneMode::Additive, Note("B loaded"));
    Step(3);
    // Each load gets its own "false" right after its own callback; there is no shared one once
    // both are done.
    EXPECT_EQ(journal->entries,
              (Strings{"true@0", "true@0", "A loaded@1", "false@1", "B loaded@1", "false@1"}));
}

TEST_F(CoreSceneManagerTest, ALoadRequestedInACallbackRaisesItsTrueBeforeTheFinishedFalse) {
    CoreSceneManager::LoadSceneAsync(world(), "A", LoadSceneMode::Additive, [this] {
        journal->Add("A loaded");
        CoreSceneManager::LoadSceneAsync(world(), "B", LoadSceneMode::Additive, Note("B loaded"));
    });
    Step(3);
    // A's callback runs before A's "false", so the "true" of the load requested inside it lands
    // between the two. B itself completes a frame later.
    EXPECT_EQ(journal->entries,
              (Strings{"true@0", "A loaded@1", "true@1", "false@1", "B loaded@2", "false@2"}));
}

TEST_F(CoreSceneManagerTest, AnUnloadRunsItsCallbackOnceWhenTheSceneIsGoneAndNeverRaisesFalse) {
    CoreSceneManager::LoadSceneAsync(world(), "A", LoadSceneMode::Additive);
    CoreSceneManager::LoadSceneAsync(world(), "B", LoadSceneMode::Additive);
    // Both scenes must be open before the unloads are requested, because unloading a scene that is
    // not open is refused.
    Step();
    CoreSceneManager::UnloadSceneAsync(world(), 1, Note("A gone"));  // by build index
    CoreSceneManager::UnloadSceneAsync(world(), "B", Note("B gone"));
    EXPECT_TRUE(CoreSceneManager::IsSceneLoaded(world(), "A"));  // listed until the unload is done
    Step(3);
    EXPECT_FALSE(CoreSceneManager::IsSceneLoaded(world(), "A"));
    EXPECT_FALSE(CoreSceneManager::IsSceneLoaded(world(), "B"));
    EXPECT_EQ(journal->entries,
              (Strings{"true@0", "true@0", "true@1", "true@1", "A gone@2", "B gone@2"}));
}

TEST_F(CoreSceneManagerTest, ALoadBesideAnOpenCopyIsCompletedWhenTheNewCopyIsIn) {
    CoreSceneManager::LoadSceneAsync(world(), "A", LoadSceneMode::Additive);
    Step();
    CoreSceneManager::LoadSceneAsync(world(), "A", LoadSceneMode::Additive, Note("A loaded"));
    Step(3);
    // The callback runs in frame 2, when the second copy arrives; the copy already open since
    // frame 1 does not satisfy the request.
    EXPECT_EQ(journal->entries, (Strings{"true@0", "true@1", "A loaded@2", "false@2"}));
    // Main and two copies of A.
    EXPECT_EQ(world().scenes().SceneCount(), 3);
}

// The scene open at start-up raises its loaded notification after its own handlers ran; a
// reload of it requested from those handlers must wait for the fresh copy.
class ReloadsItsOwnScene : public engine::Behaviour {
public:
    // The scene's builder creates this component, so the test has no pointer to it and reads the
    // results from statics. They outlive a test and have to be reset by hand.
    static inline int callbacks = 0;
    static inline uint64_t sceneWhenCalled = 0;
    void OnCreation() override {
        // The reloaded Main is built with this component again. Without the flag, each fresh copy
        // would request another reload.
        if (sceneObject().scene().Name() != "Main" || requested) return;
        requested = true;
        CoreSceneManager::LoadSceneAsync(world(), 0, LoadSceneMode::Single, [] {
            ++callbacks;
            sceneWhenCalled = engine::World::Current()->scenes().SceneByName("Main").Id();
        });
    }
    static inline bool requested = false;
};

TEST_F(CoreSceneManagerTest, TheStartUpSceneDoesNotCompleteAReloadOfItself) {
    // Drops the world in which SetUp already opened Main, so that the Main built below is the
    // start-up scene. The journal is made anew for the new world.
    RestartWorld();
    journal = std::make_unique<SceneLoadingJournal>(world());
    ReloadsItsOwnScene::callbacks = 0;
    ReloadsItsOwnScene::requested = false;
    SetBuildList({{"Main", [](engine::World& w, engine::Scene& s) {
                       w.CreateObject("Reloader", s).AddComponent<ReloadsItsOwnScene>();
                   }}});
    uint64_t startUp = world().scenes().LoadSceneNow(0).Id();
    // The start-up scene has finished loading by now, yet its notification did not complete the
    // request made while it was opening.
    EXPECT_EQ(ReloadsItsOwnScene::callbacks, 0);
    Step(3);
    EXPECT_EQ(ReloadsItsOwnScene::callbacks, 1);
    EXPECT_NE(ReloadsItsOwnScene::sceneWhenCalled, startUp);
    EXPECT_EQ(journal->entries, (Strings{"true@0", "false@1"}));
}

TEST_F(CoreSceneManagerTest, RefusedRequestsRaiseTrueButNeverRunTheirCallbacks) {
    CoreSceneManager::LoadSceneAsync(world(), "Nowhere", LoadSceneMode::Additive, Note("loaded"));
    // The build list has three entries, so 7 is outside it. Index 2, used for the unload below, is
    // in the list, but that scene is not open.
    CoreSceneManager::LoadSceneAsync(world(), 7, LoadSceneMode::Additive, Note("loaded"));
    CoreSceneManager::UnloadSceneAsync(world(), "A", Note("unloaded"));  // not open
    CoreSceneManager::UnloadSceneAsync(world(), 2, Note("unloaded"));
    // A itself opening and closing later is not what the refused unload asked for.
    CoreSceneManager::LoadSceneAsync(world(), "A", LoadSceneMode::Additive);
    Step();
    CoreSceneManager::UnloadSceneAsync(world(), "A");
    Step(2);
    // Four refused requests plus the accepted load and unload of A make six; only the refused four
    // log an error.
    EXPECT_EQ(journal->Plain(), (Strings{"true", "true", "true", "true", "true", "true"}));
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 4u);
}

// A load that fails runs its failure callback once with the runtime's message and never its
// completion; it is then forgotten, so a later load of the same scene cannot run it.
TEST_F(CoreSceneManagerTest, AFailedLoadRunsOnlyItsFailureCallbackOnceAndIsForgotten) {
    // The scene's builder refers to this counter: the first build throws and the second succeeds,
    // so one scene covers both a failed and a good load.
    int builds = 0;
    SetBuildList({{"Main", {}}, {"A", {}}, {"Flaky", [&builds](engine::World&, engine::Scene&) {
                                                if (builds++ == 0)
                                                    throw std::runtime_error(
                                                        "scenes/Flaky.json: objects[0]: bad");
                                            }}});
    auto failed = [this](const std::string& what) {
        return [this, what](const std::string& message) {
            journal->Add(what + " failed: " + message);
        };
    };
    // A scene outside the build list fails inside the call, so its failure is journaled in frame
    // 0, before the next request's "true". Flaky is in the list and fails only while it is being
    // built, in frame 1.
    CoreSceneManager::LoadSceneAsync(world(), "Nowhere", LoadSceneMode::Additive,
                                     Note("Nowhere loaded"), failed("Nowhere"));
    CoreSceneManager::LoadSceneAsync(world(), 7, LoadSceneMode::Additive, Note("7 loaded"),
                                     failed("7"));
    CoreSceneManager::LoadSceneAsync(world(), "Flaky", LoadSceneMode::Additive,
                                     Note("Flaky loaded"), failed("Flaky"));
    Step();
    // Had the failed request been kept, this load would also have run its "Flaky loaded" callback.
    CoreSceneManager::LoadSceneAsync(world(), "Flaky", LoadSceneMode::Additive,
                                     Note("Flaky loaded again"));
    Step(2);
    EXPECT_EQ(
        journal->entries,
        (Strings{"true@0", "Nowhere failed: Scene \"Nowhere\" is not in the build list@0", "true@0",
                 "7 failed: Scene with build index 7 is not in the build list@0", "true@0",
                 "Flaky failed: Scene \"Flaky\" could not be loaded: scenes/Flaky.json: "
                 "objects[0]: bad@1",
                 "true@1", "Flaky loaded again@2", "false@2"}));
}

TEST_F(CoreSceneManagerTest, SceneQueriesTellWhetherASceneIsOpen) {
    CoreSceneManager::LoadSceneAsync(world(), "A", LoadSceneMode::Additive);  // listed at once
    struct Case {
        const char* name;
        int index;
        bool open;
    };
    // B is in the build list but not open, and the last row is not in the list at all; both
    // queries answer false for either.
    const Case cases[] = {
        {"Main", 0, true}, {"A", 1, true}, {"B", 2, false}, {"Nowhere", 9, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(CoreSceneManager::IsSceneLoaded(world(), c.name), c.open) << c.name;
        EXPECT_EQ(CoreSceneManager::IsSceneExist(world(), c.index), c.open) << c.name;
    }
}

// Requests still waiting when their world goes are freed with it, not kept for the next
// world: a scene of the same name there cannot complete them.
TEST_F(CoreSceneManagerTest, WaitingRequestsGoWithTheirWorld) {
    journal.reset();  // it reads the world's frame count
    // The callbacks share this counter, so its use count tells how many of them are still held
    // somewhere.
    auto runs = std::make_shared<int>(0);
    CoreSceneManager::LoadSceneAsync(
        world(), "B", LoadSceneMode::Additive, [runs] { ++*runs; },
        [runs](const std::string&) { ++*runs; });
    CoreSceneManager::UnloadSceneAsync(world(), "Main", [runs] { ++*runs; });
    // The test's own pointer plus one for each of the three callbacks.
    EXPECT_EQ(runs.use_count(), 4);

    RestartWorld();
    EXPECT_EQ(runs.use_count(), 1);  // the callbacks went with the listeners
    SetBuildList({"Main", "A", "B"});
    world().scenes().LoadSceneNow(0);
    // Goes straight to the world's scenes, not through CoreSceneManager, so no new request is
    // made. B opening and Main closing are just what the old requests waited for.
    world().scenes().LoadSceneAsync(2, LoadSceneMode::Additive);
    Step(3);
    world().scenes().UnloadSceneAsync("Main");
    Step(3);
    EXPECT_FALSE(world().scenes().SceneByName("Main").IsValid());
    EXPECT_EQ(*runs, 0);
}

}  // namespace
