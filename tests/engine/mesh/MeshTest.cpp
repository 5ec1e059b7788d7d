/*
 * Checks mesh data, built-in shapes and the ownership of meshes, first on bare Mesh objects and
 * then inside a running world. The first tests change a mesh and read back its version, normals,
 * bounds and the text that says why it cannot be drawn. The fixture tests ask the world's
 * ResourceStore for meshes and watch them through Ref, which turns false once the object has gone.
 * MeshFilter tests then follow a shared mesh until the first MutableMesh call gives the filter a
 * copy of its own. The last test covers builds that wait in a filter until Refresh runs them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <stdexcept>

#include "engine/data/AssetLibrary.h"
#include "engine/mesh/Mesh.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "support/WorldFixture.h"

namespace engine {
namespace {

TEST(MeshTest, EveryChangeBumpsTheVersion) {
    Mesh mesh;
    struct Step {
        const char* name;
        std::function<void(Mesh&)> change;
    };
    // The steps run in this order on one mesh and lean on each other: the normals need the
    // triangles, and the edit writes element 0, which exists because the first step set three
    // positions. Clear comes last because it takes that data away.
    const std::vector<Step> steps = {
        {"positions",
         [](Mesh& m) {
             m.SetPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
         }},
        {"triangles",
         [](Mesh& m) {
             m.SetTriangles({0, 1, 2});
         }},
        {"normals", [](Mesh& m) { m.RecalculateNormals(); }},
        {"uvs",
         [](Mesh& m) {
             m.SetUvs({{0, 0}, {0, 1}, {1, 0}});
         }},
        {"edit in place", [](Mesh& m) { m.EditPositions()[0].x = 0.5f; }},
        {"clear", [](Mesh& m) { m.Clear(); }},
    };
    for (const Step& step : steps) {
        // Read afresh for each step, so every step must raise the version by itself. The size of
        // the rise is left open; a user that caches by version needs no more than a different,
        // higher number.
        uint64_t before = mesh.Version();
        step.change(mesh);
        EXPECT_GT(mesh.Version(), before) << step.name;
    }
    // Reads must leave the version alone, GetBounds included, even if it has to work the box out
    // first. Otherwise drawing a mesh would look like changing it.
    uint64_t before = mesh.Version();
    (void)mesh.Positions();
    (void)mesh.GetBounds();
    EXPECT_EQ(mesh.Version(), before) << "reading is no change";
}

TEST(MeshTest, RecalculatedNormalsPointOutOfTheFrontFace) {
    Mesh mesh;
    // Clockwise as seen from -Z, so the front faces the camera that looks along +Z.
    mesh.SetPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {5, 5, 5}});
    // For this order cross(b - a, c - a) is (0,1,0) x (1,0,0) = (0,0,-1), the normal expected
    // below. Vertex 3 is left out on purpose: no face adds to its normal, and normalizing a zero
    // sum would give NaN.
    mesh.SetTriangles({0, 1, 2});
    mesh.RecalculateNormals();
    ASSERT_EQ(mesh.Normals().size(), 4u);
    EXPECT_TRUE(Approximately(mesh.Normals()[0], {0, 0, -1}));
    EXPECT_TRUE(Approximately(mesh.Normals()[3], axis::UP)) << "an unused vertex gets up";
}

TEST(MeshTest, SharedVerticesAverageTheirFacesByArea) {
    Mesh mesh;
    // A big triangle facing -Z and a small one facing +X share vertex 0.
    mesh.SetPositions({{0, 0, 0}, {0, 2, 0}, {2, 0, 0}, {0, 0, 0.1f}, {0, 0.1f, 0}});
    // The cross products of the two faces have lengths 4 and 0.01, twice their areas. Summed with
    // those lengths, the normal at vertex 0 has z very close to -1; with equal weights it would be
    // about -0.71 and miss the -0.99 bound.
    mesh.SetTriangles({0, 1, 2, 0, 3, 4});
    mesh.RecalculateNormals();
    Vector3 n = mesh.Normals()[0];
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5);
    EXPECT_LT(n.z, -0.99f);  // dominated by the large face
}

TEST(MeshTest, BoundsFollowThePositions) {
    Mesh mesh;
    // A mesh without positions reports the default Bounds, not an inverted or infinite box.
    EXPECT_EQ(mesh.GetBounds(), Bounds{});
    mesh.SetPositions({{1, -2, 3}, {-1, 4, 0}});
    EXPECT_EQ(mesh.GetBounds(), (Bounds{{-1, -2, 0}, {1, 4, 3}}));
    // The push happens after EditPositions has returned, so the bounds cannot be settled inside
    // that call; they have to be worked out when next read. The new x range is -1 to 10, which
    // puts the centre at 4.5, while y and z keep their old middles, 1 and 1.5.
    mesh.EditPositions().push_back({10, 0, 0});
    EXPECT_EQ(mesh.GetBounds().max.x, 10.0f);
    EXPECT_TRUE(Approximately(mesh.GetBounds().Center(), {4.5f, 1, 1.5f}));
}

TEST(MeshTest, ProblemNamesWhatMakesAMeshUndrawable) {
    struct Case {
        const char* name;
        std::function<void(Mesh&)> spoil;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"valid", [](Mesh&) {}, ""},
        {"index out of range",
         [](Mesh& m) {
             m.SetTriangles({0, 1, 3});
         },
         "triangle index 2 is 3, outside 0..2"},
        {"negative index",
         [](Mesh& m) {
             m.SetTriangles({0, -1, 2});
         },
         "triangle index 1 is -1, outside 0..2"},
        {"not whole triangles",
         [](Mesh& m) {
             m.SetTriangles({0, 1});
         },
         "2 triangle indices, not a multiple of 3"},
        {"normals count",
         [](Mesh& m) {
             m.SetNormals({{0, 0, 1}});
         },
         "1 normals for 3 positions"},
        {"uv count",
         [](Mesh& m) {
             m.SetUvs({{0, 0}, {1, 1}});
         },
         "2 texture coordinates for 3 positions"},
    };
    // Each case starts from a valid triangle and spoils one thing, so the text can have a single
    // cause. An empty text means drawable. With three positions the last valid index is 2, which
    // is why index 3 is refused.
    for (const Case& c : cases) {
        Mesh mesh;
        mesh.SetPositions({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
        mesh.SetTriangles({0, 1, 2});
        c.spoil(mesh);
        EXPECT_EQ(mesh.Problem(), c.expected) << c.name;
    }
}

TEST(PrimitivesTest, ShapesAreClosedAroundTheOriginWithFrontFacesOutward) {
    struct Case {
        PrimitiveShape shape;
        const char* name;
        Vector3 halfExtent;
        bool flat;  // a disc or quad: faces point along its normal instead of away from the centre
    };
    for (const Case& c : {Case{PrimitiveShape::Box, "box", {0.5f, 0.5f, 0.5f}, false},
                          Case{PrimitiveShape::Sphere, "sphere", {0.5f, 0.5f, 0.5f}, false},
                          Case{PrimitiveShape::Cylinder, "cylinder", {0.5f, 1.0f, 0.5f}, false},
                          Case{PrimitiveShape::Capsule, "capsule", {0.5f, 1.0f, 0.5f}, false},
                          Case{PrimitiveShape::Torus, "torus", {0.5f, 0.1f, 0.5f}, false},
                          Case{PrimitiveShape::Disc, "disc", {0.5f, 0.0f, 0.5f}, true},
                          Case{PrimitiveShape::Quad, "quad", {0.5f, 0.5f, 0.0f}, true}}) {
        Mesh mesh;
        Primitives::Build(mesh, c.shape);
        // This has to pass before the loop below, which indexes positions and normals straight
        // from the triangle list; a bad index there would read outside the arrays. The assert ends
        // the whole test, so later shapes are not tried.
        ASSERT_EQ(mesh.Problem(), "") << c.name;
        ASSERT_GT(mesh.TriangleCount(), 0u) << c.name;
        EXPECT_EQ(mesh.Normals().size(), mesh.VertexCount()) << c.name;
        EXPECT_EQ(mesh.Uvs().size(), mesh.VertexCount()) << c.name;
        // Maximum and minimum are both compared, so a shape of the right size that is shifted off
        // the origin fails.
        EXPECT_TRUE(Approximately(mesh.GetBounds().max, c.halfExtent, 1e-4f)) << c.name;
        EXPECT_TRUE(Approximately(mesh.GetBounds().min, -c.halfExtent, 1e-4f)) << c.name;

        const auto& p = mesh.Positions();
        const auto& t = mesh.Triangles();
        int inward = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            Vector3 a = p[t[i]], b = p[t[i + 1]], cc = p[t[i + 2]];
            // With the winding used here this product points out of the front face. A triangle
            // without area gives a zero vector, which counts as inward below because the test is
            // <= 0, so degenerate triangles fail too.
            Vector3 face = glm::cross(b - a, cc - a);
            Vector3 centroid = (a + b + cc) / 3.0f;
            // Outward from the nearest point of the shape's core (the ring for a torus).
            Vector3 core(0.0f);
            // The torus ring has radius 0.4 and its tube 0.1, which add up to the half extent of
            // 0.5. Measured from the origin instead, faces on the inner side of the tube would
            // seem to point inward.
            if (c.shape == PrimitiveShape::Torus)
                core = glm::normalize(Vector3(centroid.x, 0, centroid.z)) * 0.4f;
            // A capsule's core is the segment from y = -0.5 to 0.5: a centroid at y = 0.8 is
            // measured from 0.5, one at 0.2 from 0.2. The factor 0 puts the cylinder's core back
            // at the origin, which lies inside all of its faces.
            if (c.shape == PrimitiveShape::Cylinder || c.shape == PrimitiveShape::Capsule)
                core.y = glm::clamp(centroid.y, -0.5f, 0.5f) *
                         (c.shape == PrimitiveShape::Capsule ? 1.0f : 0.0f);
            // In a flat shape the centroid lies in the same plane as the origin, so centroid -
            // core would be at right angles to the face and the dot product zero. The vertex
            // normal stands in for it.
            Vector3 out = c.flat ? mesh.Normals()[t[i]] : centroid - core;
            if (glm::dot(face, out) <= 0.0f) ++inward;
            // Each vertex normal agrees with its face.
            EXPECT_GT(glm::dot(mesh.Normals()[t[i]], face), 0.0f)
                << c.name << " triangle " << i / 3;
        }
        EXPECT_EQ(inward, 0) << c.name;
    }
}

TEST(PrimitivesTest, DiscFacesUpAndQuadFacesTheCamera) {
    Mesh disc, quad;
    Primitives::Disc(disc);
    Primitives::Quad(quad);
    EXPECT_TRUE(Approximately(disc.Normals()[0], axis::UP));
    EXPECT_TRUE(Approximately(quad.Normals()[0], -axis::FORWARD));
}

TEST(PrimitivesTest, PolygonIsAFlatFanFacingTheCameraWithOneRingOfCorners) {
    Mesh hexagon;
    Primitives::Polygon(hexagon, 6, 2.0f);
    ASSERT_EQ(hexagon.VertexCount(), 7u) << "a centre and one vertex per corner, no seam";
    EXPECT_EQ(hexagon.Positions()[0], Vector3(0.0f));
    // Corners start on +X and go round in steps of 60 degrees at radius 2: the second is (2 cos
    // 60, 2 sin 60) = (1, sqrt 3). The first one's texture coordinate is the middle of the right
    // edge.
    EXPECT_TRUE(Approximately(hexagon.Positions()[1], {2, 0, 0}));
    EXPECT_TRUE(Approximately(hexagon.Positions()[2], {1, std::sqrt(3.0f), 0}));
    EXPECT_EQ(hexagon.Uvs()[1], Vector2(1.0f, 0.5f));
    ASSERT_EQ(hexagon.TriangleCount(), 6u);
    const std::vector<int>& t = hexagon.Triangles();
    for (size_t i = 0; i < t.size(); i += 3) {
        const Vector3& a = hexagon.Positions()[t[i]];
        Vector3 face =
            glm::cross(hexagon.Positions()[t[i + 1]] - a, hexagon.Positions()[t[i + 2]] - a);
        EXPECT_LT(face.z, 0.0f) << "triangle " << i / 3 << " faces -Z";
        EXPECT_EQ(t[i], 0);
    }
    EXPECT_TRUE(Approximately(hexagon.Normals()[3], -axis::FORWARD));
    // Six triangles make 18 indices, so the last one starts at 15. Its two corners are compared as
    // a set because their order is a matter of winding, which the loop has already checked.
    EXPECT_EQ(t[15], 0);
    EXPECT_EQ((std::set<int>{t[16], t[17]}), (std::set<int>{6, 1}))
        << "the last corner joins the first";

    // One side is raised to three, which gives a centre and three corners.
    Mesh fewest;
    Primitives::Polygon(fewest, 1);
    EXPECT_EQ(fewest.VertexCount(), 4u) << "at least a triangle";
}

TEST(MeshTest, RecalculatingNormalsKeepsTheirStorage) {
    Mesh mesh;
    Primitives::Polygon(mesh, 8);
    mesh.RecalculateNormals();
    // Taken after a first calculation, so the array already has its full size. The same address
    // after the second one shows that the normals were rewritten in place, without a new
    // allocation for a mesh that changes often.
    const Vector3* storage = mesh.Normals().data();
    mesh.EditPositions()[1].z = 0.5f;
    mesh.RecalculateNormals();
    EXPECT_EQ(mesh.Normals().data(), storage);
    EXPECT_EQ(mesh.Normals().size(), mesh.VertexCount());
}

class ResourceTest : public testing_support::WorldFixture {
protected:
    // Looked up at each call, not kept: after RestartWorld a stored reference would still point to
    // the old world's store.
    ResourceStore& store() { return world().Service<ResourceStore>(); }
};

TEST_F(ResourceTest, OwnedMeshGoesWithItsOwnerAndFreeOnesStay) {
    SceneObject& owner = Create("Owner");
    Ref<Mesh> owned = &store().Create<Mesh>("Owned", &owner);
    Ref<Mesh> free = &store().Create<Mesh>("Free");
    world().Destroy(&owner);
    // Destroy takes effect at the end of a frame, so one step must pass before the Refs are read.
    // The count of 1 shows that the owned mesh left the store as well.
    Step(1);
    EXPECT_FALSE(owned);
    EXPECT_TRUE(free);
    EXPECT_EQ(store().Count(), 1u);
}

TEST_F(ResourceTest, WorldDestroyTakesAStoredMeshAtTheEndOfTheFrame) {
    Ref<Mesh> mesh = &store().Create<Mesh>("Doomed");
    world().Destroy(mesh.Get());
    EXPECT_TRUE(mesh) << "exists until the end of the frame";
    Step(1);
    EXPECT_FALSE(mesh);
    EXPECT_EQ(log().Count(LogLevel::Error), 0u);

    // This mesh lives on the stack and nothing in the world owns it. The request must end in a
    // logged error, since deleting it would free memory that was never allocated on the heap.
    Mesh outside("Not stored");
    world().DestroyImmediate(&outside);
    EXPECT_TRUE(log().Contains(
        LogLevel::Error, "\"Not stored\" is not owned by a scene and cannot be destroyed here"));
}

TEST_F(ResourceTest, SharedPrimitiveIsMadeOnceAndLivesWithTheWorld) {
    Mesh& box = store().SharedPrimitive(PrimitiveShape::Box);
    EXPECT_EQ(&box, &store().SharedPrimitive(PrimitiveShape::Box));
    EXPECT_NE(&box, &store().SharedPrimitive(PrimitiveShape::Sphere));
    EXPECT_EQ(box.TriangleCount(), 12u);
    // The restart frees both shared meshes, so box must not be touched afterwards; the number of
    // live objects is compared instead.
    size_t live = Object::LiveCount();
    RestartWorld();
    EXPECT_LT(Object::LiveCount(), live) << "freed with the world";
}

TEST_F(ResourceTest, PolygonsAreSharedBySideCountAndNamedSoInSceneFiles) {
    Mesh& hexagon = store().SharedPolygon(6);
    EXPECT_EQ(&hexagon, &store().SharedPolygon(6));
    EXPECT_NE(&hexagon, &store().SharedPolygon(7));
    EXPECT_EQ(store().SharedPolygonSides(hexagon), 6);
    // A disc is round and flat too, but it was not made by SharedPolygon, so it has no side count
    // to report.
    EXPECT_EQ(store().SharedPolygonSides(store().SharedPrimitive(PrimitiveShape::Disc)),
              std::nullopt);

    SceneHandle scene = OpenSceneFromText("Shapes", R"({ "objects": [ { "name": "Section",
        "components": [ { "type": "MeshFilter",
                          "fields": { "mesh": { "primitive": "Polygon", "sides": 16 } } } ] } ] })");
    ASSERT_TRUE(scene.IsLoaded()) << (log().Lines().empty() ? "" : log().Lines().back().message);
    MeshFilter& filter = *scene.Get()->RootObjects().at(0)->GetComponent<MeshFilter>();
    EXPECT_EQ(filter.SharedMesh(), &store().SharedPolygon(16));
    std::string saved = world().Service<AssetLibrary>().SaveScene(*scene.Get());
    // The new world starts with a store of its own, so the reloaded filter can get its polygon
    // from the saved text alone. The pointer comparison then shows that it received the shared
    // mesh, not a look-alike.
    RestartWorld();
    SceneHandle reloaded = OpenSceneFromText("Shapes", saved);
    ASSERT_TRUE(reloaded.IsLoaded()) << saved;
    EXPECT_EQ(reloaded.Get()->RootObjects().at(0)->GetComponent<MeshFilter>()->SharedMesh(),
              &store().SharedPolygon(16))
        << "saved as the same polygon";
}

TEST_F(ResourceTest, BadPolygonsInSceneFilesFailTheLoadNamingThePlace) {
    struct Case {
        const char* mesh;
        const char* message;
    };
    const Case cases[] = {
        {R"({ "primitive": "Polygon", "sides": 2 })",
         "fields.mesh.sides: expected a whole number from 3 to 256, got 2"},
        {R"({ "primitive": "Polygon", "sides": "many" })",
         "fields.mesh.sides: expected a whole number, got \"many\""},
        {R"({ "primitive": "Box", "sides": 6 })",
         "fields.mesh.primitive: expected \"Polygon\" (only a polygon takes \"sides\")"},
        {R"({ "primitive": "Polygon", "sides": 6, "radius": 2 })", "unknown key \"radius\""},
        {R"({ "primitive": "Polygon" })", "or {\"primitive\": \"Polygon\", \"sides\": 3 to 256}"},
    };
    for (const Case& c : cases) {
        // Without this, a message left by an earlier case could satisfy the search below.
        log().Clear();
        SceneHandle scene = LoadLevelFromText(
            "Shapes", std::string(R"({ "objects": [ { "name": "Section", "components": [
                { "type": "MeshFilter", "fields": { "mesh": )") +
                          c.mesh + " } } ] } ] }");
        EXPECT_FALSE(scene.IsLoaded()) << c.mesh;
        bool found = false;
        // The file name and the message must stand in the same log line; found in two separate
        // lines they would not tell the reader where the mistake is.
        for (const LogLine& line : log().Lines())
            found |= line.message.find("scenes/Shapes.json") != std::string::npos &&
                     line.message.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.mesh << "\n"
                           << (log().Lines().empty() ? "" : log().Lines().back().message);
    }
}

class MeshFilterTest : public ResourceTest {
protected:
    MeshFilter& AddFilter(Mesh* shared) {
        auto& filter = *Create("Shown").AddComponent<MeshFilter>();
        filter.SetSharedMesh(shared);
        return filter;
    }
};

TEST_F(MeshFilterTest, FirstWriteMakesAnOwnCopyAndLeavesTheSharedMeshAlone) {
    Mesh& shared = store().SharedPrimitive(PrimitiveShape::Box);
    MeshFilter& a = AddFilter(&shared);
    MeshFilter& b = AddFilter(&shared);
    // Noted before the first MutableMesh call, so the check further down covers the making of the
    // copy as well as the edit to it.
    uint64_t sharedVersion = shared.Version();

    Mesh& own = a.MutableMesh();
    EXPECT_NE(&own, &shared);
    EXPECT_EQ(&own, &a.MutableMesh()) << "later writes use the same instance";
    // SharedMesh returns whatever the filter now shows, so from here on it is the private copy.
    // The other filter, b, still gets the common box.
    EXPECT_EQ(a.SharedMesh(), &own);
    EXPECT_TRUE(a.HasOwnInstance());
    EXPECT_EQ(own.Positions(), shared.Positions());
    EXPECT_EQ(own.Name(), "Box (Instance)");

    own.EditPositions()[0] = {9, 9, 9};
    EXPECT_EQ(shared.Version(), sharedVersion);
    EXPECT_NE(shared.Positions()[0], Vector3(9, 9, 9));
    EXPECT_EQ(b.SharedMesh(), &shared);
    EXPECT_FALSE(b.HasOwnInstance());
}

TEST_F(MeshFilterTest, WithoutASharedMeshTheInstanceStartsEmpty) {
    MeshFilter& filter = AddFilter(nullptr);
    Mesh& own = filter.MutableMesh();
    EXPECT_EQ(own.VertexCount(), 0u);
    // With no mesh to take a name from, the instance is named after the scene object; a copy of
    // the box is called "Box (Instance)" instead.
    EXPECT_EQ(own.Name(), "Shown (Instance)");
}

TEST_F(MeshFilterTest, OwnInstanceIsDestroyedWithTheFilterOrItsObject) {
    struct Case {
        const char* name;
        bool destroyObject;
    };
    for (const Case& c : {Case{"the component", false}, Case{"the scene object", true}}) {
        MeshFilter& filter = AddFilter(&store().SharedPrimitive(PrimitiveShape::Sphere));
        Ref<Mesh> own = &filter.MutableMesh();
        // Fetched before the destruction, because in the first case the filter is gone afterwards
        // while its object still has to be cleaned up.
        SceneObject& object = filter.sceneObject();
        // The cast gives both branches of the conditional one pointer type, Object*.
        world().DestroyImmediate(c.destroyObject ? static_cast<Object*>(&object) : &filter);
        EXPECT_FALSE(own) << c.name;
        EXPECT_TRUE(store().Owns(&store().SharedPrimitive(PrimitiveShape::Sphere))) << c.name;
        if (!c.destroyObject) world().DestroyImmediate(&object);
    }
}

TEST_F(MeshFilterTest, InstantiatedCopySharesTheMeshUntilItWrites) {
    MeshFilter& original = AddFilter(nullptr);
    Primitives::Box(original.MutableMesh());
    original.sceneObject().AddComponent<MeshRenderer>()->color = {1, 0, 0, 1};
    SceneObject& copy = *world().Instantiate(original.sceneObject());
    auto* copied = copy.GetComponent<MeshFilter>();
    ASSERT_NE(copied, nullptr);
    // The copy points to the very mesh the original owns, without owning it: HasOwnInstance is
    // false until MutableMesh makes a separate one, which starts with the same 12 triangles.
    EXPECT_EQ(copied->SharedMesh(), original.SharedMesh());
    EXPECT_FALSE(copied->HasOwnInstance());
    EXPECT_EQ(copy.GetComponent<MeshRenderer>()->color, Color(1, 0, 0, 1));
    Mesh& own = copied->MutableMesh();
    EXPECT_NE(&own, original.SharedMesh());
    EXPECT_EQ(own.TriangleCount(), 12u);
}

// Builds a mesh each time it is asked to, counting the builds; one that throws when told to.
class CountingBuilder final : public Behaviour {
public:
    int builds = 0;
    bool fail = false;
    void Build() {
        // Counted before the throw, so a failed attempt shows up in builds too.
        ++builds;
        if (fail) throw std::runtime_error("out of cable");
    }
    void Defer(MeshFilter& filter) {
        // The builder is handed over as owner beside the delegate, which merely binds this. The
        // owner is what ties the waiting build to the builder's life.
        filter.DeferBuild(*this, Delegate<>::Bind<&CountingBuilder::Build>(this));
    }
};

using DeferredBuildTest = testing_support::WorldFixture;

// A deferred build runs at the first Refresh after it, once; a later one replaces one waiting;
// none runs for an owner that has gone; a failing one is logged with its owner and is not run
// again.
TEST_F(DeferredBuildTest, RunsOnceWhenTheMeshIsReadAndNotForAGoneOrFailedOwner) {
    SceneObject& object = Create("Tube");
    MeshFilter& filter = *object.AddComponent<MeshFilter>();
    CountingBuilder& first = *object.AddComponent<CountingBuilder>();
    CountingBuilder& second = *object.AddComponent<CountingBuilder>();

    filter.Refresh();
    EXPECT_EQ(first.builds, 0) << "nothing waits";
    first.Defer(filter);
    EXPECT_TRUE(filter.BuildPending());
    EXPECT_EQ(first.builds, 0) << "deferred, not run";
    // The first call runs the waiting build and the second finds nothing left, so the count stays
    // at 1.
    filter.Refresh();
    filter.Refresh();
    EXPECT_EQ(first.builds, 1);
    EXPECT_FALSE(filter.BuildPending());

    first.Defer(filter);
    second.Defer(filter);
    filter.Refresh();
    EXPECT_EQ(first.builds, 1) << "replaced by the later one";
    EXPECT_EQ(second.builds, 1);

    second.Defer(filter);
    world().DestroyImmediate(&second);
    // The destroyed builder's counter can no longer be read, so the test looks at the filter
    // instead: the refresh must drop the waiting build without calling into freed memory.
    filter.Refresh();
    EXPECT_FALSE(filter.BuildPending());

    first.fail = true;
    first.Defer(filter);
    filter.Refresh();
    filter.Refresh();
    // One build from the first part and one failed attempt. A retry by the second Refresh would
    // make it 3 and log a second error. The exception also must not leave Refresh, or the test
    // would end there.
    EXPECT_EQ(first.builds, 2);
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
    const std::string& logged = log().Lines().back().message;
    // rfind with position 0 matches at the very start or not at all, so this is a prefix test. The
    // text between the prefix and the object's name is left unchecked.
    EXPECT_EQ(logged.rfind("mesh build of ", 0), 0u) << logged;
    EXPECT_NE(logged.find(" on \"Tube\" failed: out of cable"), std::string::npos) << logged;
}

}  // namespace
}  // namespace engine
