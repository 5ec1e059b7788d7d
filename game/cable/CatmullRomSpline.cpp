/*
 * Evaluates single values by building one gap's cubic and reading it at t.
 */
#include "game/cable/CatmullRomSpline.h"

#include <algorithm>
#include <cmath>

float CatmullRomSpline::Interpolate(float p0, float p1, float p2, float p3, float t) {
    return Hermite(p1, p2, (p2 - p0) * 0.5f, (p3 - p1) * 0.5f).At(t);
}

float CatmullRomSpline::GetValue(float position) const {
    if (values.empty()) return 0.0f;
    if (values.size() == 1) return values[0];
    // With 4 values, position 3 gives gap 2, t 1.
    const Place at = Locate(position);
    return GapAt(at.gap).At(at.t);
}
