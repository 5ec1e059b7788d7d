// A curve through control points, on a scene object: the road a TrackFollower drives along,
// the cable a spline mesh will draw. Points are kept in the object's local space and can be
// replaced whole, given in world or local space; between two points the curve is a cubic
// Bezier segment whose handles come from the points' types (SplinePoint.h).
//
// Evaluation is by parameter or by distance:
//   - the parameter t runs 0..1 over the whole curve with every segment taking an equal
//     share (t = 0.5 on a three-point spline is the middle point), so it is not
//     proportional to distance;
//   - a distance is measured along the curve from the first point, in world units (the
//     object's scale counts; its position and rotation do not change lengths).
// Distances go through an arc-length table (SAMPLES_PER_SEGMENT entries per segment, each
// integrated with Gauss-Legendre quadrature), built on the first query after the points or
// the object's scale changed, so replacing points costs nothing until someone asks.
//
// Results come in world space unless asked in local space. The up of a sample follows the
// points' normals, interpolated along the segment and made perpendicular to the tangent.
// An empty spline evaluates to the object's own position and axes; a single point to that
// point. The curve is open: the last point does not join the first.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/spline/SplinePoint.h"
#include "engine/world/Component.h"

namespace engine {

/// One evaluated place on a spline.
struct SplineSample {
    Vector3 position{0.0f};
    /// Unit direction of travel.
    Vector3 tangent = axis::FORWARD;
    /// Unit, perpendicular to the tangent.
    Vector3 up = axis::UP;
    float size = 1.0f;
    Color colour{1.0f};
};

class Spline : public Component {
public:
    enum class Space { World, Local };

    /// Arc-length table entries per segment; more gives finer distance-to-parameter mapping.
    static constexpr int SAMPLES_PER_SEGMENT = 16;

    /// The control points, in local space.
    const std::vector<SplinePoint>& Points() const { return _points; }
    size_t SegmentCount() const { return _points.size() < 2 ? 0 : _points.size() - 1; }

    /// Replaces every point. World-space points are brought into local space with the
    /// object's placement now: positions as points, tangents and normals as directions.
    /// (An object scaled to zero has no inverse; its points are then kept as given.)
    void SetPoints(std::vector<SplinePoint> points, Space space);

    /// Grows every time the points are replaced; dependants (a spline mesh) rebuild when it
    /// differs from what they last built from. Points set by a scene file do not move it, so a
    /// dependant builds on its first look whatever the count.
    uint64_t ChangeCount() const { return _changes; }

    /// The place at parameter t (clamped to 0..1).
    SplineSample Sample(float t, Space space = Space::World) const;
    /// The place `distance` world units along the curve (clamped to 0..Length()).
    SplineSample SampleAtDistance(float distance, Space space = Space::World) const;

    /// Length of the whole curve, in world units.
    float Length() const;
    float DistanceAtParameter(float t) const;
    float ParameterAtDistance(float distance) const;

    static void Describe(TypeBuilder<Spline>& type);

private:
    // One segment as a polynomial a u^3 + b u^2 + c u + d over u in 0..1, local space.
    struct Segment {
        Vector3 a, b, c, d;
    };

    void EnsureCurve() const;
    void EnsureLengths(const Matrix4& toWorld) const;
    /// A place given by the segment-space parameter g in 0..SegmentCount().
    SplineSample Evaluate(double g, Space space, const Matrix4& toWorld) const;
    SplineSample EvaluateDegenerate(Space space, const Matrix4& toWorld) const;
    double SegmentParameterAtDistance(float distance) const;

    /// Control points in local space; scene files set them as "points".
    std::vector<SplinePoint> _points;
    uint64_t _changes = 0;

    // Caches, rebuilt on demand from the points (and, for lengths, the object's scale).
    mutable std::vector<Segment> _segments;
    mutable bool _curveValid = false;
    mutable uint64_t _curveBuiltAt = 0;
    mutable std::vector<float> _cumulative;  // distance at each table entry, first is 0
    mutable bool _lengthsValid = false;
    mutable uint64_t _lengthsBuiltAt = 0;
    mutable glm::mat3 _metric{1.0f};  // A^T A of the linear part A the lengths were built with
};

}  // namespace engine
