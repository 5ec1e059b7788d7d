/*
 * Passes one call on to six module registration functions, run one after another from mesh to
 * deform, and keeps no state itself.
 */
#include "engine/EngineTypes.h"

#include "engine/deform/DeformTypes.h"
#include "engine/mesh/MeshTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/spline/SplineTypes.h"
#include "engine/ui/UiTypes.h"

namespace engine {

void RegisterEngineTypes() {
    RegisterMeshTypes();
    RegisterRenderTypes();
    RegisterPhysicsTypes();
    RegisterUiTypes();
    RegisterSplineTypes();
    RegisterDeformTypes();
}

}  // namespace engine
