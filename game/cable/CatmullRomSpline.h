// A one-dimensional Catmull-Rom spline through values at the parameters 0, 1, 2, ...: the
// cable renderer fits one per axis through its fragments' positions. The curve passes
// through every value; at the ends the tangent is half the difference to the neighbour,
// elsewhere half the difference of the two neighbours.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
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

    /// One gap's cubic in its own parameter t (0..1): p1 + t m1 + t^2 c2 + t^3 c3. `T` is a
    /// float, or a vector of several axes' values worked lane by lane (the same arithmetic per
    /// axis, so the same bits).
    template <typename T>
    struct GapOf {
        T p1 = T(0.0f), m1 = T(0.0f), c2 = T(0.0f), c3 = T(0.0f);
        T At(float t) const { return p1 + t * m1 + t * t * c2 + t * t * t * c3; }
    };
    using Gap = GapOf<float>;
    /// Where GetValue(position) is read: the gap (0..L-2) and the parameter in it. Callers that
    /// read many values in one gap fetch its cubic once (GapAt) instead of per value.
    struct Place {
        size_t gap = 0;
        float t = 0.0f;
    };
    Place Locate(float position) const {
        const size_t count = values.size();
        if (count < 2) return {};
        const float last = float(count - 1);
        // A NaN parameter is taken as 0 rather than carried into the tube.
        position = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, last);
        const size_t gap = std::min(size_t(std::floor(position)), count - 2);
        return {gap, position - float(gap)};
    }
    /// The cubic of gap `gap` (0..L-2); meant for two or more values.
    Gap GapAt(size_t gap) const { return GapIn(values, gap); }
    /// The same for any list of values, e.g. points whose axes are splined each on its own:
    /// one call gives every axis' cubic.
    template <typename T>
    static GapOf<T> GapIn(std::span<const T> v, size_t gap);

    /// The segment from p1 to p2 at t in 0..1, with tangents (p2 - p0) / 2 and (p3 - p1) / 2.
    static float Interpolate(float p0, float p1, float p2, float p3, float t);

    std::span<const float> values;

private:
    template <typename T>
    static GapOf<T> Hermite(const T& p1, const T& p2, const T& m1, const T& m2) {
        return {p1, m1, 3.0f * p2 - 3.0f * p1 - 2.0f * m1 - m2, 2.0f * p1 - 2.0f * p2 + m1 + m2};
    }
};

template <typename T>
CatmullRomSpline::GapOf<T> CatmullRomSpline::GapIn(std::span<const T> v, size_t gap) {
    const size_t L = v.size();
    if (L < 2) return {L == 1 ? v[0] : T(0.0f)};
    if (L == 2) {
        const T m = (v[1] - v[0]) * 0.5f;
        return Hermite(v[0], v[1], m, m);
    }
    const size_t k = std::min(gap, L - 2);
    // At the ends the missing neighbour is the end value itself.
    const T& before = k == 0 ? v[0] : v[k - 1];
    const T& after = k + 2 < L ? v[k + 2] : v[L - 1];
    return Hermite(v[k], v[k + 1], (v[k + 1] - before) * 0.5f, (after - v[k]) * 0.5f);
}
