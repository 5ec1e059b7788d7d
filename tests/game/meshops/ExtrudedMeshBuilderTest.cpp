/*
 * Checks how a flat source mesh is swept along a sequence of placement matrices into walls closed
 * by two caps. The outline is taken from the source first; each placement then gives a ring of two
 * vertices per outline edge, and two placed copies of the source follow after the last ring. A
 * builder is tied to its source and target when constructed and rebuilds the target as its
 * sequence changes. The early tests spell out exact vertices and indices for a square and a
 * hexagon, and the later ones compare rebuilt targets with a direct Sweep and with normals
 * recalculated from the triangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/mesh/Primitives.h"
#include "game/meshops/ExtrudedMeshBuilder.h"
#include "support/MathExpect.h"

namespace MeshOperations {
namespace {

using engine::Matrix4;
using engine::Mesh;
using engine::Vector2;
using engine::Vector3;
using testing_support::ExpectNear;

// A unit square in the XY plane facing -Z: corners 0 (-,-), 1 (-,+), 2 (+,+), 3 (+,-).
void Square(Mesh& mesh) {
    mesh.SetPositions({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}});
    mesh.SetUvs({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // Both triangles use the diagonal between 0 and 2, so that edge is inner and the four sides
    // are the outline.
    mesh.SetTriangles({0, 1, 2, 0, 2, 3});
}

// A placement that only shifts along Z, so an expected position is the source position plus (0, 0,
// z).
Matrix4 At(float z) {
    return engine::TRS({0, 0, z}, engine::IdentityRotation(), Vector3(1.0f));
}

// Looks for NaN and infinity, which a division by a zero count or the normalising of a zero-length
// vector would leave behind. The text names the case in a failure.
void ExpectFinite(const Mesh& mesh, const char* what) {
    for (const Vector3& p : mesh.Positions())
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << what;
    for (const Vector3& n : mesh.Normals())
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << what;
    for (const Vector2& uv : mesh.Uvs())
        EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y)) << what;
}

TEST(MeshOutlineTest, OutlineIsTheEdgesOfOneTriangleInTheOrderTheTrianglesRunThem) {
    Mesh square;
    Square(square);
    // The closing edge 3 -> 0 runs from the higher index to the lower: it is outline too.
    EXPECT_EQ(ComputeOutline(square),
              (std::vector<Edge>{
                  {{0, 1}, {0, -1}}, {{1, 2}, {0, -1}}, {{2, 3}, {1, -1}}, {{3, 0}, {1, -1}}}));

    Mesh hexagon;
    // Vertex 0 is the centre and 1 to 6 are the corners. The spokes are shared by neighbouring
    // triangles, so each triangle adds just its rim edge: triangle 0 is (0, 2, 1) and gives 2 ->
    // 1.
    engine::Primitives::Polygon(hexagon, 6, 1.0f);
    EXPECT_EQ(ComputeOutline(hexagon), (std::vector<Edge>{{{2, 1}, {0, -1}},
                                                          {{3, 2}, {1, -1}},
                                                          {{4, 3}, {2, -1}},
                                                          {{5, 4}, {3, -1}},
                                                          {{6, 5}, {4, -1}},
                                                          {{1, 6}, {5, -1}}}));
}

TEST(ExtrudedMeshBuilderTest, SquareSweptAlongThreePlacementsHasTheExactLayout) {
    Mesh square, target;
    Square(square);
    ExtrudedMeshBuilder builder(square, target);
    // Uneven spacing: v still goes 0, 0.5, 1.
    builder.UpdateExtrusions(std::vector<Matrix4>{At(0), At(1), At(3)});

    EXPECT_EQ(target.Name(), "extruded");
    const float zs[3] = {0, 1, 3};
    // Each ring: the edges (0,1), (1,2), (2,3), (3,0), two vertices each.
    const Vector3 ring[8] = {{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0},
                             {0.5f, 0.5f, 0},   {0.5f, 0.5f, 0},  {0.5f, -0.5f, 0},
                             {0.5f, -0.5f, 0},  {-0.5f, -0.5f, 0}};
    // The source's u at each edge end: edge (1,2) runs from u 0 to u 1, edge (3,0) from 1 back to
    // 0. Corners are stored twice because each edge has its own pair of vertices.
    const float ringU[8] = {0, 0, 0, 1, 1, 1, 1, 0};
    // Three rings of 8 wall vertices and two caps of 4 make 32.
    ASSERT_EQ(target.VertexCount(), 32u);
    ASSERT_EQ(target.Uvs().size(), 32u);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 8; ++k) {
            ExpectNear(target.Positions()[8 * i + k], ring[k] + Vector3(0, 0, zs[i]));
            // v is the ring's index divided by the number of steps, here 0/2, 1/2 and 2/2,
            // whatever the distance between the placements.
            EXPECT_EQ(target.Uvs()[8 * i + k], Vector2(ringU[k], float(i) * 0.5f)) << i << "," << k;
        }
    // The caps start after the 3 * 8 = 24 wall vertices: 24 to 27 lie at the first placement, 28
    // to 31 at the last. They keep the source's own texture coordinates.
    for (int k = 0; k < 4; ++k) {
        ExpectNear(target.Positions()[24 + k], square.Positions()[k]);
        ExpectNear(target.Positions()[28 + k], square.Positions()[k] + Vector3(0, 0, 3));
        EXPECT_EQ(target.Uvs()[24 + k], square.Uvs()[k]);
        EXPECT_EQ(target.Uvs()[28 + k], square.Uvs()[k]);
    }
    // For edge e, with b and m the starts of two neighbouring rings, the wall is (b + 2e, m + 2e,
    // b + 2e + 1) and (m + 2e, m + 2e + 1, b + 2e + 1). Edge 1 of the first step gives 2, 10, 3
    // and 10, 11, 3.
    EXPECT_EQ(target.Triangles(),
              (std::vector<int>{
                  // first step, b = 0, m = 8
                  0, 8, 1, 8, 9, 1, 2, 10, 3, 10, 11, 3, 4, 12, 5, 12, 13, 5, 6, 14, 7, 14, 15, 7,
                  // second step, b = 8, m = 16
                  8, 16, 9, 16, 17, 9, 10, 18, 11, 18, 19, 11, 12, 20, 13, 20, 21, 13, 14, 22, 15,
                  22, 23, 15,
                  // caps: (1,2,0) + 24, (0,2,1) + 28, (2,3,0) + 24, (0,3,2) + 28
                  25, 26, 24, 28, 30, 29, 26, 27, 24, 28, 31, 30}));
    EXPECT_TRUE(target.Problem().empty()) << target.Problem();
}

TEST(ExtrudedMeshBuilderTest, HexagonSweptAlongItsForwardIsAClosedTubeFacingOut) {
    Mesh hexagon, target;
    engine::Primitives::Polygon(hexagon, 6, 1.0f);
    ExtrudedMeshBuilder builder(hexagon, target);
    builder.UpdateExtrusions(std::vector<Matrix4>{At(0), At(2)});

    // E is the number of outline edges and V the number of source vertices. V is one more because
    // the centre is on no outline edge.
    const int E = 6, V = 7;
    // Two rings of 12 and two caps of 7 make 38 vertices. One step of 6 walls with 2 triangles
    // each, plus 6 triangles per cap, makes 24 triangles.
    ASSERT_EQ(target.VertexCount(), size_t(2 * E * 2 + 2 * V));
    ASSERT_EQ(target.TriangleCount(), size_t(2 * E + 2 * 6));
    // Outline (2,1), (3,2), ... (1,6): wall vertex 2e is the corner e + 2 (wrapping to 1).
    for (int i = 0; i < 2; ++i)
        for (int e = 0; e < E; ++e) {
            // The edge runs from the higher corner to the lower: e = 0 is (2,1) and e = 4 is
            // (6,5). At e = 5 the first end would be 7 and wraps to 1, giving (1,6).
            int first = e + 2 > 6 ? 1 : e + 2, second = e + 1;
            ExpectNear(target.Positions()[2 * E * i + 2 * e],
                       hexagon.Positions()[first] + Vector3(0, 0, 2.0f * float(i)));
            ExpectNear(target.Positions()[2 * E * i + 2 * e + 1],
                       hexagon.Positions()[second] + Vector3(0, 0, 2.0f * float(i)));
            EXPECT_EQ(target.Uvs()[2 * E * i + 2 * e].y, float(i));
            EXPECT_EQ(target.Uvs()[2 * E * i + 2 * e].x, hexagon.Uvs()[first].x);
        }
    // The hexagon's triangles are (0, k + 1, k): its first cap keeps them, turned to start at
    // the second index; the last cap reverses them.
    const std::vector<int>& tris = target.Triangles();
    // The second ring starts at 12, two vertices for each of the 6 edges, so the first wall joins
    // 0 and 1 to 12 and 13.
    EXPECT_EQ(std::vector<int>(tris.begin(), tris.begin() + 6),
              (std::vector<int>{0, 12, 1, 12, 13, 1}));
    const int firstCap = 2 * E * 2, lastCap = firstCap + V;
    // The walls take 12 triangles, or 36 = 6 * E indices, and the caps follow. Each source
    // triangle is written to the first cap and then to the last before the next one comes.
    EXPECT_EQ(std::vector<int>(tris.begin() + 6 * E, tris.begin() + 6 * E + 6),
              (std::vector<int>{2 + firstCap, 1 + firstCap, 0 + firstCap, 0 + lastCap, 1 + lastCap,
                                2 + lastCap}));
    // Facing: walls out from the axis, the first cap back (-Z), the last forward (+Z).
    for (int k = 0; k < 2 * E * 2; ++k) {
        Vector3 p = target.Positions()[k], n = target.Normals()[k];
        // A wall's normal points at the middle of its edge, 30 degrees away from either corner.
        // With corners at distance 1 the product is about 0.87; a wall facing inward would make it
        // negative.
        EXPECT_GT(glm::dot(n, Vector3(p.x, p.y, 0)), 0.5f) << "wall vertex " << k;
    }
    // The caps share no vertices with the walls, so their normals stay exactly on the axis and are
    // not blended at the rim.
    for (int k = 0; k < V; ++k) {
        ExpectNear(target.Normals()[firstCap + k], {0, 0, -1});
        ExpectNear(target.Normals()[lastCap + k], {0, 0, 1});
    }
}

TEST(ExtrudedMeshBuilderTest, OnePlacementGivesTwoOppositeCapsAndWallsWithVZero) {
    Mesh square, target;
    Square(square);
    ExtrudedMeshBuilder builder(square, target);
    // With a single placement there is no step between rings. The ring's 8 vertices are still
    // written, but no wall triangle uses them.
    builder.AddExtrusionFromLast(At(2));

    ASSERT_EQ(target.VertexCount(), 8u + 8u);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(target.Uvs()[k].y, 0.0f) << "0 / 0 is written as 0";
    // Only cap triangles, offset by 8 for the first cap and 12 for the last: (1,2,0) + 8 is 9, 10,
    // 8 and (0,2,1) + 12 is 12, 14, 13.
    EXPECT_EQ(target.Triangles(), (std::vector<int>{9, 10, 8, 12, 14, 13, 10, 11, 8, 12, 15, 14}));
    // Both caps lie at the same placement and differ only in the way they face.
    for (int k = 0; k < 4; ++k)
        ExpectNear(target.Positions()[8 + k], target.Positions()[12 + k]);
}

TEST(ExtrudedMeshBuilderTest, ChangesAtEitherEndRebuildAtOnce) {
    Mesh square, target;
    Square(square);
    ExtrudedMeshBuilder builder(square, target);
    // Constructing the builder leaves the target empty; the first placement is what fills it.
    EXPECT_EQ(target.VertexCount(), 0u);
    builder.AddExtrusionFromLast(At(1));
    builder.AddExtrusionFromLast(At(2));
    ExpectNear(target.Positions()[0], {-0.5f, -0.5f, 1});

    // Prepending shifts every wall vertex by one ring (2E = 8) and recomputes v.
    std::vector<Vector3> before(target.Positions().begin(), target.Positions().begin() + 16);
    builder.AddExtrusionFromFirst(At(0));
    ASSERT_EQ(target.VertexCount(), 24u + 8u);
    for (int k = 0; k < 16; ++k)
        ExpectNear(target.Positions()[8 + k], before[k]);
    // The old first ring had v 0 and is now the middle one of three, so it gets 1/2. The old last
    // ring keeps v 1.
    EXPECT_EQ(target.Uvs()[8].y, 0.5f);
    EXPECT_EQ(target.Uvs()[16].y, 1.0f);

    // The placements at 0 and 1 remain, so the ring starting at vertex 8 is the one at z = 1.
    builder.RemoveExtrusionFromLast();
    ExpectNear(target.Positions()[8], {-0.5f, -0.5f, 1});
    EXPECT_EQ(target.VertexCount(), 16u + 8u);
    builder.RemoveExtrusionFromFirst();
    // The first call left one placement, which still has a ring and two caps. This one takes the
    // last away.
    builder.RemoveExtrusionFromFirst();
    EXPECT_EQ(target.VertexCount(), 0u) << "an empty sequence clears the target";
    EXPECT_EQ(target.TriangleCount(), 0u);
    // The version changes when the mesh is written, so an equal number shows that the target was
    // not touched at all, where equal contents would not rule out a rewrite.
    uint64_t version = target.Version();
    builder.RemoveExtrusionFromFirst();
    builder.RemoveExtrusionFromLast();
    EXPECT_EQ(target.Version(), version) << "removing from an empty sequence does nothing";
}

TEST(ExtrudedMeshBuilderTest, ReplacingTheSequenceSwapsStorageWithTheCaller) {
    Mesh square, target;
    Square(square);
    ExtrudedMeshBuilder builder(square, target);
    std::vector<Matrix4> mine{At(0), At(1), At(2)};
    // Remembered so that the storage can be recognised by its address after it has moved into the
    // builder and again when it comes back.
    const Matrix4* storage = mine.data();
    // The caller's vector becomes empty because it receives what the builder held before, and a
    // new builder holds no placements. Code that needs its matrices afterwards must keep a copy.
    builder.UpdateExtrusions(mine);
    EXPECT_TRUE(mine.empty());
    EXPECT_EQ(builder.Extrusions().data(), storage) << "taken, not copied";

    mine.assign({At(5), At(6)});
    // The second exchange hands back the storage taken by the first. A caller that refills the
    // same vector every frame can thus reuse two buffers in turn.
    builder.UpdateExtrusions(mine);
    EXPECT_EQ(builder.Extrusions().size(), 2u);
    EXPECT_EQ(mine.data(), storage) << "the caller gets the old storage back to refill";
    ExpectNear(target.Positions()[0], {-0.5f, -0.5f, 5});

    const std::vector<ExtrudedSection> sections{
        ExtrudedSection({0, 0, 7}, engine::IdentityRotation(), Vector3(2.0f))};
    builder.UpdateExtrusions(sections);
    // The corner at -0.5 is scaled by 2 to -1 and then moved to z = 7: sections go through the
    // same sweep as matrices.
    ExpectNear(target.Positions()[0], {-1, -1, 7});
}

TEST(ExtrudedMeshBuilderTest, ASourceThatCannotBeDrawnIsRefusedAndSweptAsNothing) {
    Mesh broken, target;
    broken.SetPositions({{0, 0, 0}, {1, 0, 0}});
    // Index 7 points past the two vertices, so reading the outline or a cap from this mesh would
    // run off its position array.
    broken.SetTriangles({0, 1, 7});
    ExtrudedMeshBuilder builder(broken, target);
    // The source is judged at construction, so the problem can be read before any placement is
    // given.
    EXPECT_NE(builder.SourceProblem().find("triangle index"), std::string::npos);
    builder.UpdateExtrusions(std::vector<Matrix4>{At(0), At(1)});
    EXPECT_EQ(target.VertexCount(), 0u);
    // An empty target is still a valid mesh; the source's problem does not carry over to it.
    EXPECT_TRUE(target.Problem().empty());
}

TEST(ExtrudedMeshBuilderTest, NoBuiltMeshHasANonFiniteAttribute) {
    // A scale of zero puts every vertex of the ring on the point (1, 2, 3). The triangles there
    // have no area, so their cross products are zero and give no direction to normalise.
    const Matrix4 flat = engine::TRS({1, 2, 3}, engine::IdentityRotation(), Vector3(0.0f));
    struct Case {
        const char* name;
        std::vector<Matrix4> matrices;
    };
    // One placement makes v a 0 / 0, the repeated one gives walls of no height, and the scaled
    // ones collapse one end or the whole mesh.
    const std::vector<Case> cases = {
        {"one placement", {At(0)}},
        {"two placements", {At(0), At(1)}},
        {"the same placement twice", {At(1), At(1)}},
        {"scaled to nothing", {flat, At(1), flat}},
        {"all scaled to nothing", {flat, flat}},
    };
    Mesh square, hexagon;
    Square(square);
    engine::Primitives::Polygon(hexagon, 6);
    for (const Mesh* source : {&square, &hexagon})
        for (const Case& c : cases) {
            Mesh target;
            ExtrudedMeshBuilder builder(*source, target);
            // The matrices are const here, so their storage is not taken and the same cases serve
            // both sources.
            builder.UpdateExtrusions(c.matrices);
            ExpectFinite(target, c.name);
            EXPECT_EQ(target.Normals().size(), target.VertexCount()) << c.name;
        }
}

// Outlines that close in a loop either way round, with or without a multiple of four edges,
// and ones that do not (two separate triangles): every wall vertex is its edge end placed,
// and the normals are those recalculated from the triangles, facing either way.
TEST(ExtrudedMeshBuilderTest, NormalsAreThoseRecalculatedFromTheTrianglesWhateverTheBend) {
    Mesh hexagon, sixteen, square, apart, reversed;
    engine::Primitives::Polygon(hexagon, 6, 0.5f);
    engine::Primitives::Polygon(sixteen, 16, 0.5f);
    Square(square);
    // No vertex or edge is shared between the two, so all six edges are outline and they form two
    // loops of three instead of one.
    apart.SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}});
    apart.SetTriangles({0, 1, 2, 3, 4, 5});
    reversed.SetPositions(square.Positions());
    // The square's triangles with their last two indices swapped, which turns both the faces and
    // the direction of the outline.
    reversed.SetTriangles({0, 2, 1, 0, 3, 2});
    struct Case {
        const char* name;
        const Mesh* source;
        bool invertFaces;
    };
    const Case cases[] = {
        {"hexagon", &hexagon, false},
        {"16-gon", &sixteen, false},
        {"16-gon, inverted", &sixteen, true},
        {"square", &square, false},
        {"square wound the other way", &reversed, false},
        {"square wound the other way, inverted", &reversed, true},
        {"two separate triangles", &apart, false},
        {"two separate triangles, inverted", &apart, true},
    };
    // Turning and scaling from one placement to the next twists the walls. The two triangles of a
    // wall then no longer lie in one plane, so a normal taken from just one of them would be wrong
    // at the vertices they share.
    std::vector<Matrix4> bend;
    for (int i = 0; i < 7; ++i)
        bend.push_back(engine::TRS({std::sin(float(i)), 0.3f * float(i), float(i)},
                                   engine::AngleAxis(25.0f * float(i), {0.2f, 1, 0}),
                                   Vector3(1.0f + 0.2f * float(i % 3))));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Edge> outline = ComputeOutline(*c.source);
        Mesh target;
        Sweep(*c.source, outline, bend, target, c.invertFaces);
        const size_t E = outline.size();
        // An assertion, since the loops below index the target by this layout and would read past
        // its end if it were smaller.
        ASSERT_EQ(target.Positions().size(),
                  2 * E * bend.size() + 2 * c.source->Positions().size());
        for (size_t i = 0; i < bend.size(); ++i)
            for (size_t e = 0; e < E; ++e)
                for (int end = 0; end < 2; ++end) {
                    // Vertex 2 * E * i + 2 * e + end is end 0 or 1 of edge e in ring i, which is
                    // the source vertex moved by placement i.
                    const Vector3 p = c.source->Positions()[outline[e].vertexIndex[end]];
                    ExpectNear(target.Positions()[2 * E * i + 2 * e + end],
                               Vector3(bend[i] * engine::Vector4(p, 1.0f)));
                }
        // The reference normals come from a copy, so the target keeps the ones the sweep wrote and
        // the two can be compared.
        Mesh recalculated;
        recalculated.CopyFrom(target);
        recalculated.RecalculateNormals();
        ASSERT_EQ(target.Normals().size(), recalculated.Normals().size());
        for (size_t k = 0; k < target.Normals().size(); ++k)
            ExpectNear(target.Normals()[k], recalculated.Normals()[k], 1e-5f);
    }
}

// Rebuilds keep the triangles and texture coordinates while the counts stay the same, and the
// wall triangles of the steps kept when only the placement count changes; whatever
// happened to the target in between, every rebuild must equal a fresh sweep of the same
// placements, with the normals recalculated from its triangles.
TEST(ExtrudedMeshBuilderTest, EveryRebuildEqualsAFreshSweepWhateverHappenedToTheTarget) {
    Mesh square, hexagon;
    Square(square);
    engine::Primitives::Polygon(hexagon, 6, 0.5f);
    // The phase shifts and turns all placements, so rebuilds with equal counts still differ in
    // every ring and a position left over from the last one is noticed.
    auto bend = [](int count, float phase) {
        std::vector<Matrix4> matrices;
        for (int i = 0; i < count; ++i)
            matrices.push_back(engine::TRS({std::sin(float(i) + phase), 0.3f * float(i), float(i)},
                                           engine::AngleAxis(20.0f * float(i) + phase, {0, 1, 0}),
                                           Vector3(1.0f + 0.1f * float(i))));
        return matrices;
    };
    struct Case {
        const char* name;
        std::function<void(Mesh& target)> between;
        int count;
    };
    // The order matters, because each case starts from what the one before left: the count goes
    // from 5 to 8, to 3, to 4 (fewer than the 8 held earlier), to 1 and back to 5.
    const std::vector<Case> cases = {
        {"same count, nothing in between", [](Mesh&) {}, 5},
        {"the triangles replaced in between",
         [](Mesh& t) {
             t.SetTriangles({0, 1, 2});
         },
         5},
        {"the texture coordinates edited in between",
         [](Mesh& t) { t.EditUvs().assign(t.VertexCount(), Vector2(9.0f)); }, 5},
        {"the target cleared in between", [](Mesh& t) { t.Clear(); }, 5},
        {"more placements", [](Mesh&) {}, 8},
        {"fewer placements", [](Mesh&) {}, 3},
        {"one more, within the storage", [](Mesh&) {}, 4},
        {"one placement", [](Mesh&) {}, 1},
        {"back to five", [](Mesh&) {}, 5},
    };
    Mesh target;
    // Both builders write to the same target, so either may find it filled by the other with a
    // different outline and must not reuse those triangles.
    ExtrudedMeshBuilder squares(square, target), hexagons(hexagon, target);
    float phase = 0.0f;
    // The builder order covers a rebuild after its own result (squares twice), one after a foreign
    // result (hexagons) and the return to a target changed by another builder (squares again).
    for (const Case& c : cases)
        for (ExtrudedMeshBuilder* builder : {&squares, &squares, &hexagons, &squares}) {
            c.between(target);
            phase += 0.7f;
            std::vector<Matrix4> matrices = bend(c.count, phase);
            Mesh fresh;
            // The fresh sweep has to come before the update: UpdateExtrusions takes the storage of
            // a non-const vector, and the matrices would be gone afterwards.
            Sweep(builder->Source(), builder->Outline(), matrices, fresh);
            builder->UpdateExtrusions(matrices);
            ASSERT_EQ(target.VertexCount(), fresh.VertexCount()) << c.name;
            // Indices and texture coordinates are compared exactly, as reused data must be
            // identical, while positions and normals get a tolerance.
            EXPECT_EQ(target.Triangles(), fresh.Triangles()) << c.name;
            EXPECT_EQ(target.Uvs(), fresh.Uvs()) << c.name;
            Mesh recalculated;
            recalculated.CopyFrom(target);
            recalculated.RecalculateNormals();
            for (size_t k = 0; k < target.VertexCount(); ++k) {
                ExpectNear(target.Positions()[k], fresh.Positions()[k]);
                ExpectNear(target.Normals()[k], recalculated.Normals()[k], 1e-5f);
            }
        }
}

TEST(ExtrudedSectionTest, AllFourFormsDescribeOnePlacement) {
    const engine::Quaternion turn = engine::AngleAxis(90.0f, engine::axis::UP);
    ExtrudedSection section({1, 2, 3}, turn, {2, 3, 4});
    EXPECT_EQ(section.Matrix4X4(), engine::TRS({1, 2, 3}, turn, {2, 3, 4}));
    ExpectNear(section.Position(), {1, 2, 3});
    EXPECT_TRUE(engine::SameRotation(section.Rotation(), turn));
    ExpectNear(section.Scale(), {2, 3, 4});

    // Built from the matrix alone, so rotation and scale have to be recovered by taking it apart.
    ExtrudedSection fromMatrix(section.Matrix4X4());
    EXPECT_TRUE(engine::SameRotation(fromMatrix.Rotation(), turn));
    ExpectNear(fromMatrix.Scale(), {2, 3, 4});

    ExtrudedSection collapsed({1, 0, 0}, turn, Vector3(0.0f));
    // A scale of zero wipes the axes out of the matrix, so the 90 degree turn cannot be read back
    // and identity is returned in place of NaN.
    EXPECT_TRUE(engine::SameRotation(collapsed.Rotation(), engine::IdentityRotation()));
    ExpectNear(collapsed.Scale(), Vector3(0.0f));
}

}  // namespace
}  // namespace MeshOperations
