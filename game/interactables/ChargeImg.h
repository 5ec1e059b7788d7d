// Shows a phone's charge as the fill of a UI image, every frame: 100 units fill it.
#pragma once

#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class Image;
}
class Chargeable;

class ChargeImg : public engine::Behaviour {
public:
    /// The phone to read.
    engine::Ref<Chargeable> chargeable;
    /// The image to fill.
    engine::Ref<engine::Image> img;

    /// img fill = currentCharge / 100.
    void UpdateChargeText();
    void Tick() override { UpdateChargeText(); }

    static void Describe(engine::TypeBuilder<ChargeImg>& t);

private:
    MissingReferences _missing;
};
