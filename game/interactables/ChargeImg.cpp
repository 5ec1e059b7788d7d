/*
 * Writes the phone's charge to the image as a fraction: a charge of 37 gives 0.37, and a full
 * phone of capacity 50 shows 0.5.
 */
#include "game/interactables/ChargeImg.h"

void ChargeImg::UpdateChargeText() {
    if (!_missing.Require(*this, bool(chargeable), "chargeable", "UpdateChargeText") ||
        !_missing.Require(*this, bool(img), "img", "UpdateChargeText"))
        return;
    img->SetFillAmount(float(chargeable->CurrentCharge()) / 100.0f);
}
