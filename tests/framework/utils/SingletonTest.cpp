/*
 * Checks the singleton base class against a test world: lookup, creation on demand, which of
 * several components becomes the instance, survival across scene loads, and shutdown.
 * NotingSingleton records its OnCreate and OnShutDown calls with the component's handle in one
 * shared list, so tests can compare what ran, in which order and for whom. SetUp empties that
 * list, and the tables that compare hooks empty it again after RestartWorld, as the world being
 * replaced may still add entries. Scenes are described by callbacks that place components during
 * the load, which lets a test set fields before the components' handlers run.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "framework/utils/Singleton.h"
#include "support/WorldFixture.h"

using namespace engine;
using BriskCore::Utils::Singleton;
using testing_support::Journal;
using testing_support::Recorder;
using Strings = std::vector<std::string>;

namespace singleton_test {

// The framework hooks of the test singletons, in the order they ran.
struct Hook {
    std::string what;
    // A handle and not a pointer, so an entry can still be compared after the component has been
    // destroyed.
    ObjectHandle component;
    bool operator==(const Hook&) const = default;
};
std::vector<Hook>& Hooks() {
    static std::vector<Hook> hooks;
    return hooks;
}
// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// Hook to be used in failure messages.
void PrintTo(const Hook& hook, std::ostream* os) {
    *os << hook.what << "@" << hook.component.index << "/" << hook.component.generation;
}
// Reads the handle from a live component. For one that is already gone, tests build the entry by
// hand from a handle saved earlier.
Hook Created(const Object* component) {
    return {"OnCreate", component->Handle()};
}
Hook ShutDown(const Object* component) {
    return {"OnShutDown", component->Handle()};
}

template <class Self>
class NotingSingleton : public Singleton<Self> {
public:
    // The default of 7 marks a component made by a lookup; scenes set 99 on theirs, so the value
    // tells which one became the instance.
    int value = 7;

    // Registers the base and the field with the type builder. The "template" keywords are needed
    // because the type of t depends on Self.
    static void Describe(TypeBuilder<NotingSingleton>& t) {
        t.template Base<Singleton<Self>>().template Field<&NotingSingleton::value>("value");
    }

protected:
    void OnCreate() override { Hooks().push_back(Created(this)); }
    void OnShutDown() override { Hooks().push_back(ShutDown(this)); }
};

// Each class passes itself as the argument, so Probe and OtherProbe have separate Singleton bases
// and do not share an instance.
class Probe : public NotingSingleton<Probe> {};
class OtherProbe : public NotingSingleton<OtherProbe> {};

// Persistent whatever its field says, like a loader that must outlive every scene.
class ForcedProbe : public NotingSingleton<ForcedProbe> {
public:
    // The field is set before the inherited handler runs, because that is where persistence is
    // decided; setting it afterwards would come too late.
    void OnCreation() override {
        dontDestroyOnLoad = true;
        NotingSingleton::OnCreation();
    }
};

// Looks itself up from its own OnCreate, while the lookup that created it holds the lock.
class SelfReadingProbe : public NotingSingleton<SelfReadingProbe> {
public:
    SelfReadingProbe* seen = nullptr;

protected:
    // Replaces the recording version, so this type leaves no OnCreate entry. The lookup has to
    // accept being entered again on the same thread; a plain mutex would deadlock here.
    void OnCreate() override { seen = FindOrCreate(this->world()); }
};

// Looks Probe up from its on-creation handler.
class ProbeReader : public Behaviour {
public:
    Ref<Probe> seen;
    void OnCreation() override { seen = Probe::Find(world()); }
};

}  // namespace singleton_test

using namespace singleton_test;

namespace {

class SingletonTest : public testing_support::WorldFixture {
protected:
    // The list is cleared after the base has set up its world, so whatever was recorded before the
    // test body does not count.
    void SetUp() override {
        WorldFixture::SetUp();
        Hooks().clear();
    }

    // Both conditions are needed: the component's object must be in the persistent scene, compared
    // by address, and must hang under no parent.
    bool IsPersistentRoot(const Component& component) {
        return &component.sceneObject().scene() == &world().scenes().PersistentScene() &&
               component.transform().Parent() == nullptr;
    }

    // Counts over all the scenes that a lookup searches, so a duplicate is noticed wherever it was
    // placed.
    int CountObjectsNamed(const std::string& name) {
        int count = 0;
        for (Scene* scene : world().scenes().ScenesForLookup())
            for (SceneObject* object : scene->Objects())
                count += object->Name() == name;
        return count;
    }
};

TEST_F(SingletonTest, FindOrCreateMakesANamedPersistentObjectAndRunsOnCreateBeforeReturning) {
    Probe* probe = Probe::FindOrCreate(world());
    ASSERT_NE(probe, nullptr);
    // No frame has been stepped yet, so OnCreate must have run inside the lookup.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{Created(probe)}));
    EXPECT_EQ(probe->sceneObject().Name(), "singleton_test.Probe (Singleton)");
    EXPECT_TRUE(IsPersistentRoot(*probe));
    EXPECT_EQ(probe->value, 7);
    EXPECT_TRUE(probe->dontDestroyOnLoad);

    // A second lookup returns the same component, makes no second object and does not run OnCreate
    // again.
    EXPECT_EQ(Probe::FindOrCreate(world()), probe);
    EXPECT_EQ(CountObjectsNamed("singleton_test.Probe (Singleton)"), 1);
    EXPECT_EQ(Hooks().size(), 1u);

    // Every type has its own instance.
    OtherProbe* other = OtherProbe::FindOrCreate(world());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(&other->sceneObject(), &probe->sceneObject());
    EXPECT_EQ(other->sceneObject().Name(), "singleton_test.OtherProbe (Singleton)");
    EXPECT_EQ(Probe::FindOrCreate(world()), probe);

    SetBuildList({"Next"});
    world().scenes().LoadSceneNow(0);
    Step();
    EXPECT_EQ(Probe::FindOrCreate(world()), probe);
}

TEST_F(SingletonTest, FindNeverMakesOneSoTheSceneLoadedLaterProvidesTheInstance) {
    // A lookup before the level loads: the plain one reports the missing type and leaves the
    // level's own component to become the instance; the creating one makes a component with
    // the defaults, which the level's copy then cannot replace.
    struct Case {
        const char* name;
        // Find and FindOrCreate have the same signature, so one table drives both.
        Probe* (*lookUp)(World&);
        bool placedIsInstance;
    };
    const Case cases[] = {
        {"Find", &Probe::Find, true},
        {"FindOrCreate", &Probe::FindOrCreate, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        Hooks().clear();
        log().Clear();
        Ref<Probe> placed;
        // Runs during the load further down, not here; it fills "placed" by reference, which must
        // therefore outlive the load.
        SetBuildList({{"Level", [&](World& w, Scene& s) {
                           placed = w.CreateObject("Placed", s).AddComponent<Probe>().Get();
                           placed->value = 99;
                       }}});

        Probe* early = c.lookUp(world());
        // Only the plain lookup comes back empty, so a null result goes with the row where the
        // level's component wins.
        EXPECT_EQ(early == nullptr, c.placedIsInstance);
        EXPECT_EQ(CountObjectsNamed("singleton_test.Probe (Singleton)"),
                  c.placedIsInstance ? 0 : 1);
        EXPECT_EQ(log().Contains(LogLevel::Error,
                                 "No singleton_test.Probe in the open scenes: "
                                 "the caller goes on without one"),
                  c.placedIsInstance);
        // The exact count rules out further errors in either row, including during the creating
        // lookup.
        EXPECT_EQ(log().Count(LogLevel::Error), c.placedIsInstance ? 1u : 0u);

        world().scenes().LoadSceneNow(0);
        // Gives a losing copy the end of a frame, when it is destroyed, so the reference below is
        // empty in the FindOrCreate row.
        Step();
        Probe* instance = Probe::Find(world());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->value, c.placedIsInstance ? 99 : 7);
        EXPECT_EQ(bool(placed), c.placedIsInstance);
        // One OnCreate in total either way; the level's copy that lost never gets one.
        EXPECT_EQ(Hooks(), (std::vector<Hook>{Created(instance)}));
    }
}

TEST_F(SingletonTest, OnCreateMayLookUpItsTypeWhileTheLookupHoldsTheLock) {
    SelfReadingProbe* probe = SelfReadingProbe::FindOrCreate(world());
    ASSERT_NE(probe, nullptr);
    // Both lookups, the outer one and the one nested in OnCreate, have to agree on the component.
    EXPECT_EQ(probe->seen, probe);
}

TEST_F(SingletonTest, TheFirstOfTwoInOneSceneIsTheInstanceAndTheOtherDestroysItsObject) {
    Ref<Probe> first, second;
    SetBuildList({{"Level", [&](World& w, Scene& s) {
                       first = w.CreateObject("First", s).AddComponent<Probe>().Get();
                       SceneObject& object = w.CreateObject("Second", s);
                       second = object.AddComponent<Probe>().Get();
                       // The recorder sits on the same object, so its destruction entry proves
                       // that the whole object goes and not just the second component.
                       object.AddComponent<Recorder>();
                   }}});
    world().scenes().LoadSceneNow(0);

    EXPECT_EQ(Probe::Find(world()), first.Get());
    EXPECT_TRUE(IsPersistentRoot(*first));
    ASSERT_TRUE(second);  // destroyed at the end of the frame, not at once
    // The loser stays in its scene; only the instance is moved to the persistent one.
    EXPECT_EQ(second->sceneObject().scene().Name(), "Level");
    Step();
    EXPECT_FALSE(second);
    EXPECT_EQ(testing_support::JournalOf({"OnDestruction"}), (Strings{"Second.OnDestruction"}));
    EXPECT_EQ(Hooks(), (std::vector<Hook>{Created(first.Get())}));  // no OnShutDown for it
    EXPECT_EQ(Probe::Find(world()), first.Get());
}

TEST_F(SingletonTest, AnInstanceOnAChildObjectBecomesAPersistentRootWhereItWas) {
    SceneObject& parent = Create("Parent");
    parent.transform().SetPosition({1.0f, 2.0f, 3.0f});
    SceneObject& child = Create("Child");
    child.transform().SetParent(&parent.transform());
    // The parent stands at (1, 2, 3) and the child is offset by (1, 0, 0), so its world position
    // is (2, 2, 3). That must still hold once it has no parent.
    child.transform().SetLocalPosition({1.0f, 0.0f, 0.0f});

    Probe& probe = *child.AddComponent<Probe>();

    EXPECT_TRUE(IsPersistentRoot(probe));
    EXPECT_EQ(parent.transform().ChildCount(), 0u);
    EXPECT_EQ(child.transform().Position(), Vector3(2.0f, 2.0f, 3.0f));
    // Only the child moves; its former parent remains in the scene it was created in.
    EXPECT_NE(&parent.scene(), &world().scenes().PersistentScene());
    EXPECT_EQ(log().Count(LogLevel::Warning), 0u);
}

TEST_F(SingletonTest, ALookupDuringASceneLoadFindsTheComponentWhoseHandlerHasNotRun) {
    Ref<ProbeReader> reader;
    Ref<Probe> placed;
    SetBuildList({{"Level",
                   [&](World& w, Scene& s) {
                       // Reader is created before Placed, so its on-creation handler runs first
                       // and does its lookup when the probe exists but has not been initialised.
                       reader = w.CreateObject("Reader", s).AddComponent<ProbeReader>().Get();
                       placed = w.CreateObject("Placed", s).AddComponent<Probe>().Get();
                   }},
                  {"Next", {}}});
    world().scenes().LoadSceneNow(0);

    ASSERT_TRUE(placed);
    // The lookup found the component already in the scene. Had it missed it, the reader would hold
    // nothing.
    EXPECT_EQ(reader->seen, placed);
    EXPECT_EQ(Probe::Find(world()), placed.Get());
    EXPECT_EQ(CountObjectsNamed("singleton_test.Probe (Singleton)"), 0);
    // Its own handler found itself already the instance: no persistence, no OnCreate.
    EXPECT_EQ(placed->sceneObject().scene().Name(), "Level");
    EXPECT_TRUE(Hooks().empty());

    // The probe was never made persistent, so replacing its scene destroys it.
    world().scenes().LoadSceneAsync(1, LoadSceneMode::Single);
    Step();
    EXPECT_FALSE(placed);
    // OnShutDown is the only entry: it runs for an instance that never had its OnCreate.
    EXPECT_EQ(Hooks().size(), 1u);
    EXPECT_EQ(Hooks().front().what, "OnShutDown");
}

TEST_F(SingletonTest, ADestroyedInstanceIsNeverReturnedAgain) {
    struct Case {
        const char* name;
        std::function<void(World&, Probe&)> destroy;
        std::function<void()> replace;  // a component that takes over, or none
    };
    const Case cases[] = {
        {"destroyed now, then created",
         [](World& w, Probe& p) { w.DestroyImmediate(&p.sceneObject()); },
         {}},
        {"destroyed at the end of the frame, then created",
         [this](World& w, Probe& p) {
             // This destruction is deferred, so the row steps a frame to let it take effect before
             // the test goes on.
             w.Destroy(&p.sceneObject());
             Step();
         },
         {}},
        {"only the component destroyed, then created",
         [](World& w, Probe& p) { w.DestroyImmediate(&p); },
         {}},
        {"destroyed, then a new one placed",
         [](World& w, Probe& p) { w.DestroyImmediate(&p.sceneObject()); },
         [this] { Create("Placed").AddComponent<Probe>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        Hooks().clear();
        Ref<Probe> old = Probe::FindOrCreate(world());
        ASSERT_TRUE(old);
        // Saved now, because the reference is empty once the component has been destroyed.
        ObjectHandle oldHandle = old.Handle();
        c.destroy(world(), *old);
        ASSERT_FALSE(old);
        EXPECT_EQ(Hooks().back(), (Hook{"OnShutDown", oldHandle}));
        // Most rows leave this empty, and calling an empty std::function would throw.
        if (c.replace) c.replace();

        Probe* next = Probe::FindOrCreate(world());
        ASSERT_NE(next, nullptr);
        // Compared by handle, as a new component could be given the address of the old one.
        EXPECT_NE(next->Handle(), oldHandle);
        // The latest entry is the new component's OnCreate, whether the lookup made it or the row
        // placed it.
        EXPECT_EQ(Hooks().back(), Created(next));
        EXPECT_EQ(Probe::FindOrCreate(world()), next);
    }
}

TEST_F(SingletonTest, ADerivedTypeCanForcePersistenceWhateverTheFieldSays) {
    struct Case {
        const char* name;
        // Returns the common base, so one signature covers both singleton types.
        std::function<Behaviour&(SceneObject&)> add;  // adds the singleton with the field cleared
        bool persistent;
    };
    const Case cases[] = {
        {"forcing type",
         [](SceneObject& o) -> Behaviour& {
             // The field is cleared right after the component is added. During a scene load its
             // handler has not run yet, so the forcing type can still set the field back.
             auto& c = *o.AddComponent<ForcedProbe>();
             c.dontDestroyOnLoad = false;
             return c;
         },
         true},
        {"plain type",
         [](SceneObject& o) -> Behaviour& {
             auto& c = *o.AddComponent<Probe>();
             c.dontDestroyOnLoad = false;
             return c;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        Ref<Behaviour> added;
        SetBuildList(
            {{"Level", [&](World& w, Scene& s) { added = &c.add(w.CreateObject("S", s)); }}});
        world().scenes().LoadSceneNow(0);  // handlers run after the scene has set the field
        ASSERT_TRUE(added);
        EXPECT_EQ(IsPersistentRoot(*added), c.persistent);
    }
}

TEST_F(SingletonTest, ANonPersistentInstanceGoesWithItsSceneAndTheNextSceneProvidesOne) {
    Ref<Probe> first, second;
    // Builds a scene callback that stores its probe through the given pointer. The reference
    // pointed to must still exist when the scene is loaded.
    auto level = [](Ref<Probe>* out, const char* name) {
        return [out, name](World& w, Scene& s) {
            *out = w.CreateObject(name, s).AddComponent<Probe>().Get();
            (*out)->dontDestroyOnLoad = false;
        };
    };
    SetBuildList({{"A", level(&first, "First")}, {"B", level(&second, "Second")}});
    world().scenes().LoadSceneNow(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sceneObject().scene().Name(), "A");
    // Kept for the last check, since the first probe is gone by then.
    ObjectHandle firstHandle = first.Handle();

    world().scenes().LoadSceneAsync(1, LoadSceneMode::Single);
    Step();

    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(Probe::Find(world()), second.Get());
    EXPECT_EQ(second->sceneObject().scene().Name(), "B");
    // The order matters: the old instance shuts down before the one from the next scene is
    // created, so the two never overlap.
    EXPECT_EQ(Hooks(),
              (std::vector<Hook>{
                  {"OnCreate", firstHandle}, {"OnShutDown", firstHandle}, Created(second.Get())}));
}

TEST_F(SingletonTest, APersistentInstanceOutlivesLaterScenesAndTheirCopiesNeverApply) {
    Ref<Probe> later;
    SetBuildList({{"A", {}}, {"B", [&](World& w, Scene& s) {
                                  later = w.CreateObject("Later", s).AddComponent<Probe>().Get();
                                  // If the copy replaced the instance, or its values were taken
                                  // over, the check for 7 below would see 99.
                                  later->value = 99;
                              }}});
    world().scenes().LoadSceneNow(0);
    Probe* first = Probe::FindOrCreate(world());

    world().scenes().LoadSceneAsync(1, LoadSceneMode::Single);
    Step();  // loads B; the copy destroys its own object at the end of this frame

    EXPECT_FALSE(later);
    EXPECT_EQ(Probe::Find(world()), first);
    EXPECT_EQ(first->value, 7);
    // A single entry shows that the instance was neither shut down nor created again, and that the
    // copy ran neither hook.
    EXPECT_EQ(Hooks(), (std::vector<Hook>{Created(first)}));
}

TEST_F(SingletonTest, TheInstanceShutsDownWhenTheApplicationQuits) {
    // Only the handle is kept, so the check after quitting does not touch a component that may no
    // longer exist.
    ObjectHandle handle = Probe::FindOrCreate(world())->Handle();
    world().Quit();
    EXPECT_EQ(Hooks().back(), (Hook{"OnShutDown", handle}));
}

}  // namespace
