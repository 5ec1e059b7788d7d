// The shipped levels' roads: side walls that leave no gap along the curve, everything placed
// on the road, bends and the rest of the difficulty rising level by level, and on the sharpest
// road a plug pushed from wall to wall that stays on it while the camera turns smoothly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>

#include "engine/data/AssetLibrary.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/spline/TrackFollower.h"
#include "game/cable/Cable.h"
#include "game/interactables/Chargeable.h"
#include "game/interactables/Collectible.h"
#include "game/level/RoadPlacement.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerInputData.h"
#include "support/WorldFixture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const fs::path ASSETS = fs::path(CHARGELINE_SOURCE_DIR) / "assets";
constexpr int LEVELS = 10;
constexpr float HALF_WIDTH = 2.2f;  // the road's half width: the walls' inner faces

std::string LevelName(int number) {
    return (number < 10 ? "Level0" : "Level") + std::to_string(number);
}

class LevelRoads : public testing_support::WorldFixture {
protected:
    // Loads level `number` on its own and runs its first frame.
    Scene& Load(int number) {
        RestartWorld();
        AssetLibrary& library = world().Service<AssetLibrary>();
        library.SetRoot(ASSETS);
        std::vector<BuildListEntry> list = library.LoadBuildList();
        SetBuildList(list);
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == LevelName(number)) {
                SceneHandle scene = world().scenes().LoadSceneNow(int(i));
                EXPECT_TRUE(scene.IsLoaded()) << list[i].name;
                Step(1);
                return *scene.Get();
            }
        throw std::runtime_error("no " + LevelName(number) + " in the build list");
    }
    static SceneObject& Root(Scene& scene, const std::string& name) {
        for (SceneObject* root : scene.RootObjects())
            if (root->Name() == name) return *root;
        throw std::runtime_error("no root object " + name + " in " + scene.Name());
    }
    static Spline& Road(Scene& scene) { return *Root(scene, "Road").GetComponent<Spline>(); }
    // The solid colliders of the side walls, along the road and behind its start.
    static std::vector<const BoxCollider*> Walls(Scene& scene) {
        std::vector<const BoxCollider*> walls;
        for (SceneObject* object : scene.Objects())
            if (auto* box = object->GetComponent<BoxCollider>();
                box && !box->isTrigger && object->Name().rfind("Wall", 0) == 0)
                walls.push_back(box);
        return walls;
    }
    static bool InsideAny(const std::vector<const BoxCollider*>& walls, const Vector3& point) {
        for (const BoxCollider* wall : walls) {
            Vector3 local = wall->transform().InverseTransformPoint(point) - wall->center;
            if (std::abs(local.x) <= wall->size.x / 2 && std::abs(local.y) <= wall->size.y / 2 &&
                std::abs(local.z) <= wall->size.z / 2)
                return true;
        }
        return false;
    }
    // What a thing placed on the road is, told by its components as the bot tells them.
    enum class Kind { Coil, Obstacle, Phone, Other };
    static Kind KindOf(SceneObject& placed) {
        if (!placed.GetComponentsInChildren<Collectible>().empty()) return Kind::Coil;
        for (Chargeable* phone : placed.GetComponentsInChildren<Chargeable>())
            return phone->levelEndPhone ? Kind::Other : Kind::Phone;
        for (BoxCollider* box : placed.GetComponentsInChildren<BoxCollider>())
            if (box->sceneObject().CompareTag("Obstacle")) return Kind::Obstacle;
        return Kind::Other;
    }
    // The things placed on the road (holders of templates with a RoadPlacement), of any kind
    // or of the kind given.
    static std::vector<SceneObject*> Placed(Scene& scene, std::optional<Kind> kind = {}) {
        std::vector<SceneObject*> found;
        for (SceneObject* root : scene.RootObjects())
            if (root->GetComponent<RoadPlacement>() && (!kind || KindOf(*root) == *kind))
                found.push_back(root);
        return found;
    }
    // Sum of the road's turns, in degrees, either way.
    static float Turning(const Spline& road) {
        float total = 0.0f;
        Vector3 before = road.SampleAtDistance(0.0f).tangent;
        for (float d = 0.5f; d <= road.Length(); d += 0.5f) {
            Vector3 now = road.SampleAtDistance(d).tangent;
            total += std::acos(std::clamp(glm::dot(before, now), -1.0f, 1.0f));
            before = now;
        }
        return total * 180.0f / 3.14159265f;
    }
};

// Along the whole road, and behind its start, both road edges run inside a wall collider and
// the road between them is clear: a plug cannot leave it, not even round the outside of a bend.
TEST_F(LevelRoads, WallsEncloseEveryRoad) {
    for (int level = 1; level <= LEVELS; ++level) {
        Scene& scene = Load(level);
        SCOPED_TRACE(scene.Name());
        const Spline& road = Road(scene);
        std::vector<const BoxCollider*> walls = Walls(scene);
        ASSERT_GT(walls.size(), 2u);
        int gaps = 0, intrusions = 0;
        auto check = [&](Vector3 centre, Vector3 right, Vector3 up, float where) {
            for (float side : {-1.0f, 1.0f}) {
                Vector3 base = centre + up * -0.1f;
                if (!InsideAny(walls, base + right * (side * (HALF_WIDTH + 0.05f))) && ++gaps < 5)
                    ADD_FAILURE() << "no wall at " << where << " on side " << side;
                if ((InsideAny(walls, base + right * (side * (HALF_WIDTH - 0.15f))) ||
                     InsideAny(walls, base)) &&
                    ++intrusions < 5)
                    ADD_FAILURE() << "a wall stands on the road at " << where;
            }
        };
        for (float z = -5.9f; z < 0.0f; z += 0.25f)
            check({0, 0, z}, {1, 0, 0}, {0, 1, 0}, z);
        for (float d = 0.0f; d <= road.Length(); d += 0.25f) {
            SplineSample at = road.SampleAtDistance(d);
            check(at.position, glm::cross(at.up, at.tangent), at.up, d);
        }
        EXPECT_EQ(gaps, 0);
        EXPECT_EQ(intrusions, 0);
    }
}

// Every coil, obstacle, phone and end piece stands on the road within the plug's reach of the
// centre line, inside the road's length, facing along it; the carrier's track is the road's.
TEST_F(LevelRoads, EveryPlacedThingLiesOnTheRoad) {
    for (int level = 1; level <= LEVELS; ++level) {
        Scene& scene = Load(level);
        SCOPED_TRACE(scene.Name());
        const Spline& road = Road(scene);
        const Spline& track = *Root(scene, "Track").GetComponent<Spline>();
        for (float d = 0.0f; d <= track.Length(); d += 1.0f)
            EXPECT_LT(
                glm::length(track.SampleAtDistance(d).position - road.SampleAtDistance(d).position),
                1e-3f)
                << "the track leaves the road at " << d;
        std::vector<Vector3> line;
        for (float d = 0.0f; d <= road.Length(); d += 0.05f)
            line.push_back(road.SampleAtDistance(d).position);
        int things = 0;
        for (SceneObject* thing : Placed(scene)) {
            const std::string& name = thing->Name();
            ++things;
            Vector3 at = thing->transform().Position();
            size_t nearest = 0;
            for (size_t i = 1; i < line.size(); ++i)
                if (glm::length(line[i] - at) < glm::length(line[nearest] - at)) nearest = i;
            float along = float(nearest) * 0.05f;
            EXPECT_LE(glm::length(line[nearest] - at), 1.61f) << name << " off the road";
            EXPECT_GT(nearest, 0u) << name << " before the road's start";
            EXPECT_LT(nearest + 1, line.size()) << name << " past the road's end";
            EXPECT_GT(glm::dot(thing->transform().Forward(), road.SampleAtDistance(along).tangent),
                      0.99f)
                << name << " not facing along the road";
        }
        EXPECT_GE(things, 7);
    }
}

// From level 3 on every road bends, and each level bends at least as much as the one before,
// has no more coils and no more cable, and at least as many obstacles and phones in the way.
TEST_F(LevelRoads, DifficultyRisesLevelByLevel) {
    struct Plan {
        float turning;
        size_t coils, hazards;
        int cable;
    } last{0, 100, 0, 1000};
    for (int level = 1; level <= LEVELS; ++level) {
        Scene& scene = Load(level);
        SCOPED_TRACE(scene.Name());
        Plan plan{Turning(Road(scene)), Placed(scene, Kind::Coil).size(),
                  Placed(scene, Kind::Obstacle).size() + Placed(scene, Kind::Phone).size(),
                  world().FindFirstOfType<Cable>()->fragmentCount};
        if (level >= 3) EXPECT_GT(plan.turning, 20.0f);
        EXPECT_GE(plan.turning, last.turning);
        EXPECT_LE(plan.coils, last.coils);
        EXPECT_GE(plan.hazards, last.hazards);
        EXPECT_LE(plan.cable, last.cable);
        last = plan;
    }
    EXPECT_LE(last.cable, 12);
}

// On the last level, the sharpest, with nothing on the road: the plug is pushed against one
// wall and then the other for the whole road, with a quick flick at full input (two units a
// physics step) each time. It stays between the walls, and the camera, carried with the plug's
// carrier, turns by small, smoothly changing steps and ends up facing the way the road does.
TEST_F(LevelRoads, OnTheSharpestRoadThePlugStaysOnAndTheCameraTurnsSmoothly) {
    delta = 1.0 / 60.0;
    Scene& scene = Load(LEVELS);
    for (SceneObject* thing : Placed(scene))
        if (KindOf(*thing) != Kind::Other) thing->SetActive(false);
    Root(scene, "Input").SetActive(false);  // the test gives the input itself
    Step();
    PointerDown({270, 480});  // the press that starts play; with no joystick it steers nothing
    Step();
    PointerUp({270, 480});
    auto* controller = world().FindFirstOfType<PlayerController>();
    auto* carrier = world().FindFirstOfType<TrackFollower>();
    ASSERT_TRUE(controller && carrier && controller->playerInputData);
    const Spline& road = Road(scene);
    const float length = carrier->spline->Length();

    auto yaw = [&] {
        Vector3 f = Camera::Main(world())->transform().Forward();
        return std::atan2(f.x, f.z);
    };
    float widest = 0.0f, biggestStep = 0.0f, biggestChange = 0.0f;
    float before = yaw(), step = 0.0f;
    int frame = 0;
    for (; frame < 60 * 40 && carrier->Distance() < length - 4.0f; ++frame) {
        float push = frame % 120 < 3 ? 1.0f : 0.05f;
        controller->playerInputData->Horizontal = (frame / 120) % 2 ? -push : push;
        Step(1);
        widest = std::max(widest, std::abs(controller->transform().LocalPosition().x));
        float now = yaw(), nowStep = std::remainder(now - before, 2.0f * 3.14159265f);
        biggestStep = std::max(biggestStep, std::abs(nowStep));
        if (frame > 0) biggestChange = std::max(biggestChange, std::abs(nowStep - step));
        before = now;
        step = nowStep;
    }
    ASSERT_GE(carrier->Distance(), length - 4.0f) << "the carrier stopped after " << frame;
    EXPECT_GT(widest, HALF_WIDTH - 0.45f) << "the plug was not pushed to the walls";
    // Pressed into the wall it gives a little (the plug's half width is 0.3, the wall 0.3 thick).
    EXPECT_LT(widest, HALF_WIDTH - 0.1f) << "the plug went into or through a wall";
    // The tightest bend, radius 12 at 5 units per second, turns 0.007 radians a frame, and the
    // turn rate changes gradually: a snap or a corner would show as one large step.
    EXPECT_LT(biggestStep, 0.009f);
    EXPECT_LT(biggestChange, 0.0003f);
    Vector3 end = road.SampleAtDistance(carrier->Distance()).tangent;
    EXPECT_NEAR(before, std::atan2(end.x, end.z), 0.01f);
}

}  // namespace
