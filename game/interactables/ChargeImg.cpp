#include "game/interactables/ChargeImg.h"

#include "engine/core/TypeInfo.h"
#include "engine/ui/Image.h"
#include "game/interactables/Chargeable.h"

void ChargeImg::Describe(engine::TypeBuilder<ChargeImg>& t) {
    t.Base<engine::Behaviour>()
        .Field<&ChargeImg::chargeable>("chargeable")
        .Field<&ChargeImg::img>("img")
        .Operation<&ChargeImg::UpdateChargeText>("UpdateChargeText");
}

void ChargeImg::UpdateChargeText() {
    if (!_missing.Require(*this, bool(chargeable), "chargeable", "UpdateChargeText") ||
        !_missing.Require(*this, bool(img), "img", "UpdateChargeText"))
        return;
    img->SetFillAmount(float(chargeable->CurrentCharge()) / 100.0f);
}
