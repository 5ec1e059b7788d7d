/*
 * Checks what a mesh filter shows while deformers act on the mesh of its object. Most tests build
 * a body from a base mesh, a MeshFilter and a DeformableMesh, and put deformers on the body or on
 * objects below it. They change something, run a frame with Step(), and read through Shown(),
 * which refreshes the filter and so lets the stack run. What comes back is the working mesh while
 * a deformer has an effect and the base itself otherwise. Further tests cover the order of the
 * stack, copies, the inputs that cause a rebuild, and loading from scene text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/deform/DeformableMesh.h"
#include "engine/deform/InflateDeformer.h"
#include "engine/deform/MagnetDeformer.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// Writes its name into a shared list when it runs, to show the order of the stack.
class NamingDeformer final : public Deformer {
public:
    // Must be set before the mesh is read, since Deform() writes through it unchecked. The list
    // belongs to the test and has to outlive those reads.
    std::vector<std::string>* journal = nullptr;
    void Deform(MeshDeformation&) const override { journal->push_back(sceneObject().Name()); }
};

class Deformables : public testing_support::WorldFixture {
protected:
    Mesh& NewMesh(const char* name) { return world().Service<ResourceStore>().Create<Mesh>(name); }

    // Vertices on the X axis at 0, 1, ..., count - 1 (one degenerate triangle keeps the mesh
    // drawable), normals +Y.
    Mesh& Line(int count = 8) {
        Mesh& mesh = NewMesh("Line");
        std::vector<Vector3> positions;
        for (int i = 0; i < count; ++i)
            positions.push_back({float(i), 0, 0});
        mesh.SetPositions(positions);
        // The normals stand at right angles to the line, so the two deformers move vertices along
        // different axes: inflating by 1 takes (3, 0, 0) to (3, 1, 0), while a magnet on the line
        // changes only x.
        mesh.SetNormals(std::vector<Vector3>(positions.size(), axis::UP));
        mesh.SetTriangles({0, 1, 2});
        return mesh;
    }

    // The filter gets the base before the DeformableMesh is added, and baseMesh is left unset, so
    // the component has to take its base from the filter.
    DeformableMesh& Deformable(Mesh& base, const char* name = "Body") {
        SceneObject& object = Create(name);
        object.AddComponent<MeshFilter>()->SetSharedMesh(&base);
        return *object.AddComponent<DeformableMesh>();
    }

    template <class T>
    T& Child(DeformableMesh& deformable, const char* name, Vector3 localPosition = Vector3(0.0f)) {
        // Parented first and placed afterwards, so localPosition counts in the body's space, which
        // is also the space of the mesh's vertices.
        SceneObject& object = Create(name);
        object.transform().SetParent(&deformable.transform(), false);
        object.transform().SetLocalPosition(localPosition);
        return *object.AddComponent<T>();
    }

    // As a reader gets it: the filter refreshed first.
    static const Mesh* Shown(const DeformableMesh& deformable) {
        // Without the refresh a test would look at the mesh from before its change: Step() alone
        // doesn't run the stack.
        MeshFilter& filter = *deformable.GetComponent<MeshFilter>();
        filter.Refresh();
        return filter.SharedMesh();
    }
    // The reference leads into the mesh that is shown now, so a test that compares before and
    // after a change must take a copy. It can't be used when nothing is shown, as Shown() is then
    // nullptr.
    static const std::vector<Vector3>& ShownPositions(const DeformableMesh& deformable) {
        return Shown(deformable)->Positions();
    }
};

TEST_F(Deformables, WithNoDeformerRunningTheBaseItselfIsShownUntouched) {
    Mesh& base = NewMesh("Phone");
    Primitives::Box(base, {1.0f, 1.5f, 0.2f});
    const std::vector<Vector3> original = base.Positions();
    const uint64_t version = base.Version();
    DeformableMesh& deformable = Deformable(base);
    auto& inflate = Child<InflateDeformer>(deformable, "Charge");
    auto& magnet = Child<MagnetDeformer>(deformable, "Magnet");
    magnet.factor = 3.0f;

    struct Case {
        const char* name;
        bool inflateOn, magnetOn, inflateObjectActive;
        bool deformed;
    };
    // The cases run in order on the same body, so they also test the way back: from deformed to
    // base and to deformed again. A deformer counts only if it is enabled and its object is
    // active.
    const Case cases[] = {
        {"both on", true, true, true, true},
        {"both off", false, false, true, false},
        {"inflate on", true, false, true, true},
        {"magnet on", false, true, true, true},
        {"both off again", false, false, true, false},
        {"inflate on, its object inactive", true, false, false, false},
        {"inflate on, its object active again", true, false, true, true},
    };
    for (const Case& c : cases) {
        inflate.SetEnabled(c.inflateOn);
        magnet.SetEnabled(c.magnetOn);
        inflate.sceneObject().SetActive(c.inflateObjectActive);
        Step();
        if (c.deformed) {
            EXPECT_EQ(Shown(deformable), deformable.WorkingMesh()) << c.name;
            EXPECT_NE(ShownPositions(deformable), original) << c.name;
        } else {
            EXPECT_EQ(Shown(deformable), &base) << c.name;
        }
        EXPECT_EQ(base.Positions(), original) << c.name;
        // A write that put the same values back would pass the comparison above; the version is
        // there to catch it.
        EXPECT_EQ(base.Version(), version) << c.name << ": the base was written";
    }

    // Disabling the deformable mesh itself shows the base too.
    inflate.SetEnabled(true);
    Step();
    ASSERT_EQ(Shown(deformable), deformable.WorkingMesh());
    // No Step() follows: the base must be back at the next read, not at the next frame.
    deformable.SetEnabled(false);
    EXPECT_EQ(Shown(deformable), &base);
}

TEST_F(Deformables, MagnetPullsWhatIsInReachAndNothingElse) {
    // Vertices at x = 0..7; the magnet at x = 2 reaching 3 units: x = 0..4 are in reach.
    struct Case {
        const char* name;
        float factor;
    };
    const Case cases[] = {
        {"gentle", 0.5f}, {"strong", 4.0f}, {"very strong", 50.0f}, {"repelling", -1.5f}};
    for (const Case& c : cases) {
        // Each factor gets a new world, so nothing of the case before it can take part in the
        // result.
        RestartWorld();
        Mesh& base = Line();
        DeformableMesh& deformable = Deformable(base);
        auto& magnet = Child<MagnetDeformer>(deformable, "Magnet", {2, 0, 0});
        magnet.radius = 3.0f;
        magnet.factor = c.factor;
        Step();
        const std::vector<Vector3>& moved = ShownPositions(deformable);
        const Vector3 point{2, 0, 0};
        std::vector<float> shares(moved.size(), 0.0f);  // of its way to the point it moved
        for (size_t i = 0; i < moved.size(); ++i) {
            const Vector3& before = base.Positions()[i];
            float distance = glm::length(before - point);
            // The reach excludes its own edge: x = 5 lies exactly 3 units away and must stay where
            // it is. The comparison is exact, as an untouched vertex is a plain copy of the
            // base's.
            if (distance >= 3.0f) {
                EXPECT_EQ(moved[i], before) << c.name << ", vertex " << i << " out of reach";
                continue;
            }
            EXPECT_EQ(moved[i].y, 0.0f) << c.name;  // along the line to the point, nowhere else
            EXPECT_EQ(moved[i].z, 0.0f) << c.name;
            // The vertex on the magnet's point has no direction to move in, and the division below
            // would be by zero, so it is checked on its own.
            if (distance == 0.0f) {
                EXPECT_EQ(moved[i], point) << c.name;
                continue;
            }
            // The part of the way to the point that was covered, negative when pushed away. A
            // vertex at x = 4 that ends at x = 3 gives 1 - (1 * 2) / 4 = 0.5; one that ends at x =
            // 5 gives 1 - (3 * 2) / 4 = -0.5.
            shares[i] = 1.0f - glm::dot(point - moved[i], point - before) / (distance * distance);
            // The limits hold for strong factors too: a pull may end on the point but not beyond
            // it, and a push may at most double the distance.
            if (c.factor > 0.0f) {
                EXPECT_GT(shares[i], 0.0f) << c.name << ", vertex " << i << " not pulled";
                EXPECT_LE(shares[i], 1.0f) << c.name << ", vertex " << i << " pulled past it";
            } else {
                EXPECT_LT(shares[i], 0.0f) << c.name << ", vertex " << i << " not pushed away";
                EXPECT_GE(shares[i], -1.0f) << c.name << ", vertex " << i << " thrown away";
            }
        }
        // Symmetric about the point, and stronger nearer to it.
        EXPECT_NEAR(shares[1], shares[3], 1e-6f) << c.name;
        EXPECT_NEAR(shares[0], shares[4], 1e-6f) << c.name;
        // This holds for the factor of 50 as well, so a pull that simply snapped all vertices in
        // reach onto the point, giving 1 for both, would fail here.
        EXPECT_GT(std::abs(shares[1]), std::abs(shares[0])) << c.name;
    }
}

TEST_F(Deformables, MagnetFactorZeroChangesNothing) {
    Mesh& base = NewMesh("Coil");
    Primitives::Torus(base);
    DeformableMesh& deformable = Deformable(base);
    auto& magnet = Child<MagnetDeformer>(deformable, "Magnet", {0.3f, 0, 0});
    magnet.radius = 5.0f;
    // Running with no pull: the shared base itself is shown, and stays shown (not rebuilt,
    // nothing to upload) while the coil turns.
    for (float factor : {0.0f, -0.0f}) {
        // Negative zero compares equal to zero but has other bits, so both are tried: neither may
        // count as a pull.
        magnet.factor = factor;
        Step();
        EXPECT_EQ(Shown(deformable), &base);
        // The magnet is a child and turns with the coil, so its place in the mesh's space stays
        // the same.
        deformable.transform().Rotate({0, 17, 0});
        Step();
        EXPECT_EQ(Shown(deformable), &base);
        EXPECT_EQ(ShownPositions(deformable), base.Positions());
        EXPECT_EQ(Shown(deformable)->Normals(), base.Normals());
    }
    // The factor is what the game tweens; back to 0, the mesh is the base's again.
    magnet.SetFactor(2.0f);
    Step();
    EXPECT_EQ(Shown(deformable), deformable.WorkingMesh());
    EXPECT_NE(ShownPositions(deformable), base.Positions());
    magnet.SetFactor(0.0f);
    Step();
    // The pointer is compared as well as the positions: a working mesh with the same vertices as
    // the base would not do.
    EXPECT_EQ(Shown(deformable), &base);
    EXPECT_EQ(ShownPositions(deformable), base.Positions());
}

TEST_F(Deformables, MagnetPointIsTheDeformersPositionInTheMeshsSpace) {
    // The body is moved, turned and scaled; the magnet is a root object placed in the world
    // where the body's local (2, 0, 0) is. The pull must centre there in the mesh's space.
    Mesh& base = Line();
    DeformableMesh& deformable = Deformable(base);
    deformable.transform().SetPosition({5, 1, -3});
    deformable.transform().SetEulerAngles({0, 90, 0});
    deformable.transform().SetLocalScale(Vector3(2.0f));
    SceneObject& holder = Create("Holder");
    holder.transform().SetParent(&deformable.transform(), false);
    auto& magnet = *Create("Magnet").AddComponent<MagnetDeformer>();
    // Turns a place in the mesh's space into a world position. With the scale of 2 it lies 4 world
    // units from the body's origin.
    magnet.transform().SetPosition(deformable.transform().TransformPoint({2, 0, 0}));
    // Keeps the world position while the magnet becomes a grandchild of the body, so its own local
    // position alone doesn't give the place in the mesh's space.
    magnet.transform().SetParent(&holder.transform(), true);
    magnet.radius = 1.5f;  // mesh units: x = 1, 2, 3 are in reach
    magnet.factor = 4.0f;
    Step();
    const std::vector<Vector3>& moved = ShownPositions(deformable);
    EXPECT_TRUE(Approximately(moved[2], {2, 0, 0}, 1e-5f));
    // The neighbours must stay mirrored about x = 2, so their x values add up to 4: if vertex 1
    // went to 1.8, vertex 3 would have to be at 2.2. In world units they are 2 away from the
    // magnet, beyond 1.5, so a radius measured in the world would leave them unmoved.
    EXPECT_NEAR(moved[1].x, 4.0f - moved[3].x, 1e-5f);
    EXPECT_GT(moved[1].x, 1.5f);
    for (size_t i : {0, 4, 5})
        EXPECT_EQ(moved[i], base.Positions()[i]) << "vertex " << i;
}

TEST_F(Deformables, InflateMovesAlongTheNormals) {
    struct Case {
        const char* name;
        std::function<void(Mesh&)> build;
        bool smooth;
        float amount;
    };
    const Case cases[] = {
        {"box, own normals", [](Mesh& m) { Primitives::Box(m); }, false, 0.2f},
        {"box, smooth", [](Mesh& m) { Primitives::Box(m); }, true, 0.2f},
        {"box, smooth, shrinking", [](Mesh& m) { Primitives::Box(m); }, true, -0.1f},
        {"sphere, smooth", [](Mesh& m) { Primitives::Sphere(m, 0.5f, 12, 8); }, true, 0.25f},
        {"box without normals",
         [](Mesh& m) {
             // Taking the normals away makes the deformer work from normals derived from the
             // faces, which the reference mesh below derives in the same way.
             Primitives::Box(m);
             m.SetNormals({});
         },
         false, 0.2f},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Mesh& base = NewMesh("Body");
        c.build(base);
        DeformableMesh& deformable = Deformable(base);
        auto& inflate = *deformable.sceneObject().AddComponent<InflateDeformer>();
        inflate.smooth = c.smooth;
        inflate.amount = c.amount;
        Step();
        const Mesh& shown = *Shown(deformable);
        ASSERT_EQ(&shown, deformable.WorkingMesh()) << c.name;
        ASSERT_EQ(shown.VertexCount(), base.VertexCount()) << c.name;
        Mesh reference;  // the base's normals, or the ones made from its faces
        reference.CopyFrom(base);
        if (reference.Normals().empty()) reference.RecalculateNormals();
        for (size_t i = 0; i < base.VertexCount(); ++i) {
            Vector3 moved = shown.Positions()[i] - base.Positions()[i];
            // The distance is the same with smooth on, so a direction made from several normals
            // must be brought back to unit length before the amount is applied.
            EXPECT_NEAR(glm::length(moved), std::abs(c.amount), 1e-5f) << c.name << ", " << i;
            // Outward (for a positive amount) on the vertex's own side.
            EXPECT_GT(glm::dot(moved, reference.Normals()[i]) * c.amount, 0.0f)
                << c.name << ", " << i;
            if (!c.smooth) {
                EXPECT_TRUE(Approximately(moved, reference.Normals()[i] * c.amount, 1e-6f))
                    << c.name << ", " << i;
            }
            // Smoothing affects only where the vertices go. The shown normals stay those of the
            // reference, so a smoothly inflated box still has flat-shaded faces.
            EXPECT_EQ(shown.Normals()[i], reference.Normals()[i]) << c.name;
        }
        // Smooth: vertices that shared a place still do, so a box grows without opening.
        if (c.smooth) {
            // A box corner is one place shared by vertices of three faces, each with its own
            // normal. Moved along those normals they would part and open the edges; this compares
            // each pair that coincides in the base.
            for (size_t i = 0; i < base.VertexCount(); ++i)
                for (size_t j = 0; j < base.VertexCount(); ++j)
                    if (base.Positions()[i] == base.Positions()[j]) {
                        ASSERT_EQ(shown.Positions()[i], shown.Positions()[j]) << c.name;
                    }
        }
        EXPECT_EQ(shown.Triangles(), base.Triangles()) << c.name;
        EXPECT_EQ(shown.Uvs(), base.Uvs()) << c.name;
    }
}

TEST_F(Deformables, TheStackRunsInHierarchyOrderAndStopsAtANestedDeformable) {
    std::vector<std::string> journal;
    Mesh& base = Line();
    DeformableMesh& deformable = Deformable(base, "Root");
    // The cast is valid only because each deformer passed in is a NamingDeformer. Each one needs
    // its journal before the first read.
    auto name = [&](Deformer& d) { static_cast<NamingDeformer&>(d).journal = &journal; };
    name(*deformable.sceneObject().AddComponent<NamingDeformer>());
    NamingDeformer& a = Child<NamingDeformer>(deformable, "A");
    name(a);
    SceneObject& grandchild = Create("A1");
    grandchild.transform().SetParent(&a.transform(), false);
    name(*grandchild.AddComponent<NamingDeformer>());
    name(Child<NamingDeformer>(deformable, "B"));
    // C has a deformable mesh of its own: its deformers are its own.
    NamingDeformer& c = Child<NamingDeformer>(deformable, "C");
    name(c);
    c.sceneObject().AddComponent<MeshFilter>()->SetSharedMesh(&base);
    const DeformableMesh& nested = *c.sceneObject().AddComponent<DeformableMesh>();

    Step();
    EXPECT_TRUE(journal.empty()) << "a stack runs when its mesh is read";
    // Read in turn: Root's stack first, then C's own.
    Shown(deformable);
    Shown(nested);
    // A parent runs before its children, and a child's whole branch before the next sibling, so A1
    // comes before B. C is added by the read of the nested mesh, not by Root's stack, which would
    // have put it in twice.
    EXPECT_EQ(journal, (std::vector<std::string>{"Root", "A", "A1", "B", "C"}));

    journal.clear();
    // Only the component on A is disabled. The object stays active, so A1 below it must still run.
    a.SetEnabled(false);
    Step();
    Shown(deformable);
    Shown(nested);
    EXPECT_EQ(journal, (std::vector<std::string>{"Root", "A1", "B", "C"}));
}

TEST_F(Deformables, ANewBaseVersionIsCopiedAgain) {
    Mesh& base = Line(4);
    DeformableMesh& deformable = Deformable(base);
    auto& inflate = *deformable.sceneObject().AddComponent<InflateDeformer>();
    inflate.amount = 1.0f;
    Step();
    EXPECT_EQ(ShownPositions(deformable)[3], Vector3(3, 1, 0));

    // The new base has five vertices instead of four and normals along +X, so both the size and
    // the direction of the old copy would be wrong: vertex 4 must go from x = 9 to x = 10.
    base.SetPositions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {9, 0, 0}});
    base.SetNormals(std::vector<Vector3>(5, axis::RIGHT));
    Step();
    ASSERT_EQ(ShownPositions(deformable).size(), 5u);
    EXPECT_EQ(ShownPositions(deformable)[4], Vector3(10, 0, 0));

    // A base set in the field wins over what the filter shows; a base that is destroyed
    // leaves nothing to show.
    Mesh& other = Line(2);
    deformable.baseMesh = &other;
    Step();
    EXPECT_EQ(ShownPositions(deformable), (std::vector<Vector3>{{0, 1, 0}, {1, 1, 0}}));
    // The field still refers to the destroyed mesh. The result must then be no mesh, not a return
    // to the base that the filter was given at the start.
    world().DestroyImmediate(&other);
    Step();
    EXPECT_EQ(Shown(deformable), nullptr);
}

TEST_F(Deformables, CopiesShareTheBaseAndDeformOnTheirOwn) {
    Mesh& base = Line();
    DeformableMesh& deformable = Deformable(base);
    auto& magnet = Child<MagnetDeformer>(deformable, "Magnet", {2, 0, 0});
    magnet.radius = 3.0f;
    magnet.factor = 2.0f;
    Step();
    ASSERT_EQ(Shown(deformable), deformable.WorkingMesh());

    SceneObject& copyObject = *world().Instantiate(deformable.sceneObject());
    DeformableMesh& copy = *copyObject.GetComponent<DeformableMesh>();
    // At the time of copying, the filter showed the first body's working mesh. The copy must still
    // find the shared base, or it would deform vertices that are already deformed.
    EXPECT_EQ(copy.baseMesh, &base);
    // Child(0) is the copy's own magnet. With its factor at 0 the copy shows the base, while the
    // first body keeps its pull.
    copyObject.transform().Child(0)->sceneObject().GetComponent<MagnetDeformer>()->factor = 0.0f;
    Step();
    EXPECT_NE(copy.WorkingMesh(), deformable.WorkingMesh());
    EXPECT_EQ(ShownPositions(copy), base.Positions());
    EXPECT_NE(ShownPositions(deformable), base.Positions());

    // The working mesh goes with its component; the filter is left showing the base.
    Ref<Mesh> working = deformable.WorkingMesh();
    MeshFilter& filter = *deformable.GetComponent<MeshFilter>();
    world().DestroyImmediate(&deformable);
    EXPECT_FALSE(working);
    EXPECT_EQ(filter.SharedMesh(), &base);
}

// The working mesh is made again only when an input changed; whatever changed, it must then
// be what a copy that never kept anything makes (a fresh copy of the whole body).
TEST_F(Deformables, AFrameRebuildsOnlyWhenAnInputChangedAndThenMatchesAFreshCopy) {
    Mesh& base = Line();
    DeformableMesh& deformable = Deformable(base);
    SceneObject& arm = Create("Arm");
    arm.transform().SetParent(&deformable.transform(), false);
    auto& magnet = *arm.AddComponent<MagnetDeformer>();
    magnet.transform().SetLocalPosition({2, 0, 0});
    magnet.radius = 3.0f;
    magnet.factor = 2.0f;
    auto& inflate = Child<InflateDeformer>(deformable, "Charge");
    inflate.amount = 0.25f;
    Step();

    struct Case {
        const char* name;
        std::function<void()> change;
        bool rebuilt;
    };
    // Each change builds on the ones before it, so the order matters: enabling the magnet again,
    // for one, needs the case that disabled it. The first and last entries prove that an unchanged
    // frame leaves the mesh alone.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"magnet moved",
         [&] {
             arm.transform().Translate({0.5f, 0, 0});
         },
         true},
        {"magnet factor", [&] { magnet.factor = 3.0f; }, true},
        {"magnet radius", [&] { magnet.radius = 2.0f; }, true},
        {"inflate amount", [&] { inflate.amount = -0.5f; }, true},
        {"inflate along own normals", [&] { inflate.smooth = false; }, true},
        {"body moved away from the magnet's world place",
         [&] {
             // The arm is detached, the body moves by 1, and the arm is attached again at the same
             // world position. In the body's space the magnet thus goes from x = 2.5 to 1.5,
             // although it never moved in the world.
             arm.transform().SetParent(nullptr, true);
             deformable.transform().Translate({1, 0, 0});
             arm.transform().SetParent(&deformable.transform(), true);
         },
         true},
        {"base edited", [&] { base.EditPositions()[1].y = 0.5f; }, true},
        {"working mesh edited elsewhere",
         [&] {
             // The base and the deformers are unchanged here, so only the working mesh itself can
             // reveal that it no longer holds their result.
             deformable.WorkingMesh()->EditPositions()[2] = {9, 9, 9};
         },
         true},
        {"magnet disabled", [&] { magnet.SetEnabled(false); }, true},
        {"magnet enabled again", [&] { magnet.SetEnabled(true); }, true},
        {"magnet's object inactive", [&] { arm.SetActive(false); }, true},
        {"magnet's object active again", [&] { arm.SetActive(true); }, true},
        {"deformer added", [&] { Child<InflateDeformer>(deformable, "More").amount = 1.0f; }, true},
        {"magnet moved out of the hierarchy", [&] { arm.transform().SetParent(nullptr, true); },
         true},
        {"magnet moved back", [&] { arm.transform().SetParent(&deformable.transform(), true); },
         true},
        {"nothing, after all that", [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(deformable.WorkingMesh(), nullptr);
        // Taken as a copy, since a rebuild may write into the same vector and the comparison below
        // would then compare it with itself.
        const std::vector<Vector3> before = ShownPositions(deformable);
        const uint64_t version = deformable.WorkingMesh()->Version();
        c.change();
        Step();
        ASSERT_EQ(Shown(deformable), deformable.WorkingMesh());
        // A change of version stands for a rebuild. It must happen in the cases that ask for it
        // and must not happen in the others, even if a needless rebuild would give equal
        // positions.
        EXPECT_EQ(deformable.WorkingMesh()->Version() != version, c.rebuilt);
        if (!c.rebuilt) EXPECT_EQ(ShownPositions(deformable), before);

        SceneObject& fresh = *world().Instantiate(deformable.sceneObject());
        Step();
        const DeformableMesh& copy = *fresh.GetComponent<DeformableMesh>();
        EXPECT_EQ(ShownPositions(copy), ShownPositions(deformable));
        // Destroyed at once, so that the fresh copies don't pile up in the world from case to
        // case.
        world().DestroyImmediate(&fresh);
    }
}

// Deformers in scene files: the phone's template sets them up and its effects refer to them.
class DeformerFiles : public testing_support::WorldFixture {};

TEST_F(DeformerFiles, DeformersLoadWithTheirFieldsAndCanBeReferredTo) {
    const std::string text = R"({ "objects": [ { "id": 1, "name": "Phone", "components": [
        { "type": "MeshFilter", "id": 2 },
        { "type": "DeformableMesh", "id": 3 },
        { "type": "InflateDeformer", "id": 4, "enabled": false,
          "fields": { "amount": 0.05, "smooth": false } },
        { "type": "MagnetDeformer", "id": 5, "fields": { "factor": 0.5, "radius": 2 } } ] } ] })";
    OpenSceneFromText("Phone", text);
    ASSERT_EQ(log().Count(LogLevel::Error), 0u) << log().Lines().back().message;
    SceneObject& phone = *world().scenes().SceneByName("Phone").Get()->RootObjects().at(0);
    auto* inflate = phone.GetComponent<InflateDeformer>();
    auto* magnet = phone.GetComponent<MagnetDeformer>();
    ASSERT_NE(inflate, nullptr);
    ASSERT_NE(magnet, nullptr);
    EXPECT_EQ(inflate->amount, 0.05f);
    EXPECT_FALSE(inflate->smooth);
    // A deformer that the file disables must still be created with its fields, so that it can be
    // found and switched on later.
    EXPECT_FALSE(inflate->IsEnabled());
    EXPECT_EQ(magnet->factor, 0.5f);
    EXPECT_EQ(magnet->radius, 2.0f);
    EXPECT_NE(phone.GetComponent<DeformableMesh>(), nullptr);

    // By their data-file names, with the base type's fields and table.
    for (const char* name : {"DeformableMesh", "Deformer", "MagnetDeformer", "InflateDeformer"})
        EXPECT_NE(TypeRegistry::Find(name), nullptr) << name;
    EXPECT_TRUE(TypeOf<MagnetDeformer>().IsA(TypeOf<Deformer>()));
    // Scene files name the operation of a listener as text, so SetFactor must be found by that
    // name.
    EXPECT_NE(TypeOf<MagnetDeformer>().FindOperation("SetFactor"), nullptr);
}

}  // namespace
