#include <gtest/gtest.h>

#include "PhysicsFixture.h"

using namespace engine;
using physics_test::ContactProbe;

namespace {

class MeshColliders : public physics_test::PhysicsFixture {
protected:
    /// A flat square of half size `half` in the XZ plane, centred on (x, 0, 0), in two triangles.
    static void MakeSquare(Mesh& mesh, float x, float half = 1.0f) {
        mesh.SetPositions(
            {{x - half, 0, -half}, {x - half, 0, half}, {x + half, 0, half}, {x + half, 0, -half}});
        mesh.SetTriangles({0, 1, 2, 0, 2, 3});
    }
    /// The same square in four triangles around its centre.
    static void MakeFan(Mesh& mesh) {
        mesh.SetPositions({{-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {0, 0, 0}});
        mesh.SetTriangles({0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4});
    }
    /// A kinematic trigger ball at `position`; its probe hears the mesh.
    ContactProbe& Sensor(Vector3 position) {
        SceneObject& sensor = Object("Sensor", position);
        AddSphere(sensor, 0.3f, true);
        AddBody(sensor, true);
        return Probe(sensor);
    }
};

TEST_F(MeshColliders, FollowTheMeshWhenItIsAssignedAgain) {
    Mesh mesh("Square");
    MakeSquare(mesh, 0.0f);
    SceneObject& floor = Object("Floor", {0, 0, 0});
    auto& collider = *floor.AddComponent<MeshCollider>();
    collider.SetMesh(&mesh);
    ContactProbe& probe = Sensor({0, 0, 0});
    Step(2);
    ASSERT_EQ(probe.Count("TriggerEnter"), 1);

    // Edited but not assigned again: the collider keeps the copy it has.
    MakeSquare(mesh, 5.0f);
    Step(2);
    EXPECT_EQ(probe.Count("TriggerExit"), 0);

    // Assigned again with the same triangles: refitted to the moved square.
    collider.SetMesh(&mesh);
    Step(1);
    EXPECT_EQ(probe.reports.back().event, "TriggerExit");

    // Other triangles back at the sensor: rebuilt.
    MakeFan(mesh);
    collider.SetMesh(&mesh);
    Step(1);
    EXPECT_EQ(probe.reports.back().event, "TriggerEnter");

    // A broken mesh is refused with an error; the previous shape stays.
    mesh.SetTriangles({0, 1, 99});
    collider.SetMesh(&mesh);
    Step(3);
    EXPECT_TRUE(log().Contains(
        LogLevel::Error,
        "MeshCollider on \"Floor\": mesh \"Square\" cannot be used: triangle index 2 is 99, "
        "outside 0..4; it keeps its previous shape"));
    EXPECT_EQ(log().Count(LogLevel::Error), 1u);
    EXPECT_EQ(probe.reports.back().event, "TriggerStay");

    // No mesh: nothing to touch.
    collider.SetMesh(nullptr);
    Step(1);
    EXPECT_EQ(probe.reports.back().event, "TriggerExit");
    Step(2);
    EXPECT_EQ(probe.reports.back().event, "TriggerExit");
}

TEST_F(MeshColliders, ScaleWithTheirObjectAndCarryDynamicBodies) {
    Mesh mesh("Square");
    MakeSquare(mesh, 0.0f);
    SceneObject& floor = Object("Floor", {0, 0, 0});
    floor.AddComponent<MeshCollider>()->SetMesh(&mesh);
    ContactProbe& outside = Sensor({1.5f, 0, 0});
    SceneObject& ball = Object("Ball", {0, 2, 0});
    AddSphere(ball, 0.5f);
    AddBody(ball);
    ContactProbe& ballProbe = Probe(ball);

    Step(100);
    EXPECT_EQ(outside.reports.size(), 0u);
    EXPECT_NEAR(ball.transform().Position().y, 0.5f, 0.02f) << "resting on the mesh";
    EXPECT_EQ(ballProbe.Count("CollisionEnter"), 1);

    floor.transform().SetLocalScale({2, 1, 2});  // the square now reaches x = 2
    Step(1);
    EXPECT_EQ(outside.Count("TriggerEnter"), 1);
}

}  // namespace
