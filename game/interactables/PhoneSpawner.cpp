/*
 * Pairs phones with starting charges by list position, in one pass when the component is created.
 */
#include "game/interactables/PhoneSpawner.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"
#include "game/interactables/Chargeable.h"

void PhoneSpawner::Describe(engine::TypeBuilder<PhoneSpawner>& t) {
    t.Base<engine::Behaviour>()
        .Field<&PhoneSpawner::phoneList>("phoneList")
        .Field<&PhoneSpawner::phoneChargeAmounts>("phoneChargeAmounts",
                                                  engine::Between(0, Chargeable::MAX_CHARGE));
}

void PhoneSpawner::OnCreation() {
    for (size_t i = 0; i < phoneList.size(); ++i) {
        // Three phones with two amounts: phones 0 and 1 are set, then i = 2 warns and returns, so
        // the warning comes once however many phones are left.
        if (i >= phoneChargeAmounts.size()) {
            world().log().Warning(
                "PhoneSpawner on \"" + sceneObject().Name() +
                "\": " + std::to_string(phoneList.size()) + " phones but " +
                std::to_string(phoneChargeAmounts.size()) +
                " starting charges; the phones past the last charge keep their own");
            return;
        }
        // A phone that is gone still uses up its index, so the phones after it get their own
        // amounts.
        if (Chargeable* phone = phoneList[i].Get()) phone->SetChargeAmount(phoneChargeAmounts[i]);
    }
}
