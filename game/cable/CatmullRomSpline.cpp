#include "game/cable/CatmullRomSpline.h"

#include <algorithm>
#include <cmath>

float CatmullRomSpline::Hermite(float p1, float p2, float m1, float m2, float t) {
    return p1 + t * m1 + t * t * (3.0f * p2 - 3.0f * p1 - 2.0f * m1 - m2) +
           t * t * t * (2.0f * p1 - 2.0f * p2 + m1 + m2);
}

float CatmullRomSpline::Interpolate(float p0, float p1, float p2, float p3, float t) {
    return Hermite(p1, p2, (p2 - p0) * 0.5f, (p3 - p1) * 0.5f, t);
}

float CatmullRomSpline::GetValue(float position) const {
    const size_t count = values.size();
    if (count == 0) return 0.0f;
    if (count == 1) return values[0];
    const std::span<const float> v = values;
    const float last = float(count - 1);
    // A NaN parameter is taken as 0 rather than carried into the tube.
    position = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, last);
    if (count == 2) {
        float m = (v[1] - v[0]) * 0.5f;
        return Hermite(v[0], v[1], m, m, position);
    }
    const size_t k = size_t(std::floor(position));
    if (k == 0) return Hermite(v[0], v[1], (v[1] - v[0]) * 0.5f, (v[2] - v[0]) * 0.5f, position);
    if (k < count - 2)
        return Hermite(v[k], v[k + 1], (v[k + 1] - v[k - 1]) * 0.5f, (v[k + 2] - v[k]) * 0.5f,
                       position - float(k));
    const size_t L = count;
    return Hermite(v[L - 2], v[L - 1], (v[L - 1] - v[L - 3]) * 0.5f, (v[L - 1] - v[L - 2]) * 0.5f,
                   position - float(L - 2));
}
