// Shows a phone's charge as a whole number on a 3D text label, every frame ("37").
#pragma once

#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class TextLabel3D;
}
class Chargeable;

class ChargeText : public engine::Behaviour {
public:
    /// The phone to read.
    engine::Ref<Chargeable> chargeable;
    /// The label to write.
    engine::Ref<engine::TextLabel3D> text;

    /// The label's text = currentCharge in decimal, nothing else.
    void UpdateChargeText();
    void Tick() override { UpdateChargeText(); }

    static void Describe(engine::TypeBuilder<ChargeText>& t);

private:
    MissingReferences _missing;
};
