// Pulls the camera back along its view direction, one step per call, until its world z has
// passed `maxHeight`. Nothing in the game calls it; a level may bind CameraMovementLocal to a
// hook with a fixed amount.
#pragma once

#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class Camera;
}

class CameraHandler : public engine::Behaviour {
public:
    /// The camera whose object is moved.
    engine::Ref<engine::Camera> cam;
    /// World z at which the pull-back stops (it may end one step beyond).
    float maxHeight = -12.0f;
    /// Configurable; no operation reads it.
    float minHeight = -7.5f;

    /// While the camera's world z is at least maxHeight, moves it by -(forward x moveAmount).
    void CameraMovementLocal(float moveAmount);

    static void Describe(engine::TypeBuilder<CameraHandler>& t);

private:
    MissingReferences _missing;
};
