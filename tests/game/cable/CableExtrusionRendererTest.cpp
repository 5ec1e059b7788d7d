/*
 * Draws tubes along cables that stay still and compares the renderer's sections with ones worked
 * out here from a spline through the fragments. A typical test lays the fragments, hangs a tube
 * object on the cable, steps one frame so the renderer sets up its builder, and then reads the
 * sections or the mesh. That reading matters, because the tube is built on demand and stays as it
 * was through unread frames. The last test loads the component from scene text instead, to check
 * its references and the range of its factor.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/ResourceStore.h"
#include "game/cable/CableExtrusionRenderer.h"
#include "game/cable/CatmullRomSpline.h"
#include "support/MathExpect.h"
#include "support/WorldFixture.h"
#include "tests/game/cable/CableFixture.h"

using engine::Matrix4;
using engine::Quaternion;
using engine::Ref;
using engine::SceneObject;
using engine::Vector3;
using testing_support::ExpectNear;

namespace {

// Lay turns the fragments so that forward points towards the head of the cable, while the spline
// parameter grows towards the tail. Half a turn about the up axis makes a section face the way the
// tube is drawn.
const Quaternion HALF_TURN = engine::AngleAxis(180.0f, engine::axis::UP);

class CableExtrusionRendererTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        fragmentTemplate = &Create("Fragment");
    }

    /// The tube object, placed away from the origin and turned, so its world-to-local matrix
    /// shows in every section.
    CableExtrusionRenderer& MakeTube(Cable& cable, int splineFactor = 4) {
        SceneObject& tube = Create("CableTube");
        tube.transform().SetPosition({2, 1, 0});
        tube.transform().SetEulerAngles({0, 30, 0});
        tube.AddComponent<engine::MeshFilter>();
        tube.AddComponent<engine::MeshRenderer>();
        auto& renderer = *tube.AddComponent<CableExtrusionRenderer>();
        renderer.cable = &cable;
        renderer.meshSourceToExtrude = &world().Service<engine::ResourceStore>().SharedPolygon(6);
        renderer.splineFactor = splineFactor;
        return renderer;
    }

    /// The mesh the filter shows, built as a reader that asks for it gets it.
    const engine::Mesh& TubeMesh(CableExtrusionRenderer& renderer) {
        // Asking the renderer, not the filter, comes first here, and the check then holds both to
        // the same mesh object. A mismatch is reported, yet the test goes on with the renderer's
        // mesh.
        const engine::Mesh* tube = renderer.Tube();
        EXPECT_EQ(tube, renderer.GetComponent<engine::MeshFilter>()->SharedMesh());
        return *tube;
    }

    /// Section i as the renderer must make it: the spline's position, fragment f's rotation
    /// (turned half way) and scale, in the tube object's local space.
    static Matrix4 Expected(const CableExtrusionRenderer& renderer, Cable& cable, float s,
                            size_t f) {
        // One spline per axis, with fragment j at parameter j: s = 1.25 lies a quarter of the way
        // from fragment 1 to fragment 2.
        std::vector<float> x, y, z;
        for (const Ref<SceneObject>& fragment : cable.FragmentsLinked()) {
            Vector3 p = fragment->transform().Position();
            x.push_back(p.x);
            y.push_back(p.y);
            z.push_back(p.z);
        }
        Vector3 position(CatmullRomSpline(x).GetValue(s), CatmullRomSpline(y).GetValue(s),
                         CatmullRomSpline(z).GetValue(s));
        const engine::Transform& placement = cable.Fragments().at(f)->transform();
        // The world-to-local matrix stands leftmost, so it acts last and takes out the tube
        // object's own position and turn. Without it the tube would be displaced twice when drawn
        // under that object.
        return renderer.transform().WorldToLocalMatrix() *
               engine::TRS(position, placement.Rotation() * HALF_TURN, placement.LocalScale());
    }

    static void ExpectMatrix(const Matrix4& actual, const Matrix4& expected, size_t section) {
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(actual[c][r], expected[c][r], 1e-4f) << "section " << section;
    }

    SceneObject* fragmentTemplate = nullptr;
};

// Three fragments have two gaps, so factor 4 gives 2 * 4 + 1 = 9 sections. Section i sits at s = i
// / 4 and takes rotation and scale from the fragment at or before it, with no blending between
// neighbours.
TEST_F(CableExtrusionRendererTest, ThreeFragmentsWithFactorFourGiveNineSectionsByTruncation) {
    Cable& cable = testing_support::MakeStillCable(world(), *fragmentTemplate, 3);
    testing_support::Lay(cable, {{0, 0, 0}, {0.5f, 0, -1}, {0, 0.5f, -2}}, 1.0f);
    // Distinct rotations and scales, so a section that takes the wrong fragment shows.
    std::vector<Ref<SceneObject>> fragments = cable.Fragments();
    fragments[1]->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    fragments[2]->transform().SetLocalScale({2, 2, 2});
    fragments[2]->transform().SetRotation(engine::AngleAxis(40.0f, {1, 0, 0}));
    CableExtrusionRenderer& renderer = MakeTube(cable);
    EXPECT_EQ(renderer.Builder(), nullptr) << "set up on the first frame";
    Step();

    ASSERT_NE(renderer.Builder(), nullptr);
    const std::vector<Matrix4>& sections = renderer.Builder()->Extrusions();
    ASSERT_EQ(sections.size(), 9u);
    // Truncation, not rounding: section 3 at s = 0.75 still takes fragment 0, and only the last
    // section reaches fragment 2.
    const size_t fragmentOf[9] = {0, 0, 0, 0, 1, 1, 1, 1, 2};
    for (size_t i = 0; i < 9; ++i)
        ExpectMatrix(sections[i], Expected(renderer, cable, float(i) * 0.25f, fragmentOf[i]), i);
    // The spline passes through the fragments.
    const Matrix4 toWorld = renderer.transform().LocalToWorldMatrix();
    // Column 3 of a section is its position in the tube's local space. Sections 4 and 8 have s = 1
    // and s = 2, exactly on fragments 1 and 2.
    ExpectNear(Vector3(toWorld * sections[4][3]), {0.5f, 0, -1});
    ExpectNear(Vector3(toWorld * sections[8][3]), {0, 0.5f, -2});
    // The six-sided polygon gives 12 vertices to a section, so nine sections make 108, and 14
    // further vertices bring the tube to 122.
    EXPECT_EQ(TubeMesh(renderer).VertexCount(), 9u * 12 + 14);
}

// Nine gaps at factor 4 give 9 * 4 + 1 = 37 sections, and section 36 has s = 9, the last fragment
// itself. The integer division i / 4 picks the fragment: section 35 at s = 8.75 takes fragment 8.
TEST_F(CableExtrusionRendererTest, TenFragmentsGiveThirtySevenSectionsEndingOnTheLast) {
    Cable& cable = testing_support::MakeStillCable(world(), *fragmentTemplate, 10);
    std::vector<Vector3> arc;
    for (int j = 0; j < 10; ++j)
        arc.push_back({std::sin(float(j) * 0.4f) * 2.0f, 0, -float(j)});
    testing_support::Lay(cable, arc, 0.3f);
    CableExtrusionRenderer& renderer = MakeTube(cable);
    Step();

    const std::vector<Matrix4>& sections = renderer.Builder()->Extrusions();
    ASSERT_EQ(sections.size(), 37u);
    for (size_t i = 0; i < 37; ++i)
        ExpectMatrix(sections[i], Expected(renderer, cable, float(i) / 4.0f, i / 4), i);
    ExpectNear(Vector3(renderer.transform().LocalToWorldMatrix() * sections[36][3]), arc[9]);
    const engine::Mesh& mesh = TubeMesh(renderer);
    EXPECT_EQ(mesh.Name(), "extruded");
    // Sections lie one after another in the mesh, 12 vertices each, so index 432 is the first
    // vertex of section 36.
    EXPECT_EQ(mesh.Uvs()[12 * 36].y, 1.0f) << "v reaches 1 at the last section";
}

// With factor 1 every s is a whole number, where the spline meets a fragment, so the expected
// matrices come straight from the transforms and check the renderer without using a spline here.
TEST_F(CableExtrusionRendererTest, FactorOneLaysOneSectionOnEachFragment) {
    Cable& cable = testing_support::MakeStillCable(world(), *fragmentTemplate, 4);
    testing_support::Lay(cable, {{0, 0, 0}, {0, 0, -1}, {1, 0, -2}, {1, 1, -3}}, 1.0f);
    CableExtrusionRenderer& renderer = MakeTube(cable, 1);
    Step();

    const std::vector<Matrix4>& sections = renderer.Builder()->Extrusions();
    ASSERT_EQ(sections.size(), 4u);
    std::vector<Ref<SceneObject>> fragments = cable.Fragments();
    for (size_t i = 0; i < 4; ++i) {
        const engine::Transform& f = fragments[i]->transform();
        ExpectMatrix(sections[i],
                     renderer.transform().WorldToLocalMatrix() *
                         engine::TRS(f.Position(), f.Rotation() * HALF_TURN, f.LocalScale()),
                     i);
    }
}

// Setting the field in code passes by the range that refuses a 0 in a scene file, so the renderer
// has to cope while running. Five fragments at the substitute factor 1 give 4 * 1 + 1 = 5
// sections, and three frames with a single warning show that it is not repeated each frame.
TEST_F(CableExtrusionRendererTest, AFactorBelowOneSetAtRunTimeDrawsAsOneWithOneWarning) {
    Cable& cable = testing_support::MakeStillCable(world(), *fragmentTemplate, 5);
    CableExtrusionRenderer& renderer = MakeTube(cable, 0);
    Step(3);
    EXPECT_EQ(renderer.Builder()->Extrusions().size(), 5u);
    EXPECT_EQ(log().Count(engine::LogLevel::Warning), 1u);
    EXPECT_TRUE(log().Contains(engine::LogLevel::Warning,
                               "CableExtrusionRenderer on 'CableTube': splineFactor 0 is below 1; "
                               "drawing with 1"));
}

// Four fragments give 3 * 4 + 1 = 13 sections and three give 9. From two fragments down to none
// the renderer leaves the mesh alone, so the tube last built stays on show.
TEST_F(CableExtrusionRendererTest, ACableThatRunsOutKeepsItsLastTube) {
    Cable& cable = testing_support::MakeStillCable(world(), *fragmentTemplate, 4);
    testing_support::Lay(cable, {{0, 0, 0}, {0, 0, -1}, {0, 0, -2}, {0, 0, -3}}, 1.0f);
    CableExtrusionRenderer& renderer = MakeTube(cable);
    Step();
    EXPECT_EQ(renderer.Builder()->Extrusions().size(), 13u);
    cable.RemoveFragmentFromLast();
    Step();
    EXPECT_EQ(renderer.Builder()->Extrusions().size(), 9u) << "three fragments still draw";
    // A copy, since a reference would follow the mesh through a rebuild and compare it with
    // itself. Reading it also brings the tube up to date before its version is noted.
    const std::vector<Vector3> lastShape = TubeMesh(renderer).Positions();
    const uint64_t version = TubeMesh(renderer).Version();

    for (int left = 2; left >= 0; --left) {
        cable.RemoveFragmentFromFirst();
        Step();
        EXPECT_EQ(TubeMesh(renderer).Version(), version) << left << " fragments: no rebuild";
        EXPECT_EQ(TubeMesh(renderer).Positions(), lastShape);
    }
}

// Frames that nobody reads the tube in (headless ones) build nothing; the first reader gets
// the tube of the fragments as they lie then.
TEST_F(CableExtrusionRendererTest, TheTubeIsBuiltWhenReadNotEveryFrame) {
    Cable& cable = testing_support::MakeStillCable(world(), *fragmentTemplate, 3);
    testing_support::Lay(cable, {{0, 0, 0}, {0, 0, -1}, {0, 0, -2}}, 1.0f);
    CableExtrusionRenderer& renderer = MakeTube(cable, 1);
    Step();
    // The reference is kept so that the version can be read later without asking the renderer for
    // the tube, which would itself start a build.
    const engine::Mesh& mesh = TubeMesh(renderer);
    const uint64_t built = mesh.Version();
    cable.Fragments()[2]->transform().SetPosition({1, 0, -2});
    Step(3);
    EXPECT_EQ(mesh.Version(), built) << "unread frames build nothing";
    // Reading the sections counts as a read: it builds with the moved fragment, and the version of
    // the same mesh object changes.
    ExpectMatrix(renderer.Builder()->Extrusions()[2], Expected(renderer, cable, 2.0f, 2), 2);
    EXPECT_NE(mesh.Version(), built);
}

// By truncation at factor 4, fragment 1 sets the scale of sections 4 to 7, whose vertices are 48
// to 95. Each of those rings must shrink to one point.
TEST_F(CableExtrusionRendererTest, AFragmentScaledToNothingPinchesTheTubeToAPoint) {
    Cable& cable = testing_support::MakeStillCable(world(), *fragmentTemplate, 3);
    testing_support::Lay(cable, {{0, 0, 0}, {0, 0, -1}, {0, 0, -2}}, 1.0f);
    cable.Fragments()[1]->transform().SetLocalScale(Vector3(0.0f));
    CableExtrusionRenderer& renderer = MakeTube(cable);
    Step();
    const engine::Mesh& mesh = TubeMesh(renderer);
    const Matrix4 toWorld = renderer.transform().LocalToWorldMatrix();
    for (size_t i = 4; i < 8; ++i) {  // the sections that take fragment 1's scale
        Vector3 centre = Vector3(toWorld * glm::vec4(mesh.Positions()[12 * i], 1.0f));
        for (size_t k = 1; k < 12; ++k)
            ExpectNear(Vector3(toWorld * glm::vec4(mesh.Positions()[12 * i + k], 1.0f)), centre);
    }
    // Faces of no area have no direction, and normalising a zero vector gives values that are not
    // finite. One such component is enough to spoil the sum, so a single check covers all three.
    for (const Vector3& n : mesh.Normals())
        EXPECT_TRUE(std::isfinite(n.x + n.y + n.z));
}

// The cable is taken away before the first frame, so no tube was ever built. A reader still gets a
// mesh, an empty one.
TEST_F(CableExtrusionRendererTest, MissingPartsDrawNothingAndReportNothing) {
    Cable& cable = testing_support::MakeStillCable(world(), *fragmentTemplate, 4);
    CableExtrusionRenderer& renderer = MakeTube(cable);
    renderer.cable = nullptr;
    Step(2);
    EXPECT_EQ(TubeMesh(renderer).VertexCount(), 0u);
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 0u);
}

class CableExtrusionRendererFiles : public testing_support::WorldFixture {};

TEST_F(CableExtrusionRendererFiles, FieldsLoadFromSceneFilesAndAFactorBelowOneIsRefused) {
    // The factor is spliced in as text, so the good and the bad scene differ in that one value.
    // The cable has no fragments, as only the loading of the fields is tested.
    const auto scene = [](const std::string& factor) {
        return R"({ "objects": [
            { "id": 1, "name": "Plug", "components": [
                { "type": "Cable", "id": 2, "fields": { "fragmentCount": 0 } } ] },
            { "id": 3, "name": "CableTube", "components": [
                { "type": "MeshFilter" }, { "type": "MeshRenderer" },
                { "type": "CableExtrusionRenderer", "fields": { "cable": { "ref": 2 },
                  "meshSourceToExtrude": { "primitive": "Polygon", "sides": 16 },
                  "splineFactor": )" +
               factor + " } } ] } ] }";
    };
    engine::SceneHandle good = LoadLevelFromText("Level01", scene("6"));
    ASSERT_TRUE(good.IsLoaded()) << (log().Lines().empty() ? "" : log().Lines().back().message);
    auto* renderer = good.Get()->RootObjects().at(1)->GetComponent<CableExtrusionRenderer>();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->splineFactor, 6);
    EXPECT_TRUE(renderer->cable);
    // Comparing addresses shows that the primitive in the file resolves to the store's shared
    // polygon of 16 sides, not to a copy of its own.
    EXPECT_EQ(renderer->meshSourceToExtrude.Get(),
              &world().Service<engine::ResourceStore>().SharedPolygon(16));

    RestartWorld();
    engine::SceneHandle bad = LoadLevelFromText("Level01", scene("0"));
    EXPECT_FALSE(bad.IsLoaded());
    // Places in the path count from zero: objects[1] is CableTube and components[2] its third
    // component. Unlike a 0 set at run time, which only warns, a 0 in the file refuses the whole
    // scene.
    EXPECT_TRUE(log().Contains(engine::LogLevel::Error,
                               "Scene \"Level01\" could not be loaded: scenes/Level01.json: "
                               "(file).objects[1].components[2].fields."
                               "splineFactor: expected a whole number from 1 to 256, got 0"))
        << (log().Lines().empty() ? "" : log().Lines().back().message);
}

}  // namespace
