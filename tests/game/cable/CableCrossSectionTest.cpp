/*
 * Activates an object holding a cross section of radius 0.1 and eight sides, and checks that its
 * renderer receives a polygon whose farthest point lies at that radius, and that destroying the
 * object brings the resource store back to its earlier mesh count.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/mesh/ResourceStore.h"
#include "game/cable/CableCrossSection.h"
#include "game/cable/CableExtrusionRenderer.h"
#include "support/WorldFixture.h"

namespace {

using CableCrossSectionTest = testing_support::WorldFixture;

TEST_F(CableCrossSectionTest, TheRendererGetsAPolygonOfTheRadiusThatGoesWithTheComponent) {
    engine::SceneObject& object = Create("CableTube");
    object.SetActive(false);
    auto& renderer = *object.AddComponent<CableExtrusionRenderer>();
    auto& section = *object.AddComponent<CableCrossSection>();
    section.renderer = &renderer;
    section.sides = 8;
    section.radius = 0.1f;
    // Counted while the object is still inactive, so a polygon that outlives the object shows as a
    // difference.
    size_t before = world().Service<engine::ResourceStore>().Count();
    object.SetActive(true);

    ASSERT_TRUE(renderer.meshSourceToExtrude);
    float farthest = 0.0f;
    for (const engine::Vector3& p : renderer.meshSourceToExtrude->Positions())
        farthest = std::max(farthest, glm::length(p));
    EXPECT_NEAR(farthest, 0.1f, 1e-6f);
    EXPECT_GE(renderer.meshSourceToExtrude->VertexCount(), 8u);

    world().Destroy(&object);
    Step();
    EXPECT_EQ(world().Service<engine::ResourceStore>().Count(), before);
}

}  // namespace
