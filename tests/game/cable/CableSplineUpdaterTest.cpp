/*
 * Checks how the updater turns a cable into spline points and a repeat count for the spline mesh.
 * After each frame the spline should hold one point per linked fragment, placed and sized from
 * that fragment's transform, and the mesh's first channel should repeat in step with the cable's
 * length. The cables here keep still, so the expected values follow directly from where the
 * fragments were laid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/mesh/MeshFilter.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineMesh.h"
#include "game/cable/CableSplineUpdater.h"
#include "support/MathExpect.h"
#include "support/WorldFixture.h"
#include "tests/game/cable/CableFixture.h"

using engine::Vector3;
using testing_support::ExpectNear;

namespace {

class CableSplineUpdaterTest : public testing_support::WorldFixture {
protected:
    CableSplineUpdater& Make(Cable& cable) {
        engine::SceneObject& drawn = Create("CableSpline");
        drawn.transform().SetPosition({0, 0, 5});  // points are handed over in world space
        spline = drawn.AddComponent<engine::Spline>().Get();
        drawn.AddComponent<engine::MeshFilter>();
        splineMesh = drawn.AddComponent<engine::SplineMesh>().Get();
        splineMesh->spline = spline;
        // The updater writes its repeat count to channel 0, so that channel has to exist before
        // the first frame.
        splineMesh->channels.resize(1);
        auto& updater = *drawn.AddComponent<CableSplineUpdater>();
        updater.cable = &cable;
        updater.spline = spline;
        updater.splineMesh = splineMesh;
        return updater;
    }

    engine::Spline* spline = nullptr;
    engine::SplineMesh* splineMesh = nullptr;
};

TEST_F(CableSplineUpdaterTest, EveryFragmentBecomesOneSmoothPointSizedByItsScale) {
    engine::SceneObject& fragment = Create("Fragment");
    Cable& cable = testing_support::MakeStillCable(world(), fragment, 3);
    testing_support::Lay(cable, {{0, 0, 0}, {1, 0, -1}, {2, 1, -2}}, 1.0f);
    cable.Fragments()[1]->transform().SetLocalScale(Vector3(0.5f));
    cable.Fragments()[2]->transform().SetLocalScale(Vector3(0.0f));
    Make(cable);
    Step();

    const std::vector<engine::SplinePoint>& points = spline->Points();
    ASSERT_EQ(points.size(), 3u);
    const Vector3 world[3] = {{0, 0, 0}, {1, 0, -1}, {2, 1, -2}};
    // A point's size is the length of the fragment's scale vector, not one of its components:
    // scale 1 gives the root of 3, about 1.73, scale 0.5 the root of 0.75, about 0.87, and scale 0
    // gives 0.
    const float sizes[3] = {std::sqrt(3.0f), std::sqrt(0.75f), 0.0f};
    for (size_t j = 0; j < 3; ++j) {
        // The spline keeps points in its object's local space, which lies 5 along z: fragment 1 at
        // z = -1 is stored at z = -6. Adding the offset is enough because the object is not
        // turned.
        ExpectNear(points[j].position + Vector3(0, 0, 5), world[j]);
        EXPECT_NEAR(points[j].size, sizes[j], 1e-5f) << j;
        EXPECT_EQ(points[j].type, engine::SplinePointType::Smooth);
        ExpectNear(points[j].normal, {0, -1, 0});
        EXPECT_EQ(points[j].colour, engine::Color(0.0f));
        EXPECT_EQ(points[j].tangentOut, Vector3(0.0f));
        EXPECT_EQ(points[j].tangentIn, Vector3(0.0f));
    }
}

TEST_F(CableSplineUpdaterTest, TheRepeatCountIsTheFactorTimesTheFragmentsTruncated) {
    engine::SceneObject& fragment = Create("Fragment");
    Cable& cable = testing_support::MakeStillCable(world(), fragment, 10);
    Make(cable);
    struct Case {
        int change, repeats;
    };
    // 10 -> 5, 11 -> 5 (5.5), 12 -> 6, then down to 9 -> 4 (4.5) and 1 -> 0.
    const Case cases[] = {{0, 5}, {1, 5}, {1, 6}, {-3, 4}, {-8, 0}, {-1, 0}};
    // The changes add up from case to case on one cable. The sign picks which of the two loops
    // runs, and the last case empties the cable, which must leave no points and a count of 0.
    for (const Case& c : cases) {
        for (int k = 0; k < c.change; ++k)
            cable.AddNewFragmentToLast();
        for (int k = 0; k > c.change; --k)
            cable.RemoveFragmentFromLast();
        Step();
        EXPECT_EQ(splineMesh->Channel(0).count, c.repeats)
            << cable.FragmentsLinked().size() << " fragments";
        EXPECT_EQ(spline->Points().size(), cable.FragmentsLinked().size());
    }
}

TEST_F(CableSplineUpdaterTest, AMissingReferenceIsReportedOnceAndNothingChanges) {
    engine::SceneObject& fragment = Create("Fragment");
    Cable& cable = testing_support::MakeStillCable(world(), fragment, 4);
    CableSplineUpdater& updater = Make(cable);
    updater.cable = nullptr;
    Step(3);
    EXPECT_TRUE(spline->Points().empty());
    // The channel still holds the count it started with. Three frames without a cable log one
    // error in all, not one per frame.
    EXPECT_EQ(splineMesh->Channel(0).count, 1);
    EXPECT_EQ(log().Count(engine::LogLevel::Error), 1u);
}

}  // namespace
