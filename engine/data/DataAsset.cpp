/*
 * The base asset describes no fields; one without a world of its own uses the current one.
 */
#include "engine/data/DataAsset.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"

namespace engine {

void DataAsset::Describe(TypeBuilder<DataAsset>&) {}

DataAsset::DataAsset() : _type(&TypeOf<DataAsset>()) {}

World* DataAsset::world() const {
    return _world ? _world : World::Current();
}

}  // namespace engine
