// Text shown in the 3D world at its scene object: in the object's XY plane, readable from a
// camera that looks along the object's +Z, aligned around the object's origin (MiddleCenter
// centres it there). Drawn after the opaque meshes and hidden by what stands in front of it,
// like a world-space canvas; the object's scale applies. The phone's charge number is one.
#pragma once

#include <string>

#include "engine/math/Math.h"
#include "engine/ui/TextAlignment.h"
#include "engine/world/Component.h"

namespace engine {

class TextLabel3D final : public Behaviour {
public:
    /// UTF-8; '\n' starts a new line.
    std::string text;
    /// Line height in world units (before the object's scale).
    float fontSize = 0.5f;
    /// RGBA 0..1.
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    /// Where the text sits around the object's origin.
    TextAlignment alignment = TextAlignment::MiddleCenter;

    static void Describe(TypeBuilder<TextLabel3D>& type);

    // Listed in the world's RunningList<TextLabel3D> while running.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine
