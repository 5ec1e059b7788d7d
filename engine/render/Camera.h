// A perspective camera, or an orthographic one when orthographicSize is above 0 (a map drawn
// from above, to scale). It looks along its object's +Z with +Y up and +X to the right of the
// picture (the runtime's left-handed axes), so a point in front of it has positive depth.
// The renderer draws what the main camera sees: the first running camera tagged
// "MainCamera" (open scenes in order, objects in creation order), or, when none is tagged,
// the first running camera.
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {

class World;

class Camera final : public Behaviour {
public:
    static constexpr const char* MAIN_CAMERA_TAG = "MainCamera";

    /// Vertical field of view, degrees, on pictures at least `narrowestAspect` wide.
    float fieldOfView = 60.0f;
    /// Width / height below which the picture keeps the horizontal field it has at this
    /// aspect, widening the vertical one instead, so a taller phone sees as much of the width
    /// (a road's, a table's) as the layout was made for. 0: the vertical field always holds.
    float narrowestAspect = 0.0f;
    /// Nearest distance drawn, world units along the view direction.
    float nearClip = 0.3f;
    /// Furthest distance drawn, world units.
    float farClip = 1000.0f;
    /// Above 0: an orthographic picture this many world units from its middle to its top (the
    /// field of view is then unused); 0: perspective.
    float orthographicSize = 0.0f;
    /// What the picture shows where nothing is drawn, RGBA 0..1.
    Color clearColor{0.93f, 0.95f, 0.98f, 1.0f};

    /// The first running camera tagged "MainCamera", or nullptr.
    static Camera* Main(const World& world);
    /// Main(), else the first running camera, else nullptr: the one the renderer uses.
    static Camera* ForRendering(const World& world);

    /// World to view space (the camera at the origin looking along +Z).
    Matrix4 ViewMatrix() const;
    /// The vertical field of view on a picture of this aspect, degrees.
    float VerticalFieldOfView(float aspect) const;
    /// View space to GL clip space for a picture of this aspect (width / height).
    Matrix4 ProjectionMatrix(float aspect) const;
    /// A world point on a picture of this size: pixels from the bottom-left, and the depth in
    /// world units in front of the camera (negative behind it).
    Vector3 WorldToScreenPoint(const Vector3& point, int width, int height) const;

    static void Describe(TypeBuilder<Camera>& type);

    // Listed in the world's RunningList<Camera> while running.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine
