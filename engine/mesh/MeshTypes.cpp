/*
 * Registers both mesh components in one call, passing this source file's path along.
 */
#include "engine/mesh/MeshTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/MeshRenderer.h"

namespace engine {

void RegisterMeshTypes() {
    TypeRegistry::Add<MeshFilter, MeshRenderer>(__FILE__);
}

}  // namespace engine
