// A one-dimensional Catmull-Rom spline through values at the parameters 0, 1, 2, ...: the
// cable renderer fits one per axis through its fragments' positions. The curve passes
// through every value; at the ends the tangent is half the difference to the neighbour,
// elsewhere half the difference of the two neighbours.
#pragma once

#include <span>

class CatmullRomSpline {
public:
    CatmullRomSpline() = default;
    /// Keeps a view of the values (no copy): they must outlive the spline's use.
    explicit CatmullRomSpline(std::span<const float> values) : values(values) {}

    /// The value at `position`, clamped to 0..L-1 (L values). Meant for three or more values;
    /// two are joined with both tangents half their difference, one is constant and none
    /// give 0.
    float GetValue(float position) const;

    /// The segment from p1 to p2 at t in 0..1, with tangents (p2 - p0) / 2 and (p3 - p1) / 2.
    static float Interpolate(float p0, float p1, float p2, float p3, float t);

    std::span<const float> values;

private:
    static float Hermite(float p1, float p2, float m1, float m2, float t);
};
