/*
 * Checks that a SplineMesh lays copies of source meshes along a Spline and keeps the resulting
 * mesh up to date. The free functions make curves and a tube whose vertices are known in advance,
 * so the expected positions follow from arithmetic. The first fixture builds a Spline and a
 * SplineMesh in code, and its tests run Step() between a change and the reading of Result(). A
 * rebuild shows as a new Version() of that result. The second fixture goes through scene text
 * instead and covers loading, saving and refusing channels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

#include "engine/data/AssetLibrary.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/spline/SplineMesh.h"
#include "support/SplinePoints.h"
#include "support/WorldFixture.h"

using namespace engine;

using testing_support::SplinePointAt;

namespace {

// Linear points make the curve's length the plain distance between its ends, so shares can be
// worked out by hand: from (1, 2, 0) to (1, 2, 10), five copies get 2 units each.
std::vector<SplinePoint> Straight(Vector3 from, Vector3 to) {
    return {SplinePointAt(from, SplinePointType::Linear),
            SplinePointAt(to, SplinePointType::Linear)};
}

// A bend in the XZ plane that climbs a little, so every axis of the frame is exercised.
std::vector<SplinePoint> Winding() {
    return {SplinePointAt({0, 0, 0}), SplinePointAt({2, 0.5f, 4}), SplinePointAt({-1, 1, 8}),
            SplinePointAt({1, 1, 12})};
}

// An open tube along +Z from 0 to 1: `rings` rings of `sides` vertices at `radius`, normals
// pointing out, faces wound outward (cross(b - a, c - a) points out of the front face).
void Tube(Mesh& mesh, float radius = 0.25f, int sides = 8, int rings = 5) {
    // The defaults give 5 x 8 = 40 vertices and 4 x 8 x 2 = 64 triangles. The messages expected in
    // ARefusedBuildKeepsTheLastMeshAndSaysWhyOnce contain numbers worked out from these 40
    // vertices, so changing a default changes those texts too.
    std::vector<Vector3> positions, normals;
    std::vector<int> triangles;
    for (int k = 0; k < rings; ++k)
        for (int j = 0; j < sides; ++j) {
            float a = 2.0f * std::numbers::pi_v<float> * float(j) / float(sides);
            Vector3 out{std::cos(a), std::sin(a), 0.0f};
            // Dividing by rings - 1 puts the last ring exactly at z = 1: five rings lie at 0,
            // 0.25, 0.5, 0.75 and 1. At least two rings are needed, as a single one would divide
            // zero by zero.
            positions.push_back(out * radius + Vector3(0, 0, float(k) / float(rings - 1)));
            normals.push_back(out);
        }
    for (int k = 0; k + 1 < rings; ++k)
        for (int j = 0; j < sides; ++j) {
            // The remainder closes the tube: with 8 sides, j = 7 is joined to vertex 0 of the same
            // ring, so the seam needs no doubled vertices.
            int a = k * sides + j, b = k * sides + (j + 1) % sides;
            int c = a + sides, d = b + sides;
            // At angle 0, b - a points roughly along +Y and c - a along +Z, and their cross
            // product is +X, which is outward there. FacesStayOutwardAndNormalsFollow depends on
            // this order.
            triangles.insert(triangles.end(), {a, b, c, b, d, c});
        }
    mesh.SetPositions(positions);
    mesh.SetNormals(normals);
    mesh.SetTriangles(triangles);
}

// Distance to the curve, by the nearest of many samples along it.
class DistanceToCurve {
public:
    // The positions are copied here, so an instance describes the curve as it was at construction.
    // After the spline moves, a new instance is needed.
    explicit DistanceToCurve(const Spline& spline, int samples = 4000) {
        for (int i = 0; i <= samples; ++i)
            _points.push_back(
                spline.SampleAtDistance(spline.Length() * float(i) / float(samples)).position);
    }
    float operator()(const Vector3& p) const {
        // The nearest sample is at or beyond the true nearest point, so the answer errs on the
        // large side, but barely: on a curve 10 long the samples are 0.0025 apart, which adds
        // about 0.000003 at a distance of 0.25.
        float best = std::numeric_limits<float>::max();
        for (const Vector3& q : _points)
            best = std::min(best, glm::length(q - p));
        return best;
    }

private:
    std::vector<Vector3> _points;
};

// The references these helpers return belong to the current world. Tests that loop over cases
// therefore call RestartWorld() first and create their meshes and objects again afterwards.
class SplineMeshes : public testing_support::WorldFixture {
protected:
    Mesh& NewMesh(const char* name) { return world().Service<ResourceStore>().Create<Mesh>(name); }

    // The points are given in world space, so they land where written even when `on` is an object
    // that has already been moved or turned.
    Spline& Road(std::vector<SplinePoint> points, SceneObject* on = nullptr) {
        SceneObject& object = on ? *on : Create("Road");
        auto& spline = *object.AddComponent<Spline>();
        spline.SetPoints(std::move(points), Spline::Space::World);
        return spline;
    }

    // Without `on`, the spline and the laid mesh share one object, so moving it carries both
    // along; with `on`, the two can move apart. The channel's scale, offset and fill stay at their
    // defaults until a test sets them.
    SplineMesh& Laid(Spline& spline, Mesh& mesh, int count, SceneObject* on = nullptr) {
        SceneObject& object = on ? *on : spline.sceneObject();
        object.AddComponent<MeshFilter>();
        auto& laid = *object.AddComponent<SplineMesh>();
        laid.spline = &spline;
        laid.channels.push_back({&mesh, count});
        return laid;
    }

    // The result's vertices in world space.
    static std::vector<Vector3> WorldVertices(const SplineMesh& laid) {
        // Result positions are in the space of the object carrying the SplineMesh, so it is that
        // object's transform, not the spline's, that takes them to the world.
        std::vector<Vector3> out;
        for (const Vector3& p : laid.Result()->Positions())
            out.push_back(laid.transform().TransformPoint(p));
        return out;
    }
};

TEST_F(SplineMeshes, CopiesFollowTheCurveAtTheirOwnDistance) {
    struct Case {
        const char* name;
        std::vector<SplinePoint> points;
        int count;
        float size;  // of every point: scales the cross-section
        float fill = 1.0f;
    };
    const Case cases[] = {
        {"straight, one copy", Straight({0, 0, 0}, {0, 0, 10}), 1, 1.0f},
        {"straight, five copies", Straight({1, 2, 0}, {1, 2, 10}), 5, 1.0f},
        {"winding, seven copies", Winding(), 7, 1.0f},
        {"winding, thick points", Winding(), 3, 1.5f},
        {"winding, dashes", Winding(), 6, 1.0f, 0.4f},
    };
    const float radius = 0.25f;
    for (const Case& c : cases) {
        RestartWorld();
        Mesh& tube = NewMesh("Tube");
        Tube(tube, radius);
        std::vector<SplinePoint> points = c.points;
        for (SplinePoint& p : points)
            p.size = c.size;
        Spline& road = Road(points);
        // Moving the object after its points are set makes local and world positions differ, so a
        // result left in world space would fail the distance checks below.
        road.transform().SetPosition({0.5f, 0, -1});  // results are in the object's space
        SplineMesh& laid = Laid(road, tube, c.count);
        laid.channels[0].fill = c.fill;
        Step();

        const Mesh& result = *laid.Result();
        ASSERT_EQ(result.VertexCount(), size_t(c.count) * tube.VertexCount()) << c.name;
        EXPECT_EQ(result.TriangleCount(), size_t(c.count) * tube.TriangleCount()) << c.name;
        EXPECT_EQ(laid.GetComponent<MeshFilter>()->SharedMesh(), &result) << c.name;
        EXPECT_EQ(result.Problem(), "") << c.name;

        // Each vertex sits at the tube's radius around the curve point at its own distance:
        // copy i, ring k lies at i shares plus k / (rings - 1) of the filled part of a share.
        std::vector<Vector3> vertices = WorldVertices(laid);
        // Built after the move above, because the samples are taken from the curve as it stands
        // now.
        const DistanceToCurve distance(road);
        const float share = road.Length() / float(c.count);
        const size_t perCopy = tube.VertexCount();
        for (size_t v = 0; v < vertices.size(); ++v) {
            // The tube runs from z = 0 to 1, so a source vertex's z is its fraction of the filled
            // stretch. In the dashes case, vertex 100 is vertex 20 of copy 2 (100 = 2 x 40 + 20),
            // on ring 2 at z = 0.5; with a fill of 0.4 it belongs at 2 + 0.5 x 0.4 = 2.2 shares.
            float along = tube.Positions()[v % perCopy].z;
            SplineSample at = road.SampleAtDistance((float(v / perCopy) + along * c.fill) * share);
            EXPECT_NEAR(glm::length(vertices[v] - at.position), radius * c.size, 1e-3f)
                << c.name << ", vertex " << v;
            // The right radius alone would also allow a ring tilted along the curve; a zero dot
            // product with the tangent keeps the vertex in the plane across it.
            EXPECT_NEAR(glm::dot(vertices[v] - at.position, at.tangent), 0.0f, 1e-3f)
                << c.name << ", vertex " << v << " is not across the curve";
            // Measured against the whole curve rather than the expected point, this also catches a
            // vertex that comes too close to another part of a bend. The tolerance is wider
            // because the curve is sampled.
            EXPECT_NEAR(distance(vertices[v]), radius * c.size, 2e-3f)
                << c.name << ", vertex " << v;
        }
    }
}

TEST_F(SplineMeshes, CrossSectionTurnsWithTangentAndUp) {
    // A source vertex at +X goes to the curve's right (up x tangent), one at +Y to its up.
    struct Case {
        const char* name;
        Vector3 to;      // the spline runs from the origin to here
        Vector3 normal;  // of both points
        Vector3 right, up;
    };
    const Case cases[] = {
        {"forward, up", {0, 0, 10}, axis::UP, {1, 0, 0}, {0, 1, 0}},
        {"along +X", {10, 0, 0}, axis::UP, {0, 0, -1}, {0, 1, 0}},
        {"forward, upside down", {0, 0, 10}, {0, -1, 0}, {-1, 0, 0}, {0, -1, 0}},
        {"forward, up to the right", {0, 0, 10}, {1, 0, 0}, {0, -1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Mesh& marks = NewMesh("Marks");
        // The third vertex sits at the origin of the cross-section, so the result shows the offset
        // there and the scaled axes as differences from it. Source vertex order has to survive for
        // v[0], v[1] and v[2] below to mean this.
        marks.SetPositions({{1, 0, 0}, {0, 1, 0}, {0, 0, 0}});
        marks.SetTriangles({0, 1, 2});
        std::vector<SplinePoint> points = Straight({0, 0, 0}, c.to);
        for (SplinePoint& p : points)
            p.normal = c.normal;
        SplineMesh& laid = Laid(Road(points), marks, 1);
        laid.channels[0].scale = {2.0f, 3.0f};
        laid.channels[0].offset = {0.5f, -0.25f};
        Step();
        const std::vector<Vector3>& v = laid.Result()->Positions();
        Vector3 centre = v[2];
        // The offset is not multiplied by the scale: with a scale of 2 the centre still moves 0.5
        // to the right. The source has no extent along Z, and such a flat mesh lands in the middle
        // of its share, hence half of `to`. In the first case the centre is (0.5, -0.25, 5).
        EXPECT_TRUE(Approximately(centre, c.right * 0.5f - c.up * 0.25f + c.to * 0.5f, 1e-4f))
            << c.name;
        EXPECT_TRUE(Approximately(v[0] - centre, c.right * 2.0f, 1e-4f)) << c.name;
        EXPECT_TRUE(Approximately(v[1] - centre, c.up * 3.0f, 1e-4f)) << c.name;
    }
}

TEST_F(SplineMeshes, FacesStayOutwardAndNormalsFollow) {
    struct Case {
        const char* name;
        Vector2 scale;
        bool sourceNormals;
    };
    // Mirroring turns the tube inside out unless the winding is reversed: a triangle moved from +X
    // to -X keeps its edges along +Y and +Z, so its cross product still points to +X, now inward,
    // while its normal points to -X.
    const Case cases[] = {
        {"as given", {1, 1}, true},
        {"flattened", {2, 0.5f}, true},
        {"mirrored", {-1, 1}, true},
        {"no normals in the source", {1, 1}, false},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Mesh& tube = NewMesh("Tube");
        Tube(tube, 0.25f, 12, 6);
        if (!c.sourceNormals) tube.SetNormals({});
        SplineMesh& laid = Laid(Road(Winding()), tube, 4);
        laid.channels[0].scale = c.scale;
        Step();
        const Mesh& result = *laid.Result();
        // Stops the case here if normals are missing, since the loop below indexes them with the
        // triangle indices. It also requires a source without normals to yield one per result
        // vertex.
        ASSERT_EQ(result.Normals().size(), result.VertexCount()) << c.name;
        const auto& p = result.Positions();
        const auto& n = result.Normals();
        const auto& t = result.Triangles();
        int inward = 0;
        for (size_t i = 0; i < t.size(); i += 3) {
            Vector3 face = glm::cross(p[t[i + 1]] - p[t[i]], p[t[i + 2]] - p[t[i]]);
            Vector3 vertexNormals = n[t[i]] + n[t[i + 1]] + n[t[i + 2]];
            // Zero counts as a failure as well, so a triangle collapsed to no area is caught along
            // with one facing the wrong way.
            if (glm::dot(face, vertexNormals) <= 0.0f) ++inward;
        }
        EXPECT_EQ(inward, 0) << c.name;
        for (const Vector3& normal : n)
            ASSERT_NEAR(glm::length(normal), 1.0f, 1e-4f) << c.name;
    }
}

TEST_F(SplineMeshes, RebuildsWhenWhatItWasBuiltFromChanges) {
    struct Case {
        const char* name;
        std::function<void(Spline&, SplineMesh&, Mesh&)> change;
        bool rebuilds;
    };
    // Setting the points counts as a change even when they are equal, whereas writing the same
    // count back does not. A move of the shared object leaves the result valid in that object's
    // space, but scaling it does not.
    const Case cases[] = {
        {"nothing", [](Spline&, SplineMesh&, Mesh&) {}, false},
        {"the object carrying both moves",
         [](Spline& s, SplineMesh&, Mesh&) {
             s.transform().SetPosition({3, 0, 1});
         },
         false},
        {"points replaced by the same ones",
         [](Spline& s, SplineMesh&, Mesh&) { s.SetPoints(s.Points(), Spline::Space::Local); },
         true},
        {"points replaced",
         [](Spline& s, SplineMesh&, Mesh&) {
             s.SetPoints(Straight({0, 0, 0}, {0, 0, 20}), Spline::Space::Local);
         },
         true},
        {"repeat count", [](Spline&, SplineMesh& m, Mesh&) { m.Channel(0).count = 4; }, true},
        {"repeat count set to what it was",
         [](Spline&, SplineMesh& m, Mesh&) { m.Channel(0).count = 3; }, false},
        {"source mesh edited",
         [](Spline&, SplineMesh&, Mesh& tube) { tube.EditPositions()[0].x += 0.1f; }, true},
        {"source mesh swapped",
         [this](Spline&, SplineMesh& m, Mesh&) {
             Mesh& other = NewMesh("Other");
             Tube(other, 0.5f);
             m.Channel(0).mesh = &other;
         },
         true},
        {"scale",
         [](Spline&, SplineMesh& m, Mesh&) {
             m.Channel(0).scale = {2, 2};
         },
         true},
        {"fill", [](Spline&, SplineMesh& m, Mesh&) { m.Channel(0).fill = 0.5f; }, true},
        {"channel added",
         [](Spline&, SplineMesh& m, Mesh& tube) {
             m.channels.push_back({&tube, 1});
         },
         true},
        {"spline scaled",
         [](Spline& s, SplineMesh&, Mesh&) { s.transform().SetLocalScale(Vector3(2.0f)); }, true},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Mesh& tube = NewMesh("Tube");
        Tube(tube);
        Spline& road = Road(Straight({0, 0, 0}, {0, 0, 10}));
        SplineMesh& laid = Laid(road, tube, 3);
        Step(2);
        // Taken after two steps, so the first build is finished and a difference later comes from
        // the case's change.
        const uint64_t built = laid.Result()->Version();
        c.change(road, laid, tube);
        Step();
        EXPECT_EQ(laid.Result()->Version() != built, c.rebuilds) << c.name;
        const uint64_t rebuilt = laid.Result()->Version();
        Step(3);
        EXPECT_EQ(laid.Result()->Version(), rebuilt) << c.name << ": rebuilt again unchanged";
        // Summed from the channels as they are after the change, so one formula serves the whole
        // table: a count of 4 gives 4 x 40 = 160 vertices, and an added channel gives 3 x 40 + 40
        // = 160 too.
        size_t expected = 0;
        for (const SplineMeshChannel& channel : laid.channels)
            expected += size_t(channel.count) * channel.mesh->VertexCount();
        EXPECT_EQ(laid.Result()->VertexCount(), expected) << c.name;
    }
}

// The holder is both moved and turned, so mixing up its space with the spline's would put vertices
// off the curve.
TEST_F(SplineMeshes, OnAnotherObjectItFollowsTheSplineInItsOwnSpace) {
    Mesh& tube = NewMesh("Tube");
    Tube(tube);
    Spline& road = Road(Winding());
    SceneObject& holder = Create("Holder");
    holder.transform().SetPosition({4, 1, -2});
    holder.transform().SetEulerAngles({0, 30, 0});
    SplineMesh& laid = Laid(road, tube, 2, &holder);
    Step();
    const DistanceToCurve distance(road);
    for (const Vector3& v : WorldVertices(laid))
        ASSERT_NEAR(distance(v), 0.25f, 2e-3f);

    // Moving either object moves the result in the holder's space: rebuilt, still on the curve.
    for (Transform* object : {&road.transform(), &holder.transform()}) {
        const uint64_t before = laid.Result()->Version();
        object->Translate({0, 0, 1.5f});
        Step();
        EXPECT_NE(laid.Result()->Version(), before);
        // The samples in `distance` predate the move, so the curve is sampled again before the
        // vertices are compared with it.
        const DistanceToCurve moved(road);
        for (const Vector3& v : WorldVertices(laid))
            ASSERT_NEAR(moved(v), 0.25f, 2e-3f);
    }
}

TEST_F(SplineMeshes, NothingToLayGivesAnEmptyMesh) {
    struct Case {
        const char* name;
        std::function<void(SplineMesh&)> setUp;
    };
    // Using its own result as a source has to count as nothing to lay: two copies of its 80
    // vertices would make 160, then 320 on the next build.
    const Case cases[] = {
        {"count 0", [](SplineMesh& m) { m.Channel(0).count = 0; }},
        {"negative count", [](SplineMesh& m) { m.Channel(0).count = -2; }},
        {"no mesh", [](SplineMesh& m) { m.Channel(0).mesh = nullptr; }},
        {"no channels", [](SplineMesh& m) { m.channels.clear(); }},
        {"no spline", [](SplineMesh& m) { m.spline = nullptr; }},
        {"one point",
         [](SplineMesh& m) {
             m.spline->SetPoints({SplinePointAt({0, 0, 1})}, Spline::Space::Local);
         }},
        {"no points", [](SplineMesh& m) { m.spline->SetPoints({}, Spline::Space::Local); }},
        {"its own result as the source", [](SplineMesh& m) { m.Channel(0).mesh = m.Result(); }},
        {"spline destroyed", [this](SplineMesh& m) { world().DestroyImmediate(m.spline.Get()); }},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Mesh& tube = NewMesh("Tube");
        Tube(tube);
        SceneObject& holder = Create("Holder");
        // The SplineMesh sits on a separate holder, apart from the spline that the last case
        // destroys.
        SplineMesh& laid = Laid(Road(Straight({0, 0, 0}, {0, 0, 10})), tube, 2, &holder);
        Step();
        // A filled mesh first, so that the zeros below prove the old copies were cleared, not that
        // nothing had been built yet.
        ASSERT_GT(laid.Result()->VertexCount(), 0u) << c.name;
        c.setUp(laid);
        Step();
        EXPECT_EQ(laid.Result()->VertexCount(), 0u) << c.name;
        EXPECT_EQ(laid.Result()->TriangleCount(), 0u) << c.name;
        // An empty setup is a valid state, so it must not log anything.
        EXPECT_EQ(log().Lines().size(), 0u) << c.name;
    }
}

TEST_F(SplineMeshes, ARefusedBuildKeepsTheLastMeshAndSaysWhyOnce) {
    struct Case {
        const char* name;
        std::function<void(SplineMesh&, Mesh&)> breakIt;
        const char* message;
    };
    // 100,000,000 copies of 40 vertices make 4,000,000,000, more than a signed 32-bit integer
    // holds, so the total in the message needs wider arithmetic. In the second case, entry 4 of
    // the index list belongs to the second triangle.
    const Case cases[] = {
        {"runaway count", [](SplineMesh& m, Mesh&) { m.Channel(0).count = 100'000'000; },
         "SplineMesh on 'Road': channel 0: 100000000 copies of 'Tube' would make 4000000000 "
         "vertices, more than the 4194304 a spline mesh holds; the last mesh is kept"},
        {"broken source", [](SplineMesh&, Mesh& tube) { tube.EditTriangles()[4] = 999; },
         "SplineMesh on 'Road': channel 0: mesh 'Tube' cannot be laid: triangle index 4 is 999, "
         "outside 0..39; the last mesh is kept"},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Mesh& tube = NewMesh("Tube");
        Tube(tube);
        SplineMesh& laid = Laid(Road(Straight({0, 0, 0}, {0, 0, 10})), tube, 2);
        Step();
        // A copy of the positions, not a reference, so the later comparison would notice if the
        // result had been overwritten in place.
        const std::vector<Vector3> good = laid.Result()->Positions();
        const uint64_t version = laid.Result()->Version();
        c.breakIt(laid, tube);
        Step(3);
        EXPECT_EQ(laid.Result()->Version(), version) << c.name;
        EXPECT_EQ(laid.Result()->Positions(), good) << c.name;
        // Three steps with the fault still present must log one error, not three. Both cases
        // expect exactly one, so the log has to start empty after RestartWorld().
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.name;
        EXPECT_EQ(log().Lines().back().message, c.message) << c.name;
    }
}

TEST_F(SplineMeshes, TheResultIsItsOwnAndGoesWithIt) {
    Mesh& tube = NewMesh("Tube");
    Tube(tube);
    SplineMesh& laid = Laid(Road(Straight({0, 0, 0}, {0, 0, 10})), tube, 2);
    Step();
    // Held as a Ref so that it can be tested after the mesh is destroyed, where a plain pointer
    // would dangle.
    Ref<Mesh> result = laid.Result();
    ASSERT_TRUE(result);
    EXPECT_NE(result.Get(), &tube);

    SceneObject& copy = *world().Instantiate(laid.sceneObject());
    Step();
    SplineMesh& copied = *copy.GetComponent<SplineMesh>();
    ASSERT_EQ(copied.channels.size(), 1u);
    // The copy shares the source mesh through its equal channel, but builds a result of its own
    // and must show that one in its own MeshFilter, not the original's.
    EXPECT_EQ(copied.channels[0], laid.channels[0]);
    EXPECT_NE(copied.Result(), laid.Result());
    EXPECT_EQ(copy.GetComponent<MeshFilter>()->SharedMesh(), copied.Result());
    EXPECT_EQ(copied.Result()->Positions(), laid.Result()->Positions());

    // Destroys just the component, not its object. The result must go with it, while the copy's
    // result stays alive.
    world().DestroyImmediate(&laid);
    EXPECT_FALSE(result);
    EXPECT_TRUE(copied.Result());
}

// Channels in scene files ---------------------------------------------------------------

class SplineMeshFiles : public testing_support::WorldFixture {
protected:
    AssetLibrary& library() { return world().Service<AssetLibrary>(); }

    // The channels text is pasted in as a JSON array. SplineMesh is the third component, which is
    // why the expected messages speak of components[2]; reordering the components here would break
    // them. A scene that fails to load gives nullptr.
    SplineMesh* Load(const std::string& channels) {
        const std::string text = R"({ "objects": [ { "id": 1, "name": "Cable", "components": [
            { "type": "Spline", "id": 2, "fields": { "points": [
                { "position": [0, 0, 0] }, { "position": [0, 0, 6] } ] } },
            { "type": "MeshFilter", "id": 3 },
            { "type": "SplineMesh", "id": 4, "fields": { "spline": { "ref": 2 },
                "channels": )" + channels +
                                 " } } ] } ] }";
        SceneHandle scene = LoadLevelFromText("Cable", text);
        if (!scene.IsLoaded()) return nullptr;
        return scene.Get()->RootObjects().at(0)->GetComponent<SplineMesh>();
    }
};

TEST_F(SplineMeshFiles, ChannelsLoadAndSaveWhole) {
    SplineMesh* laid =
        Load(R"([ { "count": 4, "scale": [0.5, 2], "offset": [0, 0.1], "fill": 0.4 }, { } ])");
    ASSERT_NE(laid, nullptr) << (log().Lines().empty() ? "" : log().Lines().back().message);
    ASSERT_EQ(laid->channels.size(), 2u);
    // The text names no mesh, so the channel's mesh is null and the comparison needs no asset.
    EXPECT_EQ(laid->channels[0], (SplineMeshChannel{nullptr, 4, {0.5f, 2.0f}, {0.0f, 0.1f}, 0.4f}));
    EXPECT_EQ(laid->channels[1], SplineMeshChannel{});  // left-out members keep their defaults
    EXPECT_TRUE(laid->spline);

    // Copied by value because `laid` and its channels go away with the world at RestartWorld().
    const std::vector<SplineMeshChannel> original = laid->channels;
    std::string saved = library().SaveScene(laid->sceneObject().scene());
    RestartWorld();
    SceneHandle scene = OpenSceneFromText("Cable", saved);
    ASSERT_TRUE(scene.IsLoaded());
    SplineMesh* reloaded = scene.Get()->RootObjects().at(0)->GetComponent<SplineMesh>();
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->channels, original);
}

TEST_F(SplineMeshFiles, BadChannelsFailTheLoadNamingThePlace) {
    struct Case {
        const char* name;
        const char* channels;
        const char* message;
    };
    // Files have a count limit of 10000, separate from the vertex limit that stops a runaway count
    // set in code at build time. 2147483647 still fits an int, so it is the limit that refuses it.
    // A fill of exactly 1 is allowed, 0 is not.
    const Case cases[] = {
        {"negative count", R"([ { "count": -2 } ])",
         "scenes/Cable.json: (file).objects[0].components[2].fields.channels[0].count: expected a "
         "repeat count of 0 or more, got -2"},
        {"count past any road", R"([ { "count": 2147483647 } ])",
         "scenes/Cable.json: (file).objects[0].components[2].fields.channels[0].count: expected a "
         "repeat count of at most 10000, got 2147483647"},
        {"misspelt member", R"([ { "cuont": 2 } ])",
         "scenes/Cable.json: (file).objects[0].components[2].fields.channels[0].cuont: unknown key "
         "\"cuont\""},
        {"fill of nothing", R"([ { "fill": 0 } ])",
         "scenes/Cable.json: (file).objects[0].components[2].fields.channels[0].fill: expected a "
         "fill above 0 and at most 1, got 0"},
        {"fill past the stretch", R"([ { "fill": 1.5 } ])",
         "scenes/Cable.json: (file).objects[0].components[2].fields.channels[0].fill: expected a "
         "fill above 0 and at most 1, got 1.5"},
        {"short scale", R"([ { "scale": [1] } ])",
         "scenes/Cable.json: (file).objects[0].components[2].fields.channels[0].scale: expected an "
         "array of 2 numbers"},
    };
    for (const Case& c : cases) {
        RestartWorld();
        EXPECT_EQ(Load(c.channels), nullptr) << c.name;
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.name;
        // Searches for the text within the logged line, so the message may have more around it.
        EXPECT_NE(log().Lines().back().message.find(c.message), std::string::npos)
            << c.name << ": " << log().Lines().back().message;
    }
}

}  // namespace
