/*
 * Checks a spline's shape, up vectors, arc lengths, point replacement and scene-file form against
 * worked values. The curve tests put points on a new object through Make, then query the component
 * by parameter (0 to 1) or by distance in world units. Distances are held to DenseLength, which
 * measures the spline's own positions, so it catches errors in the length table but not in the
 * shape; the point and tangent tests pin the shape. The file tests start from scene JSON instead,
 * so loading, saving, copying and error messages run end to end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "engine/data/AssetLibrary.h"
#include "engine/spline/Spline.h"
#include "support/SplinePoints.h"
#include "support/WorldFixture.h"

using namespace engine;
using Space = Spline::Space;

using testing_support::SplinePointAt;

namespace {

// Both handles are offsets from the point, not positions. `in` reaches back along the way the
// curve arrives, so {-1, 0, 0} makes it arrive heading +X.
SplinePoint Broken(Vector3 position, Vector3 in, Vector3 out) {
    SplinePoint point = SplinePointAt(position, SplinePointType::Broken);
    point.tangentIn = in;
    point.tangentOut = out;
    return point;
}

// Arc length from the start to parameter t, measured on a polyline of many chords through
// the spline's own positions: the truth the arc-length table is held to.
class DenseLength {
public:
    // Needs at least one chord, because At reads two neighbouring entries. Samples are in world
    // space and taken once, so the spline's transform must be set before this is built.
    explicit DenseLength(const Spline& spline, int chords = 20000) : _lengths(chords + 1, 0.0) {
        Vector3 previous = spline.Sample(0.0f).position;
        for (int i = 1; i <= chords; ++i) {
            Vector3 here = spline.Sample(float(i) / float(chords)).position;
            _lengths[i] = _lengths[i - 1] + double(glm::length(here - previous));
            previous = here;
        }
    }
    double Total() const { return _lengths.back(); }
    double At(float t) const {
        double index = double(t) * double(_lengths.size() - 1);
        // Holding the lower index to the last entry but one keeps below + 1 in range at t = 1:
        // with 20000 chords the index is 20000, below becomes 19999 and fraction 1, which gives
        // the total.
        size_t below = std::min(size_t(index), _lengths.size() - 2);
        double fraction = index - double(below);
        return _lengths[below] + (_lengths[below + 1] - _lengths[below]) * fraction;
    }

private:
    std::vector<double> _lengths;
};

class Splines : public testing_support::WorldFixture {
protected:
    // Each call makes a new object, so a test can hold two splines and compare them. Local points
    // equal world points until the test moves the object.
    Spline& Make(std::vector<SplinePoint> points, Space space = Space::Local) {
        auto& spline = *Create("Track").AddComponent<Spline>();
        spline.SetPoints(std::move(points), space);
        return spline;
    }
};

TEST_F(Splines, EveryPointTypePassesThroughItsPoints) {
    const std::vector<SplinePoint> cases[] = {
        {SplinePointAt({0, 0, 0}), SplinePointAt({3, 0, 10}), SplinePointAt({-3, 1, 20}),
         SplinePointAt({0, 0, 30})},
        {SplinePointAt({0, 0, 0}, SplinePointType::Linear),
         SplinePointAt({5, 0, 5}, SplinePointType::Linear), SplinePointAt({5, 0, 15})},
        {SplinePointAt({0, 0, 0}), Broken({2, 0, 8}, {-1, 0, 0}, {0, 0, 4}),
         SplinePointAt({0, 3, 12})},
        {SplinePointAt({0, 0, 0}), SplinePointAt({0, 0, 0}),
         SplinePointAt({1, 0, 4})},  // a repeated point
    };
    for (const auto& points : cases) {
        Spline& spline = Make(points);
        for (size_t i = 0; i < points.size(); ++i) {
            // Parameters are shared out evenly by segment, whatever the segments' lengths: point i
            // of n sits at i / (n - 1), so the second of four points is at 1/3.
            SplineSample sample = spline.Sample(float(i) / float(points.size() - 1));
            EXPECT_TRUE(Approximately(sample.position, points[i].position, 1e-4f)) << "point " << i;
            // The repeated point makes a segment of no length, where normalising the difference of
            // its ends would be 0 / 0. A unit tangent and up are still required there.
            EXPECT_NEAR(glm::length(sample.tangent), 1.0f, 1e-4f) << "point " << i;
            EXPECT_NEAR(glm::length(sample.up), 1.0f, 1e-4f) << "point " << i;
        }
    }
}

TEST_F(Splines, SmoothPointsBendWithoutCornersAndOtherTypesAsDocumented) {
    auto directionChange = [](const Spline& spline, float t) {
        // The dot of two unit tangents is the cosine of the turn between them: 1 for no turn, 0
        // for a right-angled corner. The limit of 0.999 allows about 2.6 degrees, since a smooth
        // curve also turns a little over this short step.
        return glm::dot(spline.Sample(t - 1e-3f).tangent, spline.Sample(t + 1e-3f).tangent);
    };
    // Unevenly spaced points given by position alone, as the cable gives them.
    Spline& smooth =
        Make({SplinePointAt({0, 0, 0}), SplinePointAt({0.5f, 0, 1}), SplinePointAt({4, 0, 6}),
              SplinePointAt({4, 2, 7}), SplinePointAt({-3, 0, 15})});
    for (float t : {0.25f, 0.5f, 0.75f})
        EXPECT_GT(directionChange(smooth, t), 0.999f) << "t " << t;
    // The curve stays between its points instead of looping away on the short segments.
    for (int i = 0; i <= 100; ++i) {
        Vector3 p = smooth.Sample(i / 100.0f).position;
        EXPECT_TRUE(p.x > -3.5f && p.x < 4.5f && p.z > -0.5f && p.z < 15.5f) << "t " << i / 100.0f;
    }

    // Mirrored: the given out-tangent sets the direction through the point; tangentIn is ignored.
    SplinePoint mirrored = SplinePointAt({0, 0, 5});
    mirrored.tangentOut = {2, 0, 0};
    Spline& given = Make({SplinePointAt({0, 0, 0}), mirrored, SplinePointAt({0, 0, 10})});
    EXPECT_TRUE(Approximately(given.Sample(0.5f).tangent, {1, 0, 0}, 1e-4f));
    // Far from the mirror of tangentOut, {-2, 0, 0}, so using it would shift the incoming half of
    // the curve, which the samples at 0.2 and 0.4 cover.
    mirrored.tangentIn = {0, 7, 7};
    Spline& ignoring = Make({SplinePointAt({0, 0, 0}), mirrored, SplinePointAt({0, 0, 10})});
    for (float t : {0.2f, 0.4f, 0.6f, 0.8f})
        EXPECT_TRUE(Approximately(ignoring.Sample(t).position, given.Sample(t).position))
            << "t " << t;

    // Linear points: a straight line, travelled at an even pace.
    Spline& line = Make({SplinePointAt({0, 0, 0}, SplinePointType::Linear),
                         SplinePointAt({4, 0, 8}, SplinePointType::Linear)});
    // Three tenths of the way on both axes: 0.3 * 4 = 1.2 and 0.3 * 8 = 2.4. A curve that eased in
    // and out would be right at 0.5 but miss here.
    EXPECT_TRUE(Approximately(line.Sample(0.3f).position, {1.2f, 0, 2.4f}, 1e-5f));

    // Broken: the way in and the way out are each the point's own handle.
    Spline& corner = Make({SplinePointAt({-5, 0, 5}), Broken({0, 0, 5}, {-1, 0, 0}, {0, 0, 1}),
                           SplinePointAt({0, 0, 10})});
    // Sampled just off 0.5, because the two sides have different directions and the corner itself
    // can report only one of them.
    EXPECT_TRUE(Approximately(corner.Sample(0.5f - 1e-4f).tangent, {1, 0, 0}, 1e-2f));
    EXPECT_TRUE(Approximately(corner.Sample(0.5f + 1e-4f).tangent, {0, 0, 1}, 1e-2f));
}

// The segments run straight along +Z, so only the normals decide up. The expected value is the
// blended normal without its part along the tangent, at unit length: {0, 1, 1} loses its Z part
// and becomes {0, 1, 0}.
TEST_F(Splines, UpFollowsTheNormalsPerpendicularToTheTangent) {
    struct Case {
        const char* name;
        Vector3 normalA, normalB;
        float t;
        Vector3 tangent, up;
    };
    // Half of a quarter turn: at 45 degrees both parts of the unit vector are sqrt(0.5), about
    // 0.707.
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"upright", {0, 1, 0}, {0, 1, 0}, 0.5f, {0, 0, 1}, {0, 1, 0}},
        {"leaning normal is straightened", {0, 1, 1}, {0, 1, 1}, 0.5f, {0, 0, 1}, {0, 1, 0}},
        {"half way between two normals", {0, 1, 0}, {1, 0, 0}, 0.5f, {0, 0, 1}, {h, h, 0}},
        {"upside down, as the cable gives it",
         {0, -1, 0},
         {0, -1, 0},
         0.25f,
         {0, 0, 1},
         {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SplinePoint a = SplinePointAt({0, 0, 0}, SplinePointType::Linear),
                    b = SplinePointAt({0, 0, 10}, SplinePointType::Linear);
        a.normal = c.normalA;
        b.normal = c.normalB;
        SplineSample sample = Make({a, b}).Sample(c.t);
        EXPECT_TRUE(Approximately(sample.tangent, c.tangent, 1e-5f)) << c.name;
        EXPECT_TRUE(Approximately(sample.up, c.up, 1e-5f)) << c.name;
    }
    // A normal along the curve still gives a unit up at right angles to it.
    SplinePoint a = SplinePointAt({0, 0, 0}, SplinePointType::Linear),
                b = SplinePointAt({0, 0, 10}, SplinePointType::Linear);
    // Removing the part along the tangent leaves nothing here, so up has to come from elsewhere.
    // The checks leave its direction open and ask only for unit length and a right angle.
    a.normal = b.normal = {0, 0, 1};
    SplineSample sample = Make({a, b}).Sample(0.5f);
    EXPECT_NEAR(glm::length(sample.up), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::dot(sample.up, sample.tangent), 0.0f, 1e-5f);
}

TEST_F(Splines, DistancesAreWithinOnePercentOfTheTrueArcLength) {
    struct Case {
        const char* name;
        std::vector<SplinePoint> points;
        Vector3 scale;
        Vector3 euler;
    };
    const Case cases[] = {
        {"gentle road",
         {SplinePointAt({0, 0, 0}), SplinePointAt({3, 0, 10}), SplinePointAt({-3, 0, 20}),
          SplinePointAt({0, 0, 30})},
         {1, 1, 1},
         {0, 0, 0}},
        {"bunched points and long handles",
         {SplinePointAt({0, 0, 0}), SplinePointAt({0.2f, 0, 0.3f}),
          Broken({5, 2, 8}, {0, 0, -6}, {8, 0, 0}), SplinePointAt({5.1f, 2, 8.2f}),
          SplinePointAt({-4, 0, 20}, SplinePointType::Linear), SplinePointAt({-4, 0, 21})},
         {1, 1, 1},
         {0, 0, 0}},
        {"scaled and turned object",
         {SplinePointAt({0, 0, 0}), SplinePointAt({3, 0, 10}), SplinePointAt({-3, 2, 20}),
          SplinePointAt({0, 0, 30})},
         {2, 0.5f, 3},
         {0, 30, 10}},
    };
    for (const Case& c : cases) {
        Spline& spline = Make(c.points);
        // Scale and turn must be in place before DenseLength samples world positions. {2, 0.5, 3}
        // stretches each axis differently, so no single factor turns the local length into the
        // world one.
        spline.transform().SetLocalScale(c.scale);
        spline.transform().SetLocalEulerAngles(c.euler);
        DenseLength truth(spline);
        const double length = truth.Total();
        EXPECT_NEAR(spline.Length(), length, 0.01 * length) << c.name;
        for (int i = 0; i <= 40; ++i) {
            // Length is held only to within one percent of the truth, so the last distance may lie
            // slightly past the table's own end and must still give a usable parameter.
            float distance = float(length * i / 40.0);
            float t = spline.ParameterAtDistance(distance);
            EXPECT_NEAR(truth.At(t), distance, 0.01 * length) << c.name << " at " << distance;
            // This compares two routes to a position with each other, not with the truth, so its
            // tolerance can be much tighter than one percent of the length.
            EXPECT_TRUE(Approximately(spline.SampleAtDistance(distance).position,
                                      spline.Sample(t).position, 1e-3f))
                << c.name << " at " << distance;
            float u = i / 40.0f;
            EXPECT_NEAR(spline.DistanceAtParameter(u), truth.At(u), 0.01 * length)
                << c.name << " at t " << u;
        }
    }
}

TEST_F(Splines, LengthsFollowTheObjectsScaleNotItsPlacement) {
    Spline& spline = Make({SplinePointAt({0, 0, 0}, SplinePointType::Linear),
                           SplinePointAt({0, 0, 10}, SplinePointType::Linear)});
    EXPECT_NEAR(spline.Length(), 10.0f, 1e-4f);
    spline.transform().SetPosition({5, 5, 5});
    spline.transform().SetEulerAngles({0, 90, 0});
    EXPECT_NEAR(spline.Length(), 10.0f, 1e-4f);
    // The 90 degree yaw turns local +Z into world +X, so 4 units along from {5, 5, 5} is {9, 5,
    // 5}.
    EXPECT_TRUE(Approximately(spline.SampleAtDistance(4.0f).position, {9, 5, 5}, 1e-4f));
    SceneObject& parent = Create("Parent");
    parent.transform().SetLocalScale({2, 2, 2});
    // With false the spline keeps its local values, so the parent's scale reaches it and 10
    // becomes 20. The points are not set again, so the length has to react to the transform as
    // well as to SetPoints.
    spline.transform().SetParent(&parent.transform(), false);
    EXPECT_NEAR(spline.Length(), 20.0f, 1e-3f);  // the table is rebuilt for the new scale
}

TEST_F(Splines, PointsReplacedInWorldOrLocalSpace) {
    Spline& spline = Make({});
    Transform& t = spline.transform();
    t.SetPosition({10, 0, 0});
    t.SetEulerAngles({0, 90, 0});
    t.SetLocalScale({2, 2, 2});
    SplinePoint a = SplinePointAt({10, 0, 0}), b = SplinePointAt({10, 0, 20});
    a.tangentOut = {0, 0, 5};  // a world direction: straight ahead along world +Z
    b.normal = {0, 0, -1};

    uint64_t before = spline.ChangeCount();
    // World points are converted with the transform as it stands now, so placement comes first. b
    // lies 20 along world +Z from the object; undoing the yaw and the scale of 2 stores it as
    // {-10, 0, 0}.
    spline.SetPoints({a, b}, Space::World);
    EXPECT_GT(spline.ChangeCount(), before);
    EXPECT_TRUE(Approximately(spline.Sample(0.0f).position, a.position, 1e-4f));
    EXPECT_TRUE(Approximately(spline.Sample(1.0f).position, b.position, 1e-4f));
    // Handles have to be converted along with positions: {0, 0, 5} kept as a local direction would
    // come out along world +X.
    EXPECT_TRUE(Approximately(spline.Sample(0.0f).tangent, {0, 0, 1}, 1e-4f));
    EXPECT_TRUE(
        Approximately(spline.Points()[1].position, t.InverseTransformPoint(b.position), 1e-4f));
    EXPECT_NEAR(spline.Length(), 20.0f, 1e-2f);  // world units

    before = spline.ChangeCount();
    spline.SetPoints({a, b}, Space::Local);
    EXPECT_GT(spline.ChangeCount(), before);
    EXPECT_TRUE(Approximately(spline.Points()[1].position, b.position));
    EXPECT_TRUE(Approximately(spline.Sample(1.0f, Space::Local).position, b.position, 1e-4f));
    EXPECT_TRUE(Approximately(spline.Sample(1.0f).position, t.TransformPoint(b.position), 1e-3f));
    EXPECT_NEAR(spline.Length(), 40.0f, 2e-2f);  // 20 local units at scale 2
}

TEST_F(Splines, EmptyAndSinglePointSplinesStayPut) {
    Spline& spline = Make({});
    spline.transform().SetPosition({1, 2, 3});
    spline.transform().SetEulerAngles({0, 90, 0});
    // With no points the spline answers with its object's own position and forward direction,
    // which the yaw turns to {1, 0, 0}.
    SplineSample empty = spline.SampleAtDistance(5.0f);
    EXPECT_TRUE(Approximately(empty.position, {1, 2, 3}, 1e-5f));
    EXPECT_TRUE(Approximately(empty.tangent, {1, 0, 0}, 1e-5f));
    EXPECT_EQ(spline.Length(), 0.0f);
    spline.SetPoints({SplinePointAt({0, 0, 4})}, Space::Local);
    // A single point answers for the whole parameter range. The yaw turns local {0, 0, 4} into
    // world {4, 0, 0}, which is added to {1, 2, 3}.
    EXPECT_TRUE(Approximately(spline.Sample(0.7f).position, {5, 2, 3}, 1e-5f));
    EXPECT_EQ(spline.Length(), 0.0f);
    // There is no length to take a share of, so the answer must be exactly 0 and not the result of
    // a division by zero.
    EXPECT_EQ(spline.ParameterAtDistance(1.0f), 0.0f);
}

// Points in scene files ------------------------------------------------------------------

class SplineFiles : public testing_support::WorldFixture {
protected:
    AssetLibrary& library() { return world().Service<AssetLibrary>(); }

    // Loads `text` as scene 1 in a later frame, as a level load would.
    Spline* Load(const std::string& text) {
        // A refused load gives null, which the test of bad points relies on; other callers must
        // check for it before using the result.
        SceneHandle road = LoadLevelFromText("Road", text);
        if (!road.IsLoaded()) return nullptr;
        return road.Get()->RootObjects().at(0)->GetComponent<Spline>();
    }

    // `points` is pasted in as raw JSON, so a case can hold wrong members on purpose. With one
    // object and one component, error paths lead through objects[0].components[0].fields.points.
    static std::string SceneWith(const std::string& points) {
        return R"({ "objects": [ { "id": 1, "name": "Road", "components": [
                    { "type": "Spline", "id": 2, "fields": { "points": )" +
               points + " } } ] } ] }";
    }
};

TEST_F(SplineFiles, PointsLoadSaveAndCopyWhole) {
    Spline* spline = Load(SceneWith(R"([
        { "position": [0, 0, 0] },
        { "type": "Broken", "position": [0, 0, 10], "normal": [0, -1, 0], "size": 1.5,
          "colour": [1, 0, 0, 1], "tangentIn": [0, 0, -2], "tangentOut": [3, 0, 0] } ])"));
    ASSERT_NE(spline, nullptr) << (log().Lines().empty() ? "" : log().Lines().back().message);
    ASSERT_EQ(spline->Points().size(), 2u);
    EXPECT_EQ(spline->Points()[0], SplinePoint{});  // left-out members keep their defaults
    const SplinePoint& second = spline->Points()[1];
    EXPECT_EQ(second.type, SplinePointType::Broken);
    EXPECT_EQ(second.normal, Vector3(0, -1, 0));
    EXPECT_EQ(second.size, 1.5f);
    EXPECT_EQ(second.colour, Color(1, 0, 0, 1));
    EXPECT_EQ(second.tangentIn, Vector3(0, 0, -2));
    EXPECT_EQ(second.tangentOut, Vector3(3, 0, 0));
    EXPECT_NEAR(spline->Length(), 10.0f, 2.0f);

    // Taken as a copy, because RestartWorld replaces the world this spline lives in. The scene
    // must be saved before that call for the same reason.
    const std::vector<SplinePoint> original = spline->Points();
    std::string saved = library().SaveScene(spline->sceneObject().scene());
    RestartWorld();
    Spline* reloaded = Load(saved);
    ASSERT_NE(reloaded, nullptr) << (log().Lines().empty() ? "" : log().Lines().back().message);
    EXPECT_EQ(reloaded->Points(), original);

    Spline& copy = *world().Instantiate(reloaded->sceneObject())->GetComponent<Spline>();
    EXPECT_EQ(copy.Points(), reloaded->Points());
    EXPECT_FLOAT_EQ(copy.Length(), reloaded->Length());
}

TEST_F(SplineFiles, BadPointsFailTheLoadNamingThePlace) {
    struct Case {
        const char* name;
        const char* points;
        const char* message;
    };
    const Case cases[] = {
        {"misspelt member", R"([ { "position": [0, 0, 0] }, { "tangetIn": [0, 0, 1] } ])",
         "scenes/Road.json: (file).objects[0].components[0].fields.points[1].tangetIn: unknown key "
         "\"tangetIn\""},
        {"not an object", R"([ [0, 0, 0] ])",
         "scenes/Road.json: (file).objects[0].components[0].fields.points[0]: expected an object, "
         "got an array"},
        {"short vector", R"([ { "position": [0, 0] } ])",
         "scenes/Road.json: (file).objects[0].components[0].fields.points[0].position: expected an "
         "array of 3 numbers"},
        {"unknown type", R"([ { "type": "Curly" } ])",
         "scenes/Road.json: (file).objects[0].components[0].fields.points[0].type: expected one of "
         "Smooth, Broken, Linear"},
    };
    for (const Case& c : cases) {
        // A fresh world for each case also starts a fresh log; otherwise the second case would
        // count two errors where exactly one is expected.
        RestartWorld();
        EXPECT_EQ(Load(SceneWith(c.points)), nullptr) << c.name;
        EXPECT_FALSE(world().scenes().SceneByName("Road").IsValid()) << c.name;
        ASSERT_EQ(log().Count(LogLevel::Error), 1u) << c.name;
        // A partial match, so the logged line may carry more text around it. Indices in the path
        // count from 0: the misspelt member is in the second point, hence points[1].
        EXPECT_NE(log().Lines().back().message.find(c.message), std::string::npos)
            << c.name << ": " << log().Lines().back().message;
    }
}

}  // namespace
