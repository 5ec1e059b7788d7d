// One control point of a Spline, and its data-file form (its member table, ValueType.h).
// Scene files write a point as an object whose members are all optional (left out, they keep
// the defaults below):
//   { "type": "Smooth", "position": [0, 0, 5], "normal": [0, 1, 0], "size": 1,
//     "colour": [1, 1, 1, 1], "tangentIn": [0, 0, -1], "tangentOut": [0, 0, 1] }
// Tangents are handle offsets from the point (cubic Bezier handles), so a tangent of length
// L pulls the curve about L along it.
#pragma once

#include <utility>

#include "engine/core/ValueType.h"
#include "engine/math/Math.h"

namespace engine {

/// How a point shapes the curve on either side of it.
enum class SplinePointType {
    /// Mirrored tangents: `tangentOut` is used and the in-tangent is its mirror
    /// (`tangentIn` is ignored). A zero `tangentOut` asks for tangents made from the
    /// neighbours, so points given by position alone make a smooth curve through them.
    Smooth = 0,
    /// Independent tangents, used as given; a zero tangent makes a corner on that side.
    Broken = 1,
    /// No handles: the curve leaves the point straight toward its neighbour on each side, so
    /// a segment between two linear points is a straight line.
    Linear = 2,
};

template <>
struct EnumNames<SplinePointType> {
    static constexpr std::pair<SplinePointType, const char*> names[] = {
        {SplinePointType::Smooth, "Smooth"},
        {SplinePointType::Broken, "Broken"},
        {SplinePointType::Linear, "Linear"}};
};

struct SplinePoint {
    /// How the curve passes through the point.
    SplinePointType type = SplinePointType::Smooth;
    /// Position, in the spline's local space (units).
    Vector3 position{0.0f};
    /// Which way is up at this point; the spline's up follows it, made perpendicular to the
    /// curve. Need not be unit length.
    Vector3 normal = axis::UP;
    /// Thickness at this point (a scale factor for what is laid along the spline).
    float size = 1.0f;
    /// Colour at this point (RGBA, 0..1).
    Color colour{1.0f};
    /// Handle toward the previous point, as an offset from `position` (units).
    Vector3 tangentIn{0.0f};
    /// Handle toward the next point, as an offset from `position` (units).
    Vector3 tangentOut{0.0f};

    bool operator==(const SplinePoint&) const = default;

    static void Describe(ValueBuilder<SplinePoint>& table);
};

}  // namespace engine
