/*
 * Backs a camera away along its own view direction while its world z has not dropped below a
 * configured limit.
 */
#include "game/player/CameraHandler.h"

#include "engine/core/TypeInfo.h"
#include "engine/render/Camera.h"
#include "engine/world/SceneObject.h"

void CameraHandler::Describe(engine::TypeBuilder<CameraHandler>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&CameraHandler::cam>("cam")
        .Field<&CameraHandler::maxHeight>("maxHeight")
        .Field<&CameraHandler::minHeight>("minHeight")
        .Operation<&CameraHandler::CameraMovementLocal>("CameraMovementLocal");
}

void CameraHandler::CameraMovementLocal(float moveAmount) {
    if (!_missing.Require<&CameraHandler::cam>(*this, "CameraMovementLocal")) return;
    engine::Transform& camera = cam->transform();
    // The test comes before the step and includes equality: at exactly -12 with the default limit,
    // the camera still moves once more.
    if (camera.Position().z >= maxHeight) camera.Translate(-(camera.Forward() * moveAmount));
}
