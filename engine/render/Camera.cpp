/*
 * Picks the camera a world is seen through and builds the matrices that turn world points into
 * clip space. Enabled cameras join a per-world running list, and the lookups walk that list.
 * Projection takes the picture's aspect on each call and stores nothing, so a resized picture
 * needs no update here.
 */
#include "engine/render/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/TypeInfo.h"
#include "engine/world/RunningList.h"
#include "engine/world/World.h"

namespace engine {

void Camera::Describe(TypeBuilder<Camera>& type) {
    type.Base<Behaviour>()
        .Field<&Camera::fieldOfView>("fieldOfView", Above(0, 179))
        .Unit("degrees")
        .Field<&Camera::narrowestAspect>("narrowestAspect", AtLeast(0))
        .Field<&Camera::nearClip>("nearClip", Above(0))
        .Field<&Camera::farClip>("farClip")
        .Field<&Camera::orthographicSize>("orthographicSize", AtLeast(0))
        .Field<&Camera::clearColor>("clearColor");
}

void Camera::OnEnabled() {
    RunningList<Camera>::Joined(*this);
}

void Camera::OnDisabled() {
    RunningList<Camera>::Left(*this);
}

namespace {
Camera* FirstCamera(const World& world, bool tagged) {
    // The first match in lookup order wins, so with several running cameras the list's order
    // decides.
    for (Camera* camera : RunningList<Camera>::InLookupOrder(const_cast<World&>(world))) {
        const SceneObject& object = camera->sceneObject();
        if (object.IsBeingDestroyed() || (tagged && !object.CompareTag(Camera::MAIN_CAMERA_TAG)))
            continue;
        if (camera->IsRunning()) return camera;
    }
    return nullptr;
}
}  // namespace

Camera* Camera::Main(const World& world) {
    return FirstCamera(world, true);
}

Camera* Camera::ForRendering(const World& world) {
    // Unlike Main, this settles for an untagged camera; null means that no camera is running.
    Camera* camera = Main(world);
    return camera ? camera : FirstCamera(world, false);
}

Matrix4 Camera::ViewMatrix() const {
    // Rigid: scale on the camera's object would distort the picture, so it is left out.
    const Transform& t = transform();
    return glm::inverse(TRS(t.Position(), t.Rotation(), Vector3(1.0f)));
}

float Camera::VerticalFieldOfView(float aspect) const {
    float fov = glm::clamp(fieldOfView, 1e-3f, 179.0f);
    // Written as negations so that a NaN aspect also returns the plain angle. A narrowestAspect of
    // 0 turns the widening off.
    if (!(aspect > 0.0f) || !(aspect < narrowestAspect)) return fov;
    // The same half-width at unit depth as at narrowestAspect, over a taller picture.
    float halfHeight = std::tan(glm::radians(fov) * 0.5f) * narrowestAspect / aspect;
    // With fieldOfView 60, narrowestAspect 1 and aspect 0.5, halfHeight is 0.577 * 1 / 0.5 =
    // 1.155, giving about 98.2 degrees.
    return glm::clamp(glm::degrees(2.0f * std::atan(halfHeight)), 1e-3f, 179.0f);
}

Matrix4 Camera::ProjectionMatrix(float aspect) const {
    float nearPlane = nearClip > 1e-5f ? nearClip : 1e-5f;
    // Keeps the depth range from being empty or reversed, which would divide by zero or flip
    // depth: near 0.1 with far 0.05 gives far 0.1001.
    float farPlane = farClip > nearPlane * 1.001f ? farClip : nearPlane * 1.001f;
    aspect = aspect > 0.0f ? aspect : 1.0f;
    if (orthographicSize > 0.0f) {
        float halfWidth = orthographicSize * aspect;
        return glm::orthoLH_NO(-halfWidth, halfWidth, -orthographicSize, orthographicSize,
                               nearPlane, farPlane);
    }
    // Left-handed: the view looks along +Z, which this projection maps into GL's clip space.
    return glm::perspectiveLH_NO(glm::radians(VerticalFieldOfView(aspect)), aspect, nearPlane,
                                 farPlane);
}

Vector3 Camera::WorldToScreenPoint(const Vector3& point, int width, int height) const {
    Vector4 view = ViewMatrix() * Vector4(point, 1.0f);
    Vector4 clip = ProjectionMatrix(float(width) / float(height > 0 ? height : 1)) * view;
    // In perspective w equals view.z, so it is zero level with the camera and negative behind it,
    // where x and y come out mirrored; callers can tell by the returned z.
    Vector2 ndc = clip.w != 0.0f ? Vector2(clip) / clip.w : Vector2(0.0f);
    return {(ndc.x * 0.5f + 0.5f) * float(width), (ndc.y * 0.5f + 0.5f) * float(height), view.z};
}

}  // namespace engine
