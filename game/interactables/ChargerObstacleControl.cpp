#include "game/interactables/ChargerObstacleControl.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/core/TypeInfo.h"
#include "engine/physics/BoxCollider.h"
#include "engine/spline/TrackFollower.h"
#include "engine/world/SceneObject.h"

using engine::BoxCollider;
using engine::Vector3;

void ChargerObstacleControl::Describe(engine::TypeBuilder<ChargerObstacleControl>& t) {
    t.Base<engine::Behaviour>().RequiredField<&ChargerObstacleControl::trackFollower>(
        "trackFollower");
}

namespace {
constexpr const char* OBSTACLE_TAG = "Obstacle";
// Overlaps deeper than the last step's travel by more than this were not made by it.
constexpr float TRAVEL_SLACK = 0.01f;

std::array<Vector3, 8> Corners(const BoxCollider& box) {
    const engine::Transform& t = box.transform();
    std::array<Vector3, 8> corners;
    for (int i = 0; i < 8; ++i) {
        Vector3 corner(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
        corners[i] = t.TransformPoint(box.center + box.size * corner);
    }
    return corners;
}

// How far `part` must move back along `forward` to stop overlapping `box`: on each face
// normal of either box, the move that parts their shadows, and the least of those. Boxes
// that meet face first, as the plug meets what is on the road, part exactly there.
float DepthAlong(const BoxCollider& part, const BoxCollider& box, const Vector3& forward) {
    const std::array<Vector3, 8> a = Corners(part), b = Corners(box);
    float depth = std::numeric_limits<float>::infinity();
    for (const BoxCollider* side : {&part, &box}) {
        const engine::Transform& t = side->transform();
        for (const Vector3& axis : {t.Right(), t.Up(), t.Forward()}) {
            float aLow = INFINITY, aHigh = -INFINITY, bLow = INFINITY, bHigh = -INFINITY;
            for (const Vector3& c : a) {
                aLow = std::min(aLow, glm::dot(c, axis));
                aHigh = std::max(aHigh, glm::dot(c, axis));
            }
            for (const Vector3& c : b) {
                bLow = std::min(bLow, glm::dot(c, axis));
                bHigh = std::max(bHigh, glm::dot(c, axis));
            }
            if (aHigh <= bLow || bHigh <= aLow) return 0.0f;  // apart already
            // Going back by d moves part's shadow by -d x along.
            float along = glm::dot(axis, forward);
            if (along > 1e-4f) depth = std::min(depth, (aHigh - bLow) / along);
            if (along < -1e-4f) depth = std::min(depth, (bHigh - aLow) / -along);
        }
    }
    return depth;
}
}  // namespace

void ChargerObstacleControl::FixedTick() {
    _previousStepDistance = _stepDistance;
    if (trackFollower) _stepDistance = trackFollower->Distance();
    _stepPlace = transform().LocalPosition();
}

void ChargerObstacleControl::OnTriggerEnter(engine::Collider& other) {
    if (!other.sceneObject().CompareTag(OBSTACLE_TAG)) return;
    auto overlap = std::find_if(_overlaps.begin(), _overlaps.end(),
                                [&](const Overlap& o) { return o.obstacle.Get() == &other; });
    if (overlap == _overlaps.end())
        _overlaps.push_back({&other, 1});
    else
        ++overlap->volumes;
    SetFollowing(false, "OnTriggerEnter");
    StandOff(other);
}

void ChargerObstacleControl::OnTriggerExit(engine::Collider& other) {
    if (!other.sceneObject().CompareTag(OBSTACLE_TAG)) return;
    auto overlap = std::find_if(_overlaps.begin(), _overlaps.end(),
                                [&](const Overlap& o) { return o.obstacle.Get() == &other; });
    if (overlap != _overlaps.end() && --overlap->volumes > 0) return;  // another part is inside
    if (overlap != _overlaps.end()) _overlaps.erase(overlap);
    SetFollowing(true, "OnTriggerExit");
}

void ChargerObstacleControl::SetFollowing(bool following, const char* operation) {
    if (!_missing.Require<&ChargerObstacleControl::trackFollower>(*this, operation)) return;
    trackFollower->SetEnabled(following);
}

void ChargerObstacleControl::StandOff(engine::Collider& other) {
    const auto* box = dynamic_cast<const BoxCollider*>(&other);
    if (!box || !trackFollower || !other.sceneObject().CompareTag(OBSTACLE_TAG)) return;
    const Vector3 forward = trackFollower->transform().Forward();
    // Walked in place rather than collected: this runs at every contact, and a list of the
    // plug's hierarchy (the cable's head and the plug's effects below it) would be made anew
    // each time.
    float depth = 0.0f;
    auto deepest = [&](const engine::SceneObject& object, const auto& self) -> void {
        if (!object.ActiveInHierarchy()) return;
        for (const auto& component : object.Components())
            if (const auto* volume = dynamic_cast<const BoxCollider*>(component.get());
                volume && volume->isTrigger && volume->IsEnabled())
                depth = std::max(depth, DepthAlong(*volume, *box, forward));
        for (const engine::Transform* child : object.transform().Children())
            self(child->sceneObject(), self);
    };
    deepest(sceneObject(), deepest);
    // Measured from where the plug rode as the step began, not where the solver left it.
    engine::Vector3 place = transform().LocalPosition();
    depth += _stepPlace.z - place.z;
    const float travel = _stepDistance - _previousStepDistance;
    if (depth <= STAND_OFF_DEPTH || depth > travel + TRAVEL_SLACK) return;
    place.z = _stepPlace.z;
    transform().SetLocalPosition(place);
    trackFollower->SetDistance(trackFollower->Distance() - (depth - STAND_OFF_DEPTH));
}
