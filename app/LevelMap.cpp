#include "app/LevelMap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/data/AssetLibrary.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/spline/Spline.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/TextLabel3D.h"
#include "engine/world/World.h"
#include "framework/managers/Level.h"
#include "framework/managers/LevelSystem.h"

using namespace engine;

namespace {

// The road's spline: the one the level's things are placed along.
constexpr const char* ROAD_OBJECT = "Road";
// Camera height above the road; the picture is orthographic, so only the clipping needs it.
constexpr float CAMERA_HEIGHT = 50.0f;
// As the main scene's Sun, which lights the levels in play.
constexpr float SUN_INTENSITY = 0.8f;
const Vector3 SUN_EULER{50.0f, 330.0f, 0.0f};
// The end zone is a trigger with nothing drawn: the map shows its box as a flat band.
constexpr const char* END_ZONE_OBJECT = "EndZone";
const Color END_ZONE_COLOR{0.2f, 0.8f, 0.35f, 1.0f};
constexpr float END_ZONE_RAISE = 0.05f;  // over the road's surface at the zone's height
constexpr float MARK_SIZE = 1.2f;
constexpr float MARK_OFFSET = -2.6f;  // just outside the left wall
// Looking straight down with the road's forward (+Z) up the picture.
const Vector3 LOOKING_DOWN{90.0f, 0.0f, 0.0f};

Spline* FindRoad(World& world) {
    Spline* road = nullptr;
    world.ForEachRunning<Spline>([&](Spline& spline) {
        if (!road && spline.sceneObject().Name() == ROAD_OBJECT) road = &spline;
    });
    return road;
}

// A flat, unlit band over each end zone's box, so the map shows where steering ends.
void DrawEndZones(World& world) {
    std::vector<BoxCollider*> zones;
    world.ForEachRunning<BoxCollider>([&](BoxCollider& box) {
        if (box.sceneObject().Name() == END_ZONE_OBJECT) zones.push_back(&box);
    });
    for (BoxCollider* zone : zones) {
        const Transform& at = zone->transform();
        SceneObject& band = world.CreateObject("EndZoneBand");
        band.transform().SetPosition(at.TransformPoint(zone->center) +
                                     Vector3(0, END_ZONE_RAISE, 0));
        band.transform().SetRotation(at.Rotation());
        band.transform().SetLocalScale({zone->size.x, 0.02f, zone->size.z});
        band.AddComponent<MeshFilter>()->SetSharedMesh(
            &world.Service<ResourceStore>().SharedPrimitive(PrimitiveShape::Box));
        MeshRenderer& look = *band.AddComponent<MeshRenderer>();
        look.color = END_ZONE_COLOR;
        look.lit = false;
    }
}

}  // namespace

std::vector<std::string> LevelMap::LevelScenes(World& world, const std::string& levelSystem) {
    std::vector<std::string> names;
    auto* levels = dynamic_cast<BriskCore::Core::LevelSystem*>(
        &world.Service<AssetLibrary>().Asset(levelSystem));
    if (!levels) return names;
    for (const auto& level : levels->levels)
        if (level && level->HasAdditiveScene()) names.push_back(level->LevelScene().SceneName());
    return names;
}

std::string LevelMap::Open(World& world, const std::string& scene, Frame& frame) {
    int index = world.scenes().BuildIndexOf(scene);
    if (index < 0 || !world.scenes().LoadSceneNow(index).IsLoaded())
        return "the scene " + scene + " did not load";
    world.time().SetTimeScale(0.0f);
    Spline* road = FindRoad(world);
    if (!road) return "the scene " + scene + " has no object \"Road\" with a spline";

    // Only the map's camera draws, and none of the level's screen panels.
    world.ForEachRunning<Camera>([](Camera& camera) { camera.SetEnabled(false); });
    world.ForEachRunning<Canvas>([](Canvas& canvas) {
        if (canvas.mode == CanvasMode::ScreenSpace) canvas.SetEnabled(false);
    });

    // The road's extent, sampled every half unit, with the margin on every side.
    float length = road->Length();
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (float d = 0.0f;; d = std::min(d + 0.5f, length)) {
        Vector3 p = road->SampleAtDistance(d).position;
        minX = d == 0.0f ? p.x : std::min(minX, p.x);
        maxX = d == 0.0f ? p.x : std::max(maxX, p.x);
        minZ = d == 0.0f ? p.z : std::min(minZ, p.z);
        maxZ = d == 0.0f ? p.z : std::max(maxZ, p.z);
        if (d >= length) break;
    }
    float across = maxX - minX + 2 * MARGIN, along = maxZ - minZ + 2 * MARGIN;
    if (!(across * PIXELS_PER_UNIT <= float(MAX_SIDE) &&
          along * PIXELS_PER_UNIT <= float(MAX_SIDE)))
        return "the road of " + scene + " spans " + std::to_string(std::lround(across)) + " by " +
               std::to_string(std::lround(along)) + " units with the margins: more than a map of " +
               std::to_string(MAX_SIDE) + " pixels a side holds at " +
               std::to_string(int(PIXELS_PER_UNIT)) + " pixels a unit";
    frame.width = int(std::ceil(across * PIXELS_PER_UNIT));
    frame.height = int(std::ceil(along * PIXELS_PER_UNIT));
    frame.left = minX - MARGIN;
    frame.top = minZ - MARGIN + float(frame.height) / PIXELS_PER_UNIT;
    float halfWidth = float(frame.width) / PIXELS_PER_UNIT / 2;
    float halfHeight = float(frame.height) / PIXELS_PER_UNIT / 2;

    SceneObject& view = world.CreateObject("MapCamera");
    view.SetTag(Camera::MAIN_CAMERA_TAG);
    view.transform().SetPosition({frame.left + halfWidth, CAMERA_HEIGHT, frame.top - halfHeight});
    view.transform().SetEulerAngles(LOOKING_DOWN);
    Camera& camera = *view.AddComponent<Camera>();
    camera.orthographicSize = halfHeight;
    camera.nearClip = 1.0f;
    camera.farClip = 2 * CAMERA_HEIGHT;
    SceneObject& sun = world.CreateObject("MapSun");
    sun.transform().SetEulerAngles(SUN_EULER);
    sun.AddComponent<Light>()->intensity = SUN_INTENSITY;
    DrawEndZones(world);

    for (float d = MARK_SPACING; d <= length + 1e-3f; d += MARK_SPACING) {
        SplineSample at = road->SampleAtDistance(d);
        Vector3 right = glm::normalize(glm::cross(at.up, at.tangent));
        SceneObject& mark = world.CreateObject("DistanceMark");
        mark.transform().SetPosition(at.position + right * MARK_OFFSET + Vector3(0, 0.5f, 0));
        mark.transform().SetEulerAngles(LOOKING_DOWN);
        TextLabel3D& label = *mark.AddComponent<TextLabel3D>();
        char text[16];
        std::snprintf(text, sizeof text, "%d -", int(std::lround(d)));
        label.text = text;
        label.fontSize = MARK_SIZE;
        label.color = {0.15f, 0.17f, 0.22f, 1.0f};
        label.alignment = TextAlignment::MiddleRight;
    }
    world.pointer().SetScreenSize(frame.width, frame.height);
    return {};
}
