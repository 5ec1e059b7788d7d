/*
 * Copies the phone's charge into the image fill each frame over a fixed 100, not over the phone's
 * capacity: a charge of 37 gives 0.37, and 60 on a phone that holds 60 gives 0.6.
 */
#include "game/interactables/ChargeImg.h"

#include "engine/core/TypeInfo.h"
#include "engine/ui/Image.h"
#include "game/interactables/Chargeable.h"

void ChargeImg::Describe(engine::TypeBuilder<ChargeImg>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&ChargeImg::chargeable>("chargeable")
        .RequiredField<&ChargeImg::img>("img")
        .Operation<&ChargeImg::UpdateChargeText>("UpdateChargeText");
}

void ChargeImg::UpdateChargeText() {
    if (!_missing.Require<&ChargeImg::chargeable>(*this, "UpdateChargeText") ||
        !_missing.Require<&ChargeImg::img>(*this, "UpdateChargeText"))
        return;
    img->SetFillAmount(float(chargeable->CurrentCharge()) / 100.0f);
}
