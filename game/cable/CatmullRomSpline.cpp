#include "game/cable/CatmullRomSpline.h"

#include <algorithm>
#include <cmath>

CatmullRomSpline::Gap CatmullRomSpline::Hermite(float p1, float p2, float m1, float m2) {
    return {p1, m1, 3.0f * p2 - 3.0f * p1 - 2.0f * m1 - m2, 2.0f * p1 - 2.0f * p2 + m1 + m2};
}

float CatmullRomSpline::Interpolate(float p0, float p1, float p2, float p3, float t) {
    return Hermite(p1, p2, (p2 - p0) * 0.5f, (p3 - p1) * 0.5f).At(t);
}

CatmullRomSpline::Gap CatmullRomSpline::GapAt(size_t gap) const {
    const std::span<const float> v = values;
    const size_t L = v.size();
    if (L < 2) return {L == 1 ? v[0] : 0.0f};
    if (L == 2) {
        const float m = (v[1] - v[0]) * 0.5f;
        return Hermite(v[0], v[1], m, m);
    }
    const size_t k = std::min(gap, L - 2);
    // At the ends the missing neighbour is the end value itself.
    const float before = k == 0 ? v[0] : v[k - 1];
    const float after = k + 2 < L ? v[k + 2] : v[L - 1];
    return Hermite(v[k], v[k + 1], (v[k + 1] - before) * 0.5f, (after - v[k]) * 0.5f);
}

float CatmullRomSpline::GetValue(float position) const {
    if (values.empty()) return 0.0f;
    if (values.size() == 1) return values[0];
    const Place at = Locate(position);
    return GapAt(at.gap).At(at.t);
}
