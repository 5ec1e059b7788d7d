/*
 * Ties the member names that data files use for a control point to the fields that hold them, so a
 * renamed key breaks existing files.
 */
#include "engine/spline/SplinePoint.h"

namespace engine {

void SplinePoint::Describe(ValueBuilder<SplinePoint>& table) {
    table.Field<&SplinePoint::type>("type")
        .Field<&SplinePoint::position>("position")
        .Field<&SplinePoint::normal>("normal")
        .Field<&SplinePoint::size>("size")
        .Field<&SplinePoint::colour>("colour")
        .Field<&SplinePoint::tangentIn>("tangentIn")
        .Field<&SplinePoint::tangentOut>("tangentOut");
}

}  // namespace engine
