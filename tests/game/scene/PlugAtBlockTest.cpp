// The shipped plug rig, obstacle and phone (the test copies assets/templates and assets/data
// into its own folder) on a track of its own, the cable drawn as the levels draw it: where
// the plug stops against what is drawn in its way, and how the cable lies behind it then.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

#include "engine/data/AssetLibrary.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/spline/TrackFollower.h"
#include "game/cable/Cable.h"
#include "game/cable/CableExtrusionRenderer.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInputData.h"
#include "support/TestAssets.h"
#include "support/WorldFixture.h"

using engine::Matrix4;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;
namespace fs = std::filesystem;

namespace {

// A straight run, then a bend of `degrees` (positive turns right) over `bend` units, then
// straight on; a point every unit, with the handles of an even arc.
struct Track {
    float straight = 30.0f;
    float bend = 0.0f;
    float degrees = 0.0f;
};

std::string TrackPoints(const Track& track) {
    std::ostringstream text;
    text << "[";
    float x = 0.0f, z = 0.0f;
    const int count = int(track.straight + track.bend) + 20;
    for (int i = 0; i <= count; ++i) {
        auto heading = [&](float s) {
            float into = std::clamp(s - track.straight, 0.0f, track.bend);
            return track.bend > 0.0f ? glm::radians(track.degrees) * into / track.bend : 0.0f;
        };
        float h = heading(float(i));
        text << (i ? "," : "") << "{\"position\": [" << x << ", 0, " << z << "], \"tangentOut\": ["
             << std::sin(h) / 3.0f << ", 0, " << std::cos(h) / 3.0f << "]}";
        for (int k = 0; k < 100; ++k) {  // on to the next point, finely
            float mid = heading(float(i) + (float(k) + 0.5f) / 100.0f);
            x += std::sin(mid) / 100.0f;
            z += std::cos(mid) / 100.0f;
        }
    }
    text << "]";
    return text.str();
}

// The drawn box of a mesh: its bounds' corners in world space.
std::vector<Vector3> DrawnCorners(const SceneObject& object) {
    const engine::Bounds& bounds =
        object.GetComponent<engine::MeshFilter>()->SharedMesh()->GetBounds();
    const Matrix4 toWorld = object.transform().LocalToWorldMatrix();
    std::vector<Vector3> corners;
    for (int i = 0; i < 8; ++i) {
        Vector3 local(i & 1 ? bounds.max.x : bounds.min.x, i & 2 ? bounds.max.y : bounds.min.y,
                      i & 4 ? bounds.max.z : bounds.min.z);
        corners.push_back(Vector3(toWorld * engine::Vector4(local, 1.0f)));
    }
    return corners;
}

// The gap between two drawn boxes along the face normals of both (negative: the overlap).
// For boxes that meet face first, as the plug meets what stops it, that is their distance.
float Gap(const SceneObject& a, const SceneObject& b) {
    const std::vector<Vector3> ca = DrawnCorners(a), cb = DrawnCorners(b);
    float gap = -std::numeric_limits<float>::infinity();
    for (const SceneObject* side : {&a, &b}) {
        const engine::Transform& t = side->transform();
        for (Vector3 axis : {t.Right(), t.Up(), t.Forward()}) {
            auto span = [&](const std::vector<Vector3>& corners) {
                std::pair<float, float> s{INFINITY, -INFINITY};
                for (const Vector3& c : corners) {
                    s.first = std::min(s.first, glm::dot(c, axis));
                    s.second = std::max(s.second, glm::dot(c, axis));
                }
                return s;
            };
            auto [aLow, aHigh] = span(ca);
            auto [bLow, bHigh] = span(cb);
            gap = std::max({gap, bLow - aHigh, aLow - bHigh});
        }
    }
    return gap;
}

class PlugAtBlock : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        delta = 1.0 / 60.0;
        const fs::path shipped = testing_support::TestAssets("../assets");
        fs::copy(shipped / "templates", tempDir() / "templates", fs::copy_options::recursive);
        fs::copy(shipped / "data", tempDir() / "data", fs::copy_options::recursive);
    }

    /// The rig on `track` with the template `thing` placed `distance` along it and `offset`
    /// to its right.
    void Open(const Track& track, const std::string& thing, float distance, float offset) {
        std::ostringstream scene;
        scene << R"({ "objects": [
            { "id": 10, "name": "Track", "components": [
                { "type": "Spline", "id": 11, "fields": { "points": )"
              << TrackPoints(track) << R"( } } ] },
            { "template": "PlugRig", "id": 40, "overrides": [
                { "ref": 2, "fields": { "spline": { "ref": 11 } } } ] },
            { "id": 100, "name": "Holder", "components": [
                { "type": "RoadPlacement", "id": 101, "fields": {
                    "road": { "ref": 11 }, "distance": )"
              << distance << R"(, "offset": )" << offset << R"( } } ],
              "children": [ { "template": ")"
              << thing << R"(", "id": 102 } ] },
            { "id": 50, "name": "CableTube", "components": [
                { "type": "MeshFilter", "id": 51 },
                { "type": "MeshRenderer", "id": 52 },
                { "type": "CableExtrusionRenderer", "id": 53, "fields": {
                    "cable": { "ref": "40/14" },
                    "meshSourceToExtrude": { "primitive": "Polygon", "sides": 12 } } },
                { "type": "CableCrossSection", "id": 54, "fields": {
                    "renderer": { "ref": 53 }, "radius": 0.13 } } ] }
        ] })";
        ASSERT_TRUE(OpenSceneFromText("Run", scene.str()).IsLoaded());
        cable = world().FindFirstOfType<Cable>();
        follower = world().FindFirstOfType<engine::TrackFollower>();
        tube = world().FindFirstOfType<CableExtrusionRenderer>();
        ASSERT_TRUE(cable && follower && tube);
        plug = &cable->sceneObject();
        plugParts = {Named("PlugBody"), Named("PlugHead")};
        thingParts.clear();
        for (const char* name : {"Obstacle", "PhoneBody", "Screen"})
            if (SceneObject* part = Named(name)) thingParts.push_back(part);
    }
    SceneObject* Named(const std::string& name) {
        for (SceneObject* object : world().scenes().SceneByName("Run").Get()->Objects())
            if (object->Name() == name && object->GetComponent<engine::MeshFilter>()) return object;
        return nullptr;
    }
    /// The smallest gap between what is drawn of the plug and of the thing in its way.
    float DrawnGap() const {
        float gap = INFINITY;
        for (const SceneObject* part : plugParts)
            for (const SceneObject* other : thingParts)
                gap = std::min(gap, Gap(*part, *other));
        return gap;
    }
    void Steer(float horizontal) {
        plug->GetComponent<PlayerController>()->playerInputData->Horizontal = horizontal;
    }

    /// Runs until the plug has stood still for a frame (at most `limit` frames) and returns
    /// the gap at the first frame it stood where it stays; NaN if it never stopped.
    float RunToStop(int limit = 600) {
        Vector3 last = plug->transform().Position();
        float lastGap = DrawnGap();
        bool moved = false;
        for (int frame = 0; frame < limit; ++frame) {
            Step(1);
            Vector3 now = plug->transform().Position();
            bool still = glm::length(now - last) < 1e-5f;
            if (still && moved) return lastGap;
            moved = moved || !still;
            last = now;
            lastGap = DrawnGap();
        }
        return NAN;
    }

    Cable* cable = nullptr;
    engine::TrackFollower* follower = nullptr;
    CableExtrusionRenderer* tube = nullptr;
    SceneObject* plug = nullptr;
    std::vector<SceneObject*> plugParts;
    std::vector<SceneObject*> thingParts;
};

constexpr Track STRAIGHT{};
constexpr Track BEND{4.0f, 12.0f, 60.0f};  // radius 11.5, a little tighter than the levels'

// The obstacle is 0.9 wide; the plug's body 0.6 and its head, ahead of the body, 0.3. Each
// row drives the plug along its track with no steering.
TEST_F(PlugAtBlock, WhatIsDrawnInItsWayStopsThePlugWhereItTouches) {
    struct Case {
        const char* name;
        Track track;
        const char* thing;
        float distance, offset;
        bool stops;
    } cases[] = {
        {"head-on", STRAIGHT, "Obstacle", 6.0f, 0.0f, true},
        // The block's near edge 0.18 from the middle: beside the head, before the body.
        {"its edge before the body", STRAIGHT, "Obstacle", 6.0f, 0.63f, true},
        // It passes 0.05 beside the body: nothing stops it.
        {"to the side", STRAIGHT, "Obstacle", 6.0f, 0.80f, false},
        {"at a bend", BEND, "Obstacle", 9.0f, 0.0f, true},
        {"at a bend, its edge before the body", BEND, "Obstacle", 9.0f, -0.63f, true},
        {"a phone head-on", STRAIGHT, "Phone", 6.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RestartWorld();
        delta = 1.0 / 60.0;
        Open(c.track, c.thing, c.distance, c.offset);
        ASSERT_FALSE(thingParts.empty());
        if (!c.stops) {
            float nearest = INFINITY;
            for (int frame = 0; frame < 180; ++frame) {
                Step(1);
                nearest = std::min(nearest, DrawnGap());
            }
            EXPECT_GT(follower->Distance(), c.distance + 2.0f)
                << "stopped with a gap of " << nearest;
            EXPECT_GT(nearest, 0.04f);
            continue;
        }
        float gap = RunToStop();
        ASSERT_FALSE(std::isnan(gap)) << "never stopped";
        EXPECT_FALSE(follower->IsEnabled());
        EXPECT_LE(std::abs(gap), 0.02f) << "gap " << gap;
        // Held there, it stays out of what stopped it.
        for (int frame = 0; frame < 60; ++frame) {
            Step(1);
            EXPECT_GE(DrawnGap(), -0.02f) << "frame " << frame;
        }
        EXPECT_NEAR(plug->transform().LocalPosition().z, 0.0f, 1e-4f);  // still in its place
    }
}

// The angle, in degrees, between the frames of two rings (sections of the tube).
float Turn(const Matrix4& a, const Matrix4& b) {
    auto rotation = [](const Matrix4& m) {
        return glm::quat_cast(glm::mat3(glm::normalize(Vector3(m[0])),
                                        glm::normalize(Vector3(m[1])),
                                        glm::normalize(Vector3(m[2]))));
    };
    float dot = std::min(1.0f, std::abs(glm::dot(rotation(a), rotation(b))));
    return glm::degrees(2.0f * std::acos(dot));
}

// Steered a little across in a bend, stopped against a block there, shaken from side to
// side for two seconds and then held still for three: after the first of those the cable
// lies still behind the plug, its fragments apart, its rings steady, and it runs smoothly.
TEST_F(PlugAtBlock, TheCableSettlesBehindAPlugHeldAgainstABlock) {
    Open(BEND, "Obstacle", 9.0f, 0.0f);
    Steer(-0.005f);  // half a unit a second to the left, for half a second
    Step(30);
    Steer(0.0f);
    ASSERT_FALSE(std::isnan(RunToStop()));
    for (int frame = 0; frame < 120; ++frame) {  // a finger shaking on the screen
        Steer(frame / 6 % 2 ? 0.03f : -0.03f);
        Step(1);
    }
    Steer(0.0f);
    const float halfInterval = 0.5f * glm::length(cable->interval);
    std::vector<Vector3> lastPositions;
    std::vector<Matrix4> lastRings;
    float most = 0.0f, closest = INFINITY, sharpest = 0.0f;
    for (int frame = 0; frame < 180; ++frame) {
        Step(1);
        std::vector<Vector3> positions;
        for (const auto& fragment : cable->FragmentsLinked())
            positions.push_back(fragment->transform().Position());
        const std::vector<Matrix4>& rings = tube->Builder()->Extrusions();
        if (frame >= 60) {  // after the first second
            ASSERT_EQ(positions.size(), lastPositions.size());
            ASSERT_EQ(rings.size(), lastRings.size());
            for (size_t i = 0; i < positions.size(); ++i) {
                most = std::max(most, glm::length(positions[i] - lastPositions[i]));
                if (i) closest = std::min(closest, glm::length(positions[i] - positions[i - 1]));
            }
            for (size_t i = 0; i < rings.size(); ++i)
                sharpest = std::max(sharpest, Turn(rings[i], lastRings[i]));
        }
        lastPositions = positions;
        lastRings = rings;
    }
    EXPECT_FALSE(follower->IsEnabled());  // still against the block
    EXPECT_LE(most, 0.01f);
    EXPECT_GE(closest, halfInterval);
    EXPECT_LT(sharpest, 5.0f);
    // No kinks: each link runs within 30 degrees of the one before.
    const std::vector<Vector3>& at = lastPositions;
    for (size_t i = 2; i < at.size(); ++i)
        EXPECT_GT(
            glm::dot(glm::normalize(at[i] - at[i - 1]), glm::normalize(at[i - 1] - at[i - 2])),
            std::cos(glm::radians(30.0f)))
            << "fragment " << i;
}

}  // namespace
