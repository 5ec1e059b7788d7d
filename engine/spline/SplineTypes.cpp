/*
 * Registers the spline components together in one call, so that data files can name them.
 */
#include "engine/spline/SplineTypes.h"

#include "engine/core/TypeInfo.h"
#include "engine/spline/Spline.h"
#include "engine/spline/SplineMesh.h"
#include "engine/spline/TrackFollower.h"

namespace engine {

void RegisterSplineTypes() {
    TypeRegistry::Add<SplineMesh, TrackFollower, Spline>(__FILE__);
}

}  // namespace engine
