/*
 * Backs a camera off along its view axis, testing the z limit before each step, not after it.
 */
#include "game/player/CameraHandler.h"

#include "engine/world/SceneObject.h"

void CameraHandler::CameraMovementLocal(float moveAmount) {
    if (!_missing.Require(*this, bool(cam), "cam", "CameraMovementLocal")) return;
    engine::Transform& camera = cam->transform();
    if (camera.Position().z >= maxHeight) camera.Translate(-(camera.Forward() * moveAmount));
}
