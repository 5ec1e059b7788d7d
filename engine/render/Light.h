// A directional light: it shines along its object's +Z on everything, with a colour and an
// intensity. The renderer uses the first four running lights, plus the ambient light that
// lifts the sides facing away from them.
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {

class Light final : public Behaviour {
public:
    /// RGB 0..1 (alpha unused).
    Color color{1.0f, 0.98f, 0.94f, 1.0f};
    /// Multiplies the colour; 1 lights a surface facing the light at full colour.
    float intensity = 1.0f;

    static void Describe(TypeBuilder<Light>& type);

    // Listed in the world's RunningList<Light> while running.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine
