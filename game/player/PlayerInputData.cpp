/*
 * Registers the shared input asset's two axes, held flag and release event by name, declaring a
 * range of -1..1 for both axes.
 */
#include "game/player/PlayerInputData.h"

#include "engine/core/TypeInfo.h"

void PlayerInputData::Describe(engine::TypeBuilder<PlayerInputData>& t) {
    t.Base<engine::DataAsset>()
        .Field<&PlayerInputData::Horizontal>("Horizontal", engine::Between(-1, 1))
        .Field<&PlayerInputData::Vertical>("Vertical", engine::Between(-1, 1))
        .Field<&PlayerInputData::Holding>("Holding")
        .Field<&PlayerInputData::OnReleased>("OnReleased");
}
