// Draws the mesh of the MeshFilter on the same scene object with a simple material: a
// colour, optionally multiplied by a texture, lit by the scene's directional lights and
// ambient light (or flat when `lit` is off). Drawing happens in the renderer's pass; with
// no renderer attached the component does nothing.
#pragma once

#include "engine/math/Math.h"
#include "engine/mesh/Texture.h"
#include "engine/world/Component.h"

namespace engine {

class MeshRenderer final : public Behaviour {
public:
    /// Base colour, RGBA 0..1 (alpha is ignored but by contact shadows: meshes are opaque).
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Optional texture multiplied with the colour, sampled at the mesh's coordinates.
    Ref<Texture> texture;
    /// Shaded by the lights; when false the colour is shown as it is.
    bool lit = true;
    /// Drawn as a soft contact shadow instead: a darkening in the colour, blended over what is
    /// already drawn without hiding it, strongest (the colour's alpha) where the mesh's own
    /// normal points up and fading out where it turns sideways. A sphere or a tube flattened
    /// onto the ground by its transform makes a blob or a streak with soft edges.
    bool contactShadow = false;

    static void Describe(TypeBuilder<MeshRenderer>& type);

    // Listed in the world's RunningList<MeshRenderer> while running.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine
