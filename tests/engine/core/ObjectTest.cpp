/*
 * Covers the life of scene objects: references that turn absent on destruction, component and
 * world lookups, copying by Instantiate, and the handlers that run as activity changes. Linker
 * supplies the fields whose copying is checked, while Recorder components write handler calls to
 * the shared Journal. Tests that compare the Journal clear it after their setup, since building
 * the objects writes to it too. Lookups are checked by address, so a right-looking but different
 * object fails.
 */
#include <gtest/gtest.h>

#include "engine/core/EventHook.h"
#include "support/WorldFixture.h"

using namespace engine;
using testing_support::Journal;
using testing_support::JournalOf;
using testing_support::Recorder;
using Strings = std::vector<std::string>;

namespace {

// Has a reference to an object, one to a component, a list of references and an event, so one
// Instantiate call exercises the remapping of all four.
class Linker : public Behaviour {
public:
    Ref<SceneObject> target;
    Ref<Linker> peer;
    std::vector<Ref<SceneObject>> list;
    int count = 1;
    EventHook<> OnFire;
    int fired = 0;
    int untouched = 0;  // not described: a copy keeps the default

    void Fire() { ++fired; }

    static void Describe(TypeBuilder<Linker>& type) {
        type.Base<Behaviour>()
            .Field<&Linker::target>("target")
            .Field<&Linker::peer>("peer")
            .Field<&Linker::list>("list")
            .Field<&Linker::count>("count")
            .Field<&Linker::OnFire>("OnFire")
            .Operation<&Linker::Fire>("Fire");
    }
};

class Objects : public testing_support::WorldFixture {};

TEST_F(Objects, ReferencesReadAbsentOnceDestroyedAndCompareByIdentity) {
    SceneObject& a = Create("A");
    SceneObject& b = Create("B");
    Ref<SceneObject> refA(&a), again(&a), refB(&b);
    EXPECT_TRUE(refA == again);
    EXPECT_FALSE(refA == refB);
    // Taken before the destruction and compared with less-than, so the check holds however many
    // engine objects go together with A.
    size_t live = Object::LiveCount();
    world().DestroyImmediate(&a);
    EXPECT_FALSE(refA);
    EXPECT_EQ(refA.Get(), nullptr);
    EXPECT_TRUE(refA == nullptr);
    EXPECT_LT(Object::LiveCount(), live);
    // A new object in the freed slot is not the old one.
    SceneObject& c = Create("C");
    EXPECT_FALSE(refA);
    // Identity covers more than the slot: even if C reuses the memory of A, the old reference must
    // neither revive nor equal a reference to C.
    EXPECT_FALSE(refA == Ref<SceneObject>(&c));
}

TEST_F(Objects, ComponentLookups) {
    SceneObject& root = Create("Root");
    SceneObject& child = Create("Child");
    SceneObject& grandchild = Create("Grandchild");
    child.transform().SetParent(&root.transform());
    grandchild.transform().SetParent(&child.transform());
    // Recorders sit at the top and the bottom of the chain and a Linker in the middle, so a lookup
    // from Child has to go past its own object to find a Recorder.
    auto& rootRecorder = *root.AddComponent<Recorder>();
    auto& deepRecorder = *grandchild.AddComponent<Recorder>();
    auto& linker = *child.AddComponent<Linker>();

    EXPECT_EQ(child.GetComponent<Behaviour>(), &linker);                    // derived types match
    EXPECT_EQ(grandchild.GetComponentInParent<Recorder>(), &deepRecorder);  // self first
    EXPECT_EQ(child.GetComponentInParent<Recorder>(), &rootRecorder);
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>(),
              (std::vector<Recorder*>{&rootRecorder, &deepRecorder}));
    // Turning Child off also takes Grandchild out of the walk, leaving only the recorder on Root;
    // passing true brings inactive objects back in.
    child.SetActive(false);
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>().size(), 1u);
    EXPECT_EQ(root.GetComponentsInChildren<Recorder>(true).size(), 2u);
    // Into a kept vector: emptied first, the same walk.
    std::vector<Recorder*> kept{&deepRecorder, &deepRecorder, &deepRecorder};
    root.GetComponentsInChildren(kept);
    EXPECT_EQ(kept, (std::vector<Recorder*>{&rootRecorder}));
    root.GetComponentsInChildren(kept, true);
    EXPECT_EQ(kept, (std::vector<Recorder*>{&rootRecorder, &deepRecorder}));
}

TEST_F(Objects, GlobalLookupsSkipWhatIsNotRunning) {
    // The disabled and inactive candidates are created before the running ones, so a lookup that
    // ignored their state would meet them first.
    auto& disabled = *Create("Disabled").AddComponent<Recorder>();
    disabled.SetEnabled(false);
    SceneObject& inactive = Create("Inactive");
    inactive.AddComponent<Recorder>();
    inactive.SetTag("Player");
    inactive.SetActive(false);
    auto& running = *Create("Running").AddComponent<Recorder>();
    SceneObject& tagged = Create("Tagged");
    tagged.SetTag("Player");
    EXPECT_EQ(world().FindFirstOfType<Recorder>(), &running);
    EXPECT_EQ(world().FindWithTag("Player"), &tagged);
    EXPECT_EQ(world().FindWithTag("Nobody"), nullptr);
    world().Destroy(&running);  // pending destruction still counts until the end of the frame
    EXPECT_EQ(world().FindFirstOfType<Recorder>(), &running);
}

TEST_F(Objects, InstantiateCopiesFieldsAndRemapsInternalReferences) {
    SceneObject& outside = Create("Outside");
    SceneObject& original = Create("Original");
    original.SetTag("Thing");
    original.transform().SetPosition({1, 2, 3});
    SceneObject& child = Create("Child");
    child.transform().SetParent(&original.transform());
    auto& rootLinker = *original.AddComponent<Linker>();
    auto& childLinker = *child.AddComponent<Linker>();
    rootLinker.target = &child;
    rootLinker.peer = &childLinker;
    // One entry inside the copied tree and one outside it: the first must be remapped to the new
    // child, the second must still point to the same object.
    rootLinker.list = {Ref<SceneObject>(&child), Ref<SceneObject>(&outside)};
    rootLinker.count = 5;
    rootLinker.untouched = 9;
    rootLinker.OnFire.AddBinding(childLinker, childLinker.Type(), "Fire");
    childLinker.target = &outside;
    // The enabled state is not among the fields Linker describes, so its copying is checked
    // separately.
    childLinker.SetEnabled(false);

    SceneObject& copy = *world().Instantiate(original);
    auto* copyLinker = copy.GetComponent<Linker>();
    ASSERT_NE(copyLinker, nullptr);
    SceneObject& copyChild = copy.transform().Child(0)->sceneObject();
    auto* copyChildLinker = copyChild.GetComponent<Linker>();

    EXPECT_EQ(copy.Tag(), "Thing");
    EXPECT_TRUE(Approximately(copy.transform().Position(), {1, 2, 3}));
    EXPECT_EQ(copyLinker->target.Get(), &copyChild);
    EXPECT_EQ(copyLinker->peer.Get(), copyChildLinker);
    EXPECT_EQ(copyLinker->list[0].Get(), &copyChild);
    EXPECT_EQ(copyLinker->list[1].Get(), &outside);  // outside the copy: unchanged
    EXPECT_EQ(copyLinker->count, 5);
    EXPECT_EQ(copyLinker->untouched, 0);
    EXPECT_EQ(copyChildLinker->target.Get(), &outside);
    EXPECT_FALSE(copyChildLinker->IsEnabled());

    // Firing the copy must reach the child of the copy. The count of 0 on the original child shows
    // that the binding was remapped and not shared.
    copyLinker->OnFire.Invoke();
    EXPECT_EQ(copyChildLinker->fired, 1);
    EXPECT_EQ(childLinker.fired, 0);
}

TEST_F(Objects, InstantiateRunsHandlersOnceTheCopyExists) {
    SceneObject& original = Create("T");
    SceneObject& child = Create("TChild");
    child.transform().SetParent(&original.transform());
    original.AddComponent<Recorder>();
    child.AddComponent<Recorder>();
    SceneObject& inactiveChild = Create("Off");
    inactiveChild.transform().SetParent(&original.transform());
    inactiveChild.AddComponent<Recorder>();
    inactiveChild.SetActive(false);
    // Drops the entries written while the original was built, so what follows comes from the copy
    // alone.
    Journal().clear();

    SceneObject& copy = *world().Instantiate(original, {5, 0, 0}, IdentityRotation());
    // The parent comes before its child, and each component is created and then enabled before the
    // next one starts. The object named Off is copied inactive, so its Recorder logs nothing.
    EXPECT_EQ(Journal(),
              (Strings{"T.OnCreation", "T.OnEnabled", "TChild.OnCreation", "TChild.OnEnabled"}));
    EXPECT_TRUE(Approximately(copy.transform().Position(), {5, 0, 0}));
    EXPECT_FALSE(copy.transform().Child(1)->sceneObject().ActiveInHierarchy());
}

TEST_F(Objects, InstantiateUnderAParentKeepsLocalPlacement) {
    SceneObject& parent = Create("Parent");
    parent.transform().SetPosition({10, 0, 0});
    SceneObject& original = Create("O");
    original.transform().SetLocalPosition({1, 0, 0});
    SceneObject& copy = *world().Instantiate(original, &parent.transform());
    EXPECT_EQ(copy.transform().Parent(), &parent.transform());
    // The local offset of 1 is kept under the parent at 10, giving a world x of 11; keeping the
    // world place would have given 1.
    EXPECT_TRUE(Approximately(copy.transform().Position(), {11, 0, 0}));
}

TEST_F(Objects, HierarchyChangesFollowActivity) {
    SceneObject& off = Create("Off");
    off.SetActive(false);
    SceneObject& child = Create("Child");
    child.AddComponent<Recorder>();
    Journal().clear();
    // Child itself stays switched on; it is the inactive parent that makes its Recorder run
    // OnDisabled.
    child.transform().SetParent(&off.transform());
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_EQ(Journal(), (Strings{"Child.OnDisabled"}));
    // Off is already the parent of Child, so this call has to return false and change nothing.
    EXPECT_FALSE(off.transform().SetParent(&child.transform()));  // no cycles
}

}  // namespace
