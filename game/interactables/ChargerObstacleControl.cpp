#include "game/interactables/ChargerObstacleControl.h"

#include "engine/core/TypeInfo.h"
#include "engine/physics/Collider.h"
#include "engine/spline/TrackFollower.h"
#include "engine/world/SceneObject.h"

void ChargerObstacleControl::Describe(engine::TypeBuilder<ChargerObstacleControl>& t) {
    t.Base<engine::Behaviour>().RequiredField<&ChargerObstacleControl::trackFollower>(
        "trackFollower");
}

namespace {
constexpr const char* OBSTACLE_TAG = "Obstacle";
}

void ChargerObstacleControl::OnTriggerEnter(engine::Collider& other) {
    SetFollowing(other, false, "OnTriggerEnter");
}

void ChargerObstacleControl::OnTriggerExit(engine::Collider& other) {
    SetFollowing(other, true, "OnTriggerExit");
}

void ChargerObstacleControl::SetFollowing(engine::Collider& other, bool following,
                                          const char* operation) {
    if (!other.sceneObject().CompareTag(OBSTACLE_TAG)) return;
    if (!_missing.Require<&ChargerObstacleControl::trackFollower>(*this, operation)) return;
    trackFollower->SetEnabled(following);
}
