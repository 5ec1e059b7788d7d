/*
 * Prints the phone's integer charge into a 3D label each frame, without a capacity or percent
 * sign.
 */
#include "game/interactables/ChargeText.h"

#include <charconv>

#include "engine/core/TypeInfo.h"
#include "engine/ui/TextLabel3D.h"
#include "game/interactables/Chargeable.h"

void ChargeText::Describe(engine::TypeBuilder<ChargeText>& t) {
    t.Base<engine::Behaviour>()
        .RequiredField<&ChargeText::chargeable>("chargeable")
        .RequiredField<&ChargeText::text>("text")
        .Operation<&ChargeText::UpdateChargeText>("UpdateChargeText");
}

void ChargeText::UpdateChargeText() {
    if (!_missing.Require<&ChargeText::chargeable>(*this, "UpdateChargeText") ||
        !_missing.Require<&ChargeText::text>(*this, "UpdateChargeText"))
        return;
    // Written into the label's own string, so an unchanged or shorter number allocates nothing.
    char digits[16];
    // An int needs at most 11 characters ("-2147483648"), so 16 always suffice and `error` can go
    // unread. to_chars writes no terminator; `end` marks the length.
    auto [end, error] = std::to_chars(digits, digits + sizeof digits, chargeable->CurrentCharge());
    text->text.assign(digits, end);
}
