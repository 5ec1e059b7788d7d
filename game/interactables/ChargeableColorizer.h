// Colours a UI image by a phone's charge ratio, every frame, without blending: below 0.3
// emptyColor, below 0.65 lowColor, below 0.77 medColor, otherwise (a ratio that is not a
// number too) fullColor. The ratio is a single-precision quotient compared with the
// double-precision bounds, which decides the charges on the edges (see the source).
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class Image;
class MeshRenderer;
}  // namespace engine
class Chargeable;

class ChargeableColorizer : public engine::Behaviour {
public:
    /// The image to colour.
    engine::Ref<engine::Image> chargeImg;
    /// The phone to read.
    engine::Ref<Chargeable> chargeable;
    /// Ratio below 0.3, RGBA.
    engine::Color emptyColor{1.0f, 0.0f, 0.0f, 1.0f};
    /// Ratio from 0.3 to below 0.65.
    engine::Color lowColor{0.0f, 1.0f, 0.0f, 1.0f};
    /// Ratio from 0.65 to below 0.77.
    engine::Color medColor{0.0f, 1.0f, 0.0f, 1.0f};
    /// Ratio from 0.77 up.
    engine::Color fullColor{0.0f, 1.0f, 0.0f, 1.0f};
    /// Configurable; no operation reads it.
    engine::Ref<engine::MeshRenderer> renderer;
    /// Configurable; no operation reads it.
    int materialIndex = 0;
    /// Configurable; no operation reads it (the colour is set without blending).
    float lerpSpeed = 7.0f;

    /// The band colour for a charge of `current` out of `max`.
    engine::Color ColorFor(int current, int max) const;
    void Tick() override;

    static void Describe(engine::TypeBuilder<ChargeableColorizer>& t);

private:
    MissingReferences _missing;
};
