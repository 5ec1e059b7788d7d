// Handlers that change the world while the runtime walks something: a destruction, a scene
// unload, a quit. Whatever they destroy, move or ask for, no walk reads freed memory (the
// sanitizers watch), each object's handlers run once, and the world ends up as asked.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "support/WorldFixture.h"

using namespace engine;
using testing_support::Journal;
using testing_support::Recorder;
using Strings = std::vector<std::string>;

namespace {

class HandlerChanges : public testing_support::WorldFixture {
protected:
    SceneManager& scenes() { return world().scenes(); }
    /// Opens A, then B beside it, so that A can go while another scene stays.
    void OpenAThenB() {
        scenes().LoadSceneNow(0);
        scenes().LoadSceneAsync("B", LoadSceneMode::Additive);
        Step(2);
    }
    /// The same, then unloads A.
    void OpenAThenBAndUnloadA() {
        OpenAThenB();
        scenes().UnloadSceneAsync("A");
        Step();
    }
};

size_t CountOf(const std::string& entry) {
    return size_t(std::count(Journal().begin(), Journal().end(), entry));
}

// A recorder that runs a test's action from one of its handlers.
class Hooked : public Recorder {
public:
    std::function<void(Hooked&)> onCreation, onDisabled, onDestruction;

    void OnCreation() override {
        Recorder::OnCreation();
        if (onCreation) onCreation(*this);
    }
    void OnDisabled() override {
        Recorder::OnDisabled();
        if (onDisabled) onDisabled(*this);
    }
    void OnDestruction() override {
        Recorder::OnDestruction();
        if (onDestruction) onDestruction(*this);
    }
    static void Describe(TypeBuilder<Hooked>& type) { type.Base<Recorder>(); }
};

SceneObject& Child(World& world, const std::string& name, SceneObject& parent) {
    SceneObject& child = world.CreateObject(name, parent.scene());
    child.transform().SetParent(&parent.transform(), false);
    return child;
}

TEST_F(HandlerChanges, AChildThatDestroysItsParentOrRootFromItsHandlersTakesThemAllOnce) {
    enum class Target { Parent, Root };
    enum class In { Disabled, Destruction };
    for (Target target : {Target::Parent, Target::Root})
        for (In in : {In::Disabled, In::Destruction}) {
            SCOPED_TRACE(testing::Message() << "target " << int(target) << ", in " << int(in));
            Journal().clear();
            SceneObject& root = Create("Root");
            root.AddComponent<Recorder>();
            SceneObject& parent = Child(world(), "Parent", root);
            parent.AddComponent<Recorder>();
            SceneObject& child = Child(world(), "Child", parent);
            Hooked& hooked = *child.AddComponent<Hooked>();
            child.AddComponent<Recorder>();  // its handlers come after the one that destroys
            Ref<SceneObject> rootRef(&root), parentRef(&parent), childRef(&child);
            SceneObject* doomed = target == Target::Parent ? &parent : &root;
            auto destroy = [doomed](Hooked& h) { h.world().DestroyImmediate(doomed); };
            (in == In::Disabled ? hooked.onDisabled : hooked.onDestruction) = destroy;
            size_t live = Object::LiveCount();

            world().DestroyImmediate(&child);

            EXPECT_FALSE(childRef);
            EXPECT_FALSE(parentRef);
            EXPECT_EQ(bool(rootRef), target == Target::Parent);
            for (const char* name : {"Child", "Parent"}) {
                EXPECT_EQ(CountOf(std::string(name) + ".OnDisabled"),
                          std::string(name) == "Child" ? 2u : 1u);
                EXPECT_EQ(CountOf(std::string(name) + ".OnDestruction"),
                          std::string(name) == "Child" ? 2u : 1u);
            }
            // Three objects with two components each (transform and recorder), the child one
            // more: all of them gone, apart from the root when it was not asked for.
            EXPECT_EQ(live - Object::LiveCount(), target == Target::Parent ? 7u : 10u);
            Step();
            if (rootRef) world().DestroyImmediate(rootRef.Get());
        }
}

// Quit asked for while a scene goes: from the active-scene-changed handler, from a destruction
// handler, and from a destruction handler of a single-mode load. Quit then runs as the scene
// work ends, after the unload, and every object goes through its handlers once.
TEST_F(HandlerChanges, QuitAskedForDuringAnUnloadRunsOnceTheUnloadIsOver) {
    enum class From { ActiveSceneChanged, Destruction, SingleLoadDestruction };
    for (From from : {From::ActiveSceneChanged, From::Destruction, From::SingleLoadDestruction}) {
        SCOPED_TRACE(int(from));
        RestartWorld();
        Journal().clear();
        SetBuildList({{"A",
                       [from](World& w, Scene& scene) {
                           for (const char* name : {"A1", "A2"}) {
                               Hooked& h = *w.CreateObject(name, scene).AddComponent<Hooked>();
                               if (from != From::ActiveSceneChanged)
                                   h.onDestruction = [](Hooked& self) { self.world().Quit(); };
                           }
                       }},
                      {"B", [](World& w, Scene& scene) {
                           w.CreateObject("B1", scene).AddComponent<Recorder>();
                       }}});
        scenes().LoadSceneNow(0);
        struct Quitter {
            World* world;
            void OnChange(SceneHandle, SceneHandle) { world->Quit(); }
        } quitter{&world()};
        if (from == From::ActiveSceneChanged)
            scenes().activeSceneChanged.Subscribe<&Quitter::OnChange>(&quitter);
        if (from == From::SingleLoadDestruction) {
            scenes().LoadSceneAsync("B", LoadSceneMode::Single);
        } else {
            scenes().CreateScene("Other");
            scenes().UnloadSceneAsync("A");
        }
        Step();
        EXPECT_TRUE(world().HasQuit());
        EXPECT_EQ(scenes().SceneCount(), 0);
        for (const char* name : {"A1", "A2"}) {
            EXPECT_EQ(CountOf(std::string(name) + ".OnDestruction"), 1u) << name;
        }
        if (from == From::SingleLoadDestruction) {
            EXPECT_EQ(CountOf("B1.OnDestruction"), 1u);
        }
        scenes().activeSceneChanged.Clear();
    }
}

TEST_F(HandlerChanges, AnUnloadingSceneCannotBeMadeActiveAgain) {
    SetBuildList({{"A",
                   [](World& w, Scene& scene) {
                       Hooked& h = *w.CreateObject("A1", scene).AddComponent<Hooked>();
                       h.onDestruction = [](Hooked& self) {
                           Scene& own = self.sceneObject().scene();
                           EXPECT_FALSE(self.world().scenes().SetActiveScene(
                               SceneHandle(&self.world(), own)));
                       };
                   }},
                  {"B", {}}});
    OpenAThenB();
    struct Back {
        SceneManager* scenes;
        SceneHandle to;
        bool refused = false;
        void OnChange(SceneHandle, SceneHandle) { refused = !scenes->SetActiveScene(to); }
    } back{&scenes(), scenes().SceneByName("A")};
    scenes().activeSceneChanged.Subscribe<&Back::OnChange>(&back);
    scenes().UnloadSceneAsync("A");
    Step();
    scenes().activeSceneChanged.Clear();
    EXPECT_TRUE(back.refused);
    ASSERT_TRUE(scenes().ActiveScene().IsValid());
    EXPECT_EQ(scenes().ActiveScene().Name(), "B");
    // New objects land in a scene that exists.
    EXPECT_EQ(Create("Later").scene().Name(), "B");
}

// A root that a handler moves out of the going scene, kept across loads or moved to another
// open scene, lives on there.
TEST_F(HandlerChanges, ARootMovedOutOfAnUnloadingSceneByAHandlerSurvivesWhereItWent) {
    enum class Move { KeepAcrossLoads, MoveToScene };
    for (Move move : {Move::KeepAcrossLoads, Move::MoveToScene}) {
        SCOPED_TRACE(int(move));
        RestartWorld();
        Journal().clear();
        SetBuildList({{"A",
                       [move](World& w, Scene& scene) {
                           // Made first, so it goes first and moves the other before its turn.
                           Hooked& h = *w.CreateObject("Saver", scene).AddComponent<Hooked>();
                           w.CreateObject("Saved", scene).AddComponent<Recorder>();
                           h.onDisabled = [move](Hooked& self) {
                               World& world = self.world();
                               SceneObject* saved = nullptr;
                               for (SceneObject* root : self.sceneObject().scene().RootObjects())
                                   if (root->Name() == "Saved") saved = root;
                               ASSERT_NE(saved, nullptr);
                               if (move == Move::KeepAcrossLoads)
                                   world.KeepAcrossLoads(*saved);
                               else
                                   world.scenes().MoveObjectToScene(
                                       *saved, world.scenes().SceneByName("B"));
                           };
                       }},
                      {"B", {}}});
        OpenAThenBAndUnloadA();
        EXPECT_EQ(CountOf("Saver.OnDestruction"), 1u);
        EXPECT_EQ(CountOf("Saved.OnDestruction"), 0u);
        SceneObject* saved = nullptr;
        for (Scene* scene : scenes().ScenesForLookup())
            for (SceneObject* root : scene->RootObjects())
                if (root->Name() == "Saved") saved = root;
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->Name(), "Saved");
        EXPECT_EQ(saved->scene().Name(), move == Move::KeepAcrossLoads ? "Persistent" : "B");
    }
}

// Each one, as it goes, puts a fresh one of itself into its own scene.
class Respawner : public Recorder {
public:
    void OnDestruction() override {
        Recorder::OnDestruction();
        ++made;
        world().CreateObject("R", sceneObject().scene()).AddComponent<Respawner>();
    }
    inline static int made = 0;
    static void Describe(TypeBuilder<Respawner>& type) { type.Base<Recorder>(); }
};

TEST_F(HandlerChanges, AnUnloadThatHandlersKeepRefillingStopsWithOneError) {
    Respawner::made = 0;
    SetBuildList({{"A", [](World& w,
                           Scene& scene) { w.CreateObject("R", scene).AddComponent<Respawner>(); }},
                  {"B", {}}});
    OpenAThenBAndUnloadA();
    EXPECT_FALSE(scenes().SceneByName("A").IsValid());
    size_t errors = std::count_if(log().Lines().begin(), log().Lines().end(), [](auto& line) {
        return line.level == LogLevel::Error &&
               line.message.find("Scene \"A\" kept getting new objects") != std::string::npos;
    });
    EXPECT_EQ(errors, 1u);
    // Every respawned one that started also went through its handlers.
    EXPECT_EQ(CountOf("R.OnCreation"), CountOf("R.OnDestruction"));
}

TEST_F(HandlerChanges, QuitRunsTheHandlersOfEveryObjectItFrees) {
    Respawner::made = 0;
    Create("R").AddComponent<Respawner>();
    Step();
    world().Quit();
    // What the handlers make while quitting never starts; all that started have ended.
    EXPECT_EQ(CountOf("R.OnCreation"), 1u);
    EXPECT_EQ(CountOf("R.OnDestruction"), 1u);
    EXPECT_EQ(Respawner::made, 1);
}

}  // namespace
