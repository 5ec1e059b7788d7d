// Spline points as the spline tests write them: a position and, when it matters, a kind.
#pragma once

#include "engine/spline/SplinePoint.h"

namespace testing_support {

inline engine::SplinePoint SplinePointAt(
    engine::Vector3 position, engine::SplinePointType type = engine::SplinePointType::Smooth) {
    engine::SplinePoint point;
    point.position = position;
    point.type = type;
    return point;
}

}  // namespace testing_support
