// The world's surroundings as the renderer draws them: a sky that fades from the horizon colour
// to the zenith colour behind everything, distance fog that blends far surfaces into the
// horizon colour (so the edge of the ground never shows as a line), and the ambient light of a
// sky above and a ground below: a surface facing up takes `skyLight`, one facing down
// `groundLight`, and one in between a mix by how much it faces up. The first running Sky is
// used; with none the renderer clears to the camera's colour and lights with its own ambient.
// Colours are RGB 0..1 as they show on screen (sRGB); alpha is unused.
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {

class Sky final : public Behaviour {
public:
    Color zenith{0.45f, 0.66f, 0.93f, 1.0f};
    Color horizon{0.86f, 0.91f, 0.97f, 1.0f};
    Color skyLight{0.55f, 0.6f, 0.7f, 1.0f};
    Color groundLight{0.3f, 0.28f, 0.26f, 1.0f};
    /// Distance from the camera, in units, where fog begins, and where it hides everything.
    float fogStart = 25.0f;
    float fogEnd = 80.0f;

    static void Describe(TypeBuilder<Sky>& type);

    // Listed in the world's RunningList<Sky> while running.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine
