/*
 * Picks the asset's own world, or the current one while none is set.
 */
#include "engine/data/DataAsset.h"

#include "engine/world/World.h"

namespace engine {

World* DataAsset::world() const {
    return _world ? _world : World::Current();
}

}  // namespace engine
