// Gives the phones of a level their starting charges on creation: phone i gets entry i of
// phoneChargeAmounts as its currentCharge, written as it is (no clamp, no hook, no fill
// change; the displays show it from the next frame). Phones past the end of the amounts keep
// their own charge, with one warning naming the spawner and the counts; extra amounts are
// ignored, and a phone that is gone is skipped.
#pragma once

#include <vector>

#include "engine/world/Component.h"

class Chargeable;

class PhoneSpawner : public engine::Behaviour {
public:
    /// The phones, in order.
    std::vector<engine::Ref<Chargeable>> phoneList;
    /// Starting charge of each phone of phoneList, by position; 0..Chargeable::MAX_CHARGE.
    std::vector<int> phoneChargeAmounts;

    void OnCreation() override;

    static void Describe(engine::TypeBuilder<PhoneSpawner>& t);
};
