// RoadPlacement from scene files: things put on a straight road and round a corner, facing
// along it; distances off the road refused with the file named and the object left alone.
#include <gtest/gtest.h>

#include "game/level/RoadPlacement.h"
#include "support/MathExpect.h"
#include "support/WorldFixture.h"

using engine::LogLevel;
using engine::SceneObject;
using engine::Vector3;
using testing_support::ExpectNear;

namespace {

class RoadPlacementTest : public testing_support::WorldFixture {
protected:
    // A scene with the road (`points`, placed by `roadTransform`) and one placed thing, a
    // holder at (1, 2, 3) with a child one unit above it.
    SceneObject& Load(const std::string& points, const std::string& roadTransform,
                      const std::string& placement) {
        // The arguments are pasted in as raw JSON. The points and the road transform must be whole
        // values, while the placement is a run of members without braces, because it follows the
        // road reference inside the fields object. The reference to id 2 ties the placement to the
        // road's spline.
        std::string text = R"({ "objects": [
            { "id": 1, "name": "Road", "transform": )" +
                           roadTransform + R"(,
              "components": [ { "type": "Spline", "id": 2, "fields": { "points": )" +
                           points + R"( } } ] },
            { "id": 3, "name": "Coil", "transform": { "position": [1, 2, 3] },
              "components": [ { "type": "RoadPlacement", "id": 4,
                                "fields": { "road": { "ref": 2 }, )" +
                           placement + R"( } } ],
              "children": [ { "id": 5, "name": "Mesh", "transform": { "position": [0, 1, 0] } } ] }
        ] })";
        engine::SceneHandle scene = OpenSceneFromText("Road", text);
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. The last log line is printed as the likely reason, with a guard for an empty
        // log.
        EXPECT_TRUE(scene.IsLoaded())
            << (log().Lines().empty() ? "" : log().Lines().back().message);
        // The road is root 0 and the holder root 1; the mesh is a child and not a root.
        return *scene.Get()->RootObjects().at(1);
    }
};

// Ten units along +z, then ten along +x: a right-angle corner at (0, 0, 10).
const char* STRAIGHT = R"([ { "type": "Linear", "position": [0, 0, 0] },
                            { "type": "Linear", "position": [0, 0, 10] } ])";
// The two legs add up to 20, the upper bound named in the refusal messages; distances past 10 lie
// on the second leg.
const char* CORNER = R"([ { "type": "Linear", "position": [0, 0, 0] },
                          { "type": "Linear", "position": [0, 0, 10] },
                          { "type": "Linear", "position": [10, 0, 10] } ])";
const char* AT_ORIGIN = R"({ "position": [0, 0, 0] })";

struct PlacementCase {
    const char* name;
    const char* points;
    const char* roadTransform;
    const char* placement;
    Vector3 position, forward, right;
};

// The expected position is the point at the given distance along the road, moved by the offset to
// the road's right and by the height upwards. In "round the corner", 15 is ten along z and five
// along x, giving (5, 0, 10); right there is -z, so an offset of 1 gives (5, 0, 9). On the turned
// road, 4 from (3, 0, 0) along x gives (7, 0, 0), and an offset of -1 along -z adds 1 to z.
TEST_F(RoadPlacementTest, PutsItsObjectOnTheRoadFacingAlongIt) {
    const PlacementCase cases[] = {
        {"straight, to the right",
         STRAIGHT,
         AT_ORIGIN,
         R"("distance": 4, "offset": 1.5)",
         {1.5f, 0, 4},
         {0, 0, 1},
         {1, 0, 0}},
        {"straight, left and up",
         STRAIGHT,
         AT_ORIGIN,
         R"("distance": 10, "offset": -1, "height": 0.5)",
         {-1, 0.5f, 10},
         {0, 0, 1},
         {1, 0, 0}},
        // The road's object moved and turned a quarter right: its +z runs along world +x.
        {"road object turned",
         STRAIGHT,
         R"({ "position": [3, 0, 0], "euler": [0, 90, 0] })",
         R"("distance": 4, "offset": -1)",
         {7, 0, 1},
         {1, 0, 0},
         {0, 0, -1}},
        {"round the corner",
         CORNER,
         AT_ORIGIN,
         R"("distance": 15, "offset": 1)",
         {5, 0, 9},
         {1, 0, 0},
         {0, 0, -1}},
        {"before the corner",
         CORNER,
         AT_ORIGIN,
         R"("distance": 5, "offset": -2)",
         {-2, 0, 5},
         {0, 0, 1},
         {1, 0, 0}},
        {"at the road's end",
         CORNER,
         AT_ORIGIN,
         R"("distance": 20)",
         {10, 0, 10},
         {1, 0, 0},
         {0, 0, -1}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case, so that the zero count of errors and warnings covers this case
        // alone.
        RestartWorld();
        SceneObject& coil = Load(c.points, c.roadTransform, c.placement);
        // Read without stepping a frame: the placing has to be done once the scene is open.
        ExpectNear(coil.transform().Position(), c.position, 1e-3f);
        ExpectNear(coil.transform().Forward(), c.forward, 1e-3f);
        ExpectNear(coil.transform().Right(), c.right, 1e-3f);
        // What the holder carries comes along: its child stands one unit above it.
        ExpectNear(coil.transform().Children().at(0)->Position(), c.position + Vector3(0, 1, 0),
                   1e-3f);
        EXPECT_EQ(log().Count(LogLevel::Error) + log().Count(LogLevel::Warning), 0u);
    }
}

// The two distances lie past either end of the road, while 20 itself is accepted in the test
// above. The first case also sets an offset, which must not be applied either.
TEST_F(RoadPlacementTest, ADistanceOffTheRoadIsRefusedNamingTheFile) {
    struct Refused {
        const char* placement;
        const char* message;
    } cases[] = {
        {R"("distance": 20.5, "offset": 1)",
         "scenes/Road.json: RoadPlacement on \"Coil\": distance 20.5 is outside the road (0 to "
         "20); it stays where it is"},
        {R"("distance": -1)",
         "scenes/Road.json: RoadPlacement on \"Coil\": distance -1 is outside the road (0 to "
         "20); it stays where it is"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.placement);
        RestartWorld();
        SceneObject& coil = Load(CORNER, AT_ORIGIN, c.placement);
        ExpectNear(coil.transform().Position(), {1, 2, 3});
        ASSERT_EQ(log().Count(LogLevel::Error), 1u);
        EXPECT_EQ(log().Lines().back().message, c.message);
    }
}

// The scene still loads, and the missing road is what gets reported. This message has no file name
// in front, unlike the refusals above.
TEST_F(RoadPlacementTest, WithNoRoadTheObjectStaysAndTheErrorSaysSo) {
    std::string text = R"({ "objects": [ { "id": 3, "name": "Coil",
        "transform": { "position": [1, 2, 3] },
        "components": [ { "type": "RoadPlacement", "id": 4, "fields": { "distance": 2 } } ] } ] })";
    engine::SceneHandle scene = OpenSceneFromText("Road", text);
    ASSERT_TRUE(scene.IsLoaded());
    ExpectNear(scene.Get()->RootObjects().at(0)->transform().Position(), {1, 2, 3});
    ASSERT_EQ(log().Count(LogLevel::Error), 1u);
    EXPECT_EQ(log().Lines().back().message,
              "RoadPlacement on \"Coil\": road is not set; Place does nothing");
}

}  // namespace
