/*
 * Checks the swept trail that a moving object leaves behind, from the recorded sections down to
 * the vertices shown. The scene tests write a scene as JSON text, load it, then move the object
 * and run a frame at a time; the extruder records sections as frames run and passes them to a
 * separate trail mesh object, whose vertex count shows how many have arrived. Later tests drive
 * that mesh component directly with placements made by hand, and the last one follows the smoothed
 * heading of a trail head.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/data/AssetLibrary.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/world/SceneObject.h"
#include "engine/world/Transform.h"
#include "game/meshops/ExtrudeMeshTrail.h"
#include "game/meshops/Extruder.h"
#include "support/MathExpect.h"
#include "support/WorldFixture.h"

namespace MeshOperations {
namespace {

using engine::Vector3;
using testing_support::ExpectNear;

// The trail mesh: a hexagon cross-section (E = 6 outline edges, V = 7 vertices).
constexpr const char* TRAIL_MESH = R"({ "id": 1, "name": "TrailMesh", "components": [
    { "type": "MeshFilter", "id": 2, "fields": { "mesh": { "primitive": "Polygon", "sides": 6 } } },
    { "type": "MeshRenderer" },
    { "type": "ExtrudedMesh", "id": 3, "fields": { "targetMeshFilter": { "ref": 2 } } } ] })";

// Each section adds 2E = 12 vertices, and 2V = 14 more come once however long the trail is: 1
// section gives 26, 2 give 38. With no sections the mesh is empty, so the 14 must not be counted
// there.
size_t VerticesFor(size_t sections) {
    return sections == 0 ? 0 : 12 * sections + 14;
}

class ExtruderTest : public testing_support::WorldFixture {
protected:
    // A scene of one moving object with an extruder; the trail mesh template is written out.
    std::string SceneText(float spacing, float maxLength) {
        // An ofstream creates no folders; without this the template would silently not be written.
        std::filesystem::create_directories(tempDir() / "templates");
        // The scene names this template, so the file has to exist before the text is loaded. The
        // stream is a temporary and closes at the end of the statement, which puts the content on
        // disk before the text is returned.
        std::ofstream(tempDir() / "templates/TrailMesh.json") << TRAIL_MESH;
        return R"({ "objects": [ { "id": 1, "name": "Mover", "components": [
            { "type": "Extruder", "fields": { "extrudedMeshTemplate": { "template": "TrailMesh" },
              "spacing": )" +
               std::to_string(spacing) + R"(, "maxLength": )" + std::to_string(maxLength) +
               " } } ] } ] }";
    }

    // The trail object already exists when this returns. The reference points into the loaded
    // scene, so it must not be used after the world restarts, the level unloads or the object is
    // destroyed.
    Extruder& Load(float spacing, float maxLength) {
        engine::SceneHandle scene = OpenSceneFromText("Trail", SceneText(spacing, maxLength));
        // The last log line is shown as the likely reason for a failed load; the check for an
        // empty log keeps back() from being called on an empty list.
        EXPECT_TRUE(scene.IsLoaded())
            << (log().Lines().empty() ? "" : log().Lines().back().message);
        return *scene.Get()->RootObjects().at(0)->GetComponent<Extruder>();
    }

    // Setting the position records nothing by itself; the extruder notices the move when the frame
    // runs. One call is therefore one frame, and in these tests it adds at most one section.
    void MoveTo(Extruder& extruder, Vector3 position) {
        extruder.transform().SetPosition(position);
        Step();
    }

    static size_t ShownVertices(const Extruder& extruder) {
        return extruder.GetExtrudedMesh()->Result()->VertexCount();
    }
};

TEST_F(ExtruderTest, ASectionIsRecordedOnceTheObjectHasMovedTheSpacing) {
    Extruder& extruder = Load(0.5f, 100.0f);
    ExtrudedMesh* trail = extruder.GetExtrudedMesh();
    ASSERT_NE(trail, nullptr);
    EXPECT_NE(&trail->sceneObject(), &extruder.sceneObject());
    EXPECT_EQ(trail->transform().Parent(), nullptr) << "a separate top-level object";
    EXPECT_EQ(ShownVertices(extruder), 0u) << "nothing shown until placements arrive";

    Step(3);
    EXPECT_TRUE(extruder.ExtrudedSections().empty()) << "standing still records nothing";
    MoveTo(extruder, {0, 0, 0.4f});
    EXPECT_TRUE(extruder.ExtrudedSections().empty());
    // The spacing is inclusive, and it is measured from the starting point. Measured from the 0.4
    // of the frame before, the move would be only 0.1 and nothing would be recorded.
    MoveTo(extruder, {0, 0, 0.5f});
    ASSERT_EQ(extruder.ExtrudedSections().size(), 1u);
    EXPECT_FLOAT_EQ(extruder.Length(), 0.5f);
    ExpectNear(extruder.ExtrudedSections()[0].Position(), {0, 0, 0.5f});
    EXPECT_EQ(ShownVertices(extruder), VerticesFor(1));
    // A jump of 1.0 covers two spacings but gives one section, at its end. The length still grows
    // by the whole jump: 0.5 + 1.0 = 1.5.
    MoveTo(extruder, {0, 0, 1.5f});
    EXPECT_EQ(extruder.ExtrudedSections().size(), 2u);
    EXPECT_FLOAT_EQ(extruder.Length(), 1.5f);
    EXPECT_EQ(ShownVertices(extruder), VerticesFor(2));
}

TEST_F(ExtruderTest, ASavedSceneLoadsBackWithOneTrailMesh) {
    Extruder& extruder = Load(0.5f, 100.0f);
    MoveTo(extruder, {0, 0, 1});
    // The trail object was made at load, so the saved text holds both objects and the reference
    // between them. Loading it must reuse that trail instead of making a second one.
    std::string saved =
        world().Service<engine::AssetLibrary>().SaveScene(extruder.sceneObject().scene());
    // From here on extruder is gone with its world; only the text carries over.
    RestartWorld();
    engine::SceneHandle again = OpenSceneFromText("Trail", saved);
    ASSERT_TRUE(again.IsLoaded()) << saved;
    // Saving straight after loading has to give the same text, so loading may not add an object or
    // alter a saved field.
    EXPECT_EQ(world().Service<engine::AssetLibrary>().SaveScene(*again.Get()), saved);
    std::vector<engine::SceneObject*> roots = again.Get()->RootObjects();
    ASSERT_EQ(roots.size(), 2u) << "the mover and its one trail mesh\n" << saved;
    EXPECT_EQ(roots[0]->GetComponent<Extruder>()->GetExtrudedMesh(),
              roots[1]->GetComponent<ExtrudedMesh>());
}

// The trail mesh belongs to the extruder's scene: a level with an extruder takes its trail
// with it when it goes, instead of leaving one more in the main scene at every load.
TEST_F(ExtruderTest, ALevelLoadAndUnloadLeavesNoTrailMeshBehind) {
    engine::SceneHandle level = LoadLevelFromText("Level01", SceneText(0.0f, 100.0f));
    engine::SceneHandle main = world().scenes().SceneByName("Main");
    ASSERT_TRUE(main.IsLoaded());
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE("load " + std::to_string(load));
        if (load > 1) {
            // The first pass uses the level loaded above. The second loads it again by its index
            // and needs a frame to finish; the old handle went invalid with the unload, so a new
            // one is looked up by name.
            world().scenes().LoadSceneAsync(1, engine::LoadSceneMode::Additive);
            Step();
            level = world().scenes().SceneByName("Level01");
        }
        ASSERT_TRUE(level.IsLoaded());
        auto& extruder = *level.Get()->RootObjects().at(0)->GetComponent<Extruder>();
        ExtrudedMesh* trail = extruder.GetExtrudedMesh();
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(&trail->sceneObject().scene(), level.Get());
        EXPECT_EQ(trail->transform().Parent(), nullptr) << "a separate top-level object";
        for (float z : {1.0f, 2.0f})
            MoveTo(extruder, {0, 0, z});
        EXPECT_EQ(ShownVertices(extruder), VerticesFor(2)) << "the trail works where it is";

        world().scenes().UnloadSceneAsync("Level01");
        ASSERT_TRUE(StepUntil([&] { return !level.IsValid(); }, 10));
        EXPECT_EQ(main.Get()->ObjectCount(), 0u) << "nothing left in the main scene";
        // A leftover could also sit outside the main scene, so each scene open to lookup is
        // searched for the template's name.
        for (engine::Scene* scene : world().scenes().ScenesForLookup())
            for (engine::SceneObject* object : scene->Objects())
                EXPECT_NE(object->Name(), "TrailMesh") << "in " << scene->Name();
    }
}

TEST_F(ExtruderTest, TheLengthStaysBoundedAndTheTailIsErased) {
    Extruder& extruder = Load(0.0f, 1.0f);
    Step();  // the starting point, no section
    for (int frame = 1; frame <= 6; ++frame) {
        // With spacing 0 each of these moves records a section. In frame 2 the length reaches 0.5
        // + 0.5 = 1.0, which is already the maximum, so the oldest section goes and takes its 0.5
        // along. One section and a length of 0.5 remain, and the same repeats in every later
        // frame.
        MoveTo(extruder, {0, 0, 0.5f * float(frame)});
        ASSERT_EQ(extruder.ExtrudedSections().size(), 1u) << "frame " << frame;
        EXPECT_FLOAT_EQ(extruder.Length(), 0.5f) << "frame " << frame;
        // The survivor is the newest section, at the object's present place, so erasing works from
        // the old end.
        ExpectNear(extruder.ExtrudedSections()[0].Position(), {0, 0, 0.5f * float(frame)});
        EXPECT_EQ(ShownVertices(extruder), VerticesFor(1));
    }

    // A lone section is erased without changing the length; an empty trail ignores erasing.
    extruder.RemoveExtrusionFromFirst();
    EXPECT_TRUE(extruder.ExtrudedSections().empty());
    EXPECT_FLOAT_EQ(extruder.Length(), 0.5f);
    EXPECT_EQ(ShownVertices(extruder), 0u);
    extruder.RemoveExtrusionFromFirst();
    EXPECT_FLOAT_EQ(extruder.Length(), 0.5f);

    extruder.update = false;
    MoveTo(extruder, {0, 0, 9});
    EXPECT_TRUE(extruder.ExtrudedSections().empty()) << "a cleared update flag freezes the trail";
}

TEST_F(ExtruderTest, NearestSectionLeavesOutTheNewestAndKeepsTheOlderOnATie) {
    Extruder& extruder = Load(0.0f, 100.0f);
    EXPECT_EQ(extruder.GetNearestSection({0, 0, 0}), nullptr);
    EXPECT_EQ(extruder.GetNearestSectionIndex({0, 0, 0}), -1);
    Step();
    for (float z : {1.0f, 2.0f, 3.0f, 4.0f})
        MoveTo(extruder, {0, 0, z});
    ASSERT_EQ(extruder.ExtrudedSections().size(), 4u);
    // The sections lie at z = 1, 2, 3 and 4 with indices 0 to 3. From z = 9 the closest would be
    // index 3, but the search ends before it and gives index 2.
    EXPECT_EQ(extruder.GetNearestSectionIndex({0, 0, 9}), 2) << "the newest (4) is never chosen";
    EXPECT_EQ(extruder.GetNearestSectionIndex({0, 0, 1.5f}), 0) << "a tie keeps the older";
    EXPECT_EQ(extruder.GetNearestSectionIndex({0, 0, 2.2f}), 1);
    EXPECT_EQ(extruder.GetNearestSection({0, 0, 2.2f}), &extruder.ExtrudedSections()[1]);
    EXPECT_EQ(extruder.GetIndexOfSection(extruder.ExtrudedSections()[3]), 3);
    EXPECT_EQ(extruder.GetIndexOfSection(ExtrudedSection(engine::Matrix4(1.0f))), -1);

    // Plain references would dangle after the next frame. A Ref turns false once its target is
    // destroyed, so both can still be tested then.
    engine::Ref<ExtrudedMesh> trail = extruder.GetExtrudedMesh();
    engine::Ref<Extruder> self = &extruder;
    // The section list is emptied at once, while the two components live on until the frame ends.
    extruder.DestroyAll();
    EXPECT_TRUE(extruder.ExtrudedSections().empty());
    EXPECT_TRUE(trail && self) << "destroyed at the end of the frame";
    Step();
    EXPECT_FALSE(trail);
    EXPECT_FALSE(self);
}

class ExtrudedMeshTest : public testing_support::WorldFixture {
protected:
    // Builds a mesh component on a square polygon outside any scene text. The filter is handed a
    // mesh that the resource store shares, so the component may not write into it.
    ExtrudedMesh& Make(Vector3 position, engine::Quaternion rotation, bool updateCollider) {
        engine::SceneObject& object = Create("Trail");
        object.transform().SetPosition(position);
        object.transform().SetRotation(rotation);
        auto& filter = *object.AddComponent<engine::MeshFilter>();
        filter.SetSharedMesh(&world().Service<engine::ResourceStore>().SharedPolygon(4));
        // Creation runs when the object becomes active, and it already needs the target filter and
        // the collider flag. On an active object AddComponent would run it with both still unset.
        object.SetActive(false);  // fields first, then the creation step
        auto& extruded = *object.AddComponent<ExtrudedMesh>();
        extruded.targetMeshFilter = &filter;
        extruded.updateCollider = updateCollider;
        object.SetActive(true);
        return extruded;
    }
};

TEST_F(ExtrudedMeshTest, ARotatedFilterObjectKeepsTheCrossSectionsLookAndBecomesUnrotated) {
    const engine::Quaternion turn = engine::AngleAxis(90.0f, engine::axis::UP);
    ExtrudedMesh& extruded = Make({0, 0, 0}, turn, false);
    const engine::Mesh& shared = world().Service<engine::ResourceStore>().SharedPolygon(4);
    // The object's rotation is moved into the vertices of the source mesh: corner 1 at (0.5, 0, 0)
    // becomes (0, 0, -0.5) while the transform returns to identity, so the cross-section looks the
    // same.
    EXPECT_TRUE(engine::SameRotation(extruded.transform().Rotation(), engine::IdentityRotation()));
    ASSERT_NE(extruded.SourceMesh(), nullptr);
    for (size_t k = 0; k < shared.VertexCount(); ++k)
        ExpectNear(extruded.SourceMesh()->Positions()[k], turn * shared.Positions()[k]);
    EXPECT_EQ(shared.Positions()[1], Vector3(0.5f, 0, 0)) << "the shared primitive is untouched";
    // The filter now shows the component's own result mesh, which stays empty until placements
    // come.
    EXPECT_EQ(extruded.Result(), extruded.targetMeshFilter->SharedMesh());
    EXPECT_EQ(extruded.Result()->VertexCount(), 0u);
}

TEST_F(ExtrudedMeshTest, WorldPlacementsAreCarriedIntoLocalSpaceAndTheColliderFollows) {
    ExtrudedMesh& extruded = Make({10, 0, 0}, engine::IdentityRotation(), true);
    ASSERT_NE(extruded.Collider(), nullptr) << "added on creation";
    const auto at = [](Vector3 p) {
        return engine::TRS(p, engine::IdentityRotation(), Vector3(1));
    };
    // Single placements are given in world space. With the object at x = 10, (10, 0, 5) becomes
    // (0, 0, 5) locally. The second call puts its placement in front, so the order is z = 2, then
    // z = 5.
    extruded.AddExtrusionFromLast(at({10, 0, 5}));
    extruded.AddExtrusionFromFirst(at({10, 0, 2}));
    // Each placement takes 2E = 8 vertices for the square, so vertex 0 belongs to the first
    // placement and vertex 8 to the second.
    const engine::Mesh& result = *extruded.Result();
    // Outline edge 0 of the square polygon runs corner 2 -> corner 1 (see the outline order).
    ExpectNear(result.Positions()[0], {0, 0.5f, 2});
    ExpectNear(result.Positions()[8], {0, 0.5f, 5});
    EXPECT_EQ(extruded.Collider()->mesh(), &result);

    std::vector<engine::Matrix4> local{at({0, 0, 1}), at({0, 0, 3}), at({0, 0, 4})};
    // This replaces the whole sequence. The reference taken earlier still sees the new vertices,
    // because the mesh is rewritten in place.
    extruded.UpdateExtrusions(local);
    ExpectNear(result.Positions()[0], {0, 0.5f, 1});  // whole sequences are already local
    EXPECT_EQ(result.VertexCount(), 8u * 3 + 10);
}

using ExtrudeMeshTrailTest = testing_support::WorldFixture;

TEST_F(ExtrudeMeshTrailTest, TurnsTowardItsPathOverSeveralFramesAndIgnoresSmallMoves) {
    auto& trail = *Create("Head").AddComponent<ExtrudeMeshTrail>();
    const auto facing = [&] { return trail.Rotation() * engine::axis::FORWARD; };
    trail.SetPosition({0.05f, 0, 0});  // under the threshold of 0.1: no new heading
    Step();
    ExpectNear(facing(), {0, 0, 1});

    trail.SetPosition({0.2f, 0, 0});
    Step();
    // One frame closes delta x rate = 0.02 x 7.5 = 15% of the turn.
    EXPECT_GT(facing().x, 0.1f);
    EXPECT_GT(facing().z, 0.9f);
    // The heading is kept while the object stands still, so the turn goes on. About 0.85^60, or
    // 0.00006, of the quarter turn is left, well inside the tolerance.
    Step(60);
    ExpectNear(facing(), {1, 0, 0}, 1e-3f);

    trail.SetPosition({-0.5f, 0, 0});  // a sudden reversal
    Step();
    // 15% of a half turn is 27 degrees, which leaves x near 0.89.
    EXPECT_GT(facing().x, 0.5f) << "still facing mostly the old way";
    Step(90);
    ExpectNear(facing(), {-1, 0, 0}, 1e-3f);
}

}  // namespace
}  // namespace MeshOperations
