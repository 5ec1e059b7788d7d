/*
 * Registers the deformable mesh, the deformer base and two concrete deformers in one call, passing
 * this source file's path.
 */
#include "engine/deform/DeformTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/deform/DeformableMesh.h"
#include "engine/deform/Deformer.h"
#include "engine/deform/InflateDeformer.h"
#include "engine/deform/MagnetDeformer.h"

namespace engine {

void RegisterDeformTypes() {
    TypeRegistry::Add<MagnetDeformer, Deformer, InflateDeformer, DeformableMesh>(__FILE__);
}

}  // namespace engine
