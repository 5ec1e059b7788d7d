#include "game/interactables/ChargeableColorizer.h"

#include "engine/core/TypeInfo.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "game/interactables/Chargeable.h"

void ChargeableColorizer::Describe(engine::TypeBuilder<ChargeableColorizer>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&ChargeableColorizer::chargeImg>("chargeImg")
        .RequiredField<&ChargeableColorizer::chargeable>("chargeable")
        .Field<&ChargeableColorizer::emptyColor>("emptyColor")
        .Field<&ChargeableColorizer::lowColor>("lowColor")
        .Field<&ChargeableColorizer::medColor>("medColor")
        .Field<&ChargeableColorizer::fullColor>("fullColor")
        .Field<&ChargeableColorizer::renderer>("renderer")
        .Field<&ChargeableColorizer::materialIndex, 0, 255>("materialIndex")
        .Field<&ChargeableColorizer::lerpSpeed>("lerpSpeed", engine::AtLeast(0));
}

engine::Color ChargeableColorizer::ColorFor(int current, int max) const {
    // The quotient is taken in single precision and compared with double bounds. 0.3f lies
    // just above 0.3, so 30/100 is already "low"; 0.65f and 0.77f lie just below 0.65 and
    // 0.77, so 65/100 is still "low" and 77/100 still "medium". A ratio that is not a number
    // fails every test and falls through to full.
    double ratio = double(float(current) / float(max));
    if (ratio < 0.3) return emptyColor;
    if (ratio < 0.65) return lowColor;
    if (ratio < 0.77) return medColor;
    return fullColor;
}

void ChargeableColorizer::Tick() {
    if (!_missing.Require<&ChargeableColorizer::chargeImg>(*this, "Tick") ||
        !_missing.Require<&ChargeableColorizer::chargeable>(*this, "Tick"))
        return;
    chargeImg->color = ColorFor(chargeable->CurrentCharge(), chargeable->MaxCharge());
}
