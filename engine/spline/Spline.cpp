/*
 * Turns control points into one cubic polynomial per segment and evaluates them by parameter or by
 * distance. A query first refreshes what it needs: handles from the point types, polynomials from
 * the handles and, for distances, a table of running lengths measured through the object's linear
 * transform. Both kinds of query end in Evaluate, which takes a single number: its whole part
 * picks the segment, its fraction the place within it. The caches are mutable and filled from
 * const methods without a lock, so even queries write to the object and must not run at once on
 * the same spline.
 */
#include "engine/spline/Spline.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeInfo.h"
#include "engine/world/Transform.h"

namespace engine {

void Spline::Describe(TypeBuilder<Spline>& type) {
    type.Base<Component>().Field<&Spline::_points>("points");
}

namespace {

// Compared with squared lengths, so a vector shorter than 1e-6 counts as zero.
constexpr float TINY_SQUARED = 1e-12f;

bool IsZero(const Vector3& v) {
    return glm::dot(v, v) < TINY_SQUARED;
}

// The fallback is returned as it is, not normalised: MakeHandles passes a zero vector to get a
// zero handle out of coincident points.
Vector3 NormalizedOr(const Vector3& v, const Vector3& fallback) {
    float squared = glm::dot(v, v);
    return squared < TINY_SQUARED ? fallback : v / std::sqrt(squared);
}

Vector3 Position(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float u) {
    return ((a * u + b) * u + c) * u + d;
}

// Taken by u, not by distance: its direction is the tangent, and its length is the speed that
// EnsureLengths integrates.
Vector3 Derivative(const Vector3& a, const Vector3& b, const Vector3& c, float u) {
    return (3.0f * a * u + 2.0f * b) * u + c;
}

// Up perpendicular to `tangent` (unit) and as close to `normal` as possible.
Vector3 UpFrom(const Vector3& normal, const Vector3& tangent) {
    // Removes the part of the normal that lies along the tangent: (0, 1, 1) with tangent (0, 0, 1)
    // leaves (0, 1, 0).
    Vector3 up = normal - glm::dot(normal, tangent) * tangent;
    if (!IsZero(up)) return glm::normalize(up);
    // Nothing is left when the normal is zero or parallel to the tangent, so the up comes from a
    // rotation looking along the tangent instead.
    return LookRotation(tangent, IsZero(normal) ? axis::UP : normal) * axis::UP;
}

// The handles of every point, as offsets from its position.
void MakeHandles(const std::vector<SplinePoint>& points, std::vector<Vector3>& in,
                 std::vector<Vector3>& out) {
    size_t n = points.size();
    in.assign(n, Vector3(0.0f));
    out.assign(n, Vector3(0.0f));
    std::vector<bool> automatic(n, false);
    for (size_t i = 0; i < n; ++i) {
        const SplinePoint& p = points[i];
        switch (p.type) {
            case SplinePointType::Linear:
                // With a third of the chord at both ends the cubic and square terms cancel,
                // leaving a straight line at even speed. The outer handles of the first and last
                // point stay zero, as no segment uses them.
                if (i + 1 < n) out[i] = (points[i + 1].position - p.position) / 3.0f;
                if (i > 0) in[i] = (points[i - 1].position - p.position) / 3.0f;
                break;
            case SplinePointType::Broken:
                in[i] = p.tangentIn;
                out[i] = p.tangentOut;
                break;
            case SplinePointType::Smooth:
                // A Smooth point without an out tangent asks for a made one. It is only marked
                // here, because the ends are worked out from their neighbours' finished handles.
                // With a tangent given, the in handle mirrors it and tangentIn is not read.
                if (IsZero(p.tangentOut)) {
                    automatic[i] = true;
                } else {
                    out[i] = p.tangentOut;
                    in[i] = -p.tangentOut;
                }
                break;
        }
    }
    // Made tangents: the direction from the previous to the next point, each handle a third
    // of its own segment long. Equal lengths would overshoot where the points are unevenly
    // spaced (a bunched-up cable); this keeps the direction continuous, which is what makes
    // the curve smooth.
    for (size_t i = 1; i + 1 < n; ++i) {
        if (!automatic[i]) continue;
        const Vector3& here = points[i].position;
        const Vector3& previous = points[i - 1].position;
        const Vector3& next = points[i + 1].position;
        // If the two neighbours coincide, the direction is the one to the next point; if all three
        // do, it is zero and so are both handles.
        Vector3 direction = NormalizedOr(next - previous, NormalizedOr(next - here, Vector3(0.0f)));
        // For points at 0, 3 and 9 on a line, the out handle is 6 / 3 = 2 long and the in handle 3
        // / 3 = 1.
        out[i] = direction * glm::length(next - here) / 3.0f;
        in[i] = -direction * glm::length(here - previous) / 3.0f;
    }
    // The ends aim at the neighbour's handle, so the curve leaves them already bending.
    if (n >= 2 && automatic[0]) {
        const Vector3& here = points[0].position;
        // Must run after the loop above, which fills in[1] for an automatic inner point. With just
        // two automatic points in[1] is still zero, so the first aims straight at the second, the
        // second aims back along that handle, and the segment is a straight line.
        Vector3 target = points[1].position + in[1];
        Vector3 direction =
            NormalizedOr(target - here, NormalizedOr(points[1].position - here, Vector3(0.0f)));
        out[0] = direction * glm::length(points[1].position - here) / 3.0f;
    }
    if (n >= 2 && automatic[n - 1]) {
        const Vector3& here = points[n - 1].position;
        Vector3 target = points[n - 2].position + out[n - 2];
        Vector3 direction =
            NormalizedOr(target - here, NormalizedOr(points[n - 2].position - here, Vector3(0.0f)));
        in[n - 1] = direction * glm::length(points[n - 2].position - here) / 3.0f;
    }
}

// A rotation R cancels out, as (RA)^T (RA) = A^T A, and the 3x3 part has no translation. Moving or
// turning the object therefore keeps the length table; scaling it does not.
glm::mat3 MetricOf(const Matrix4& toWorld) {
    glm::mat3 linear(toWorld);
    return glm::transpose(linear) * linear;
}

bool SameMetric(const glm::mat3& a, const glm::mat3& b) {
    // A relative change this small moves lengths by far less than the table's own error;
    // without the tolerance a spinning object would rebuild on rounding alone.
    float largest = 0.0f;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            largest = std::max(largest, std::abs(a[c][r]));
    float tolerance = 1e-5f * largest;
    // Written as a negated <= so that a NaN entry counts as different, while two all-zero
    // matrices, whose tolerance is 0, still match.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            if (!(std::abs(a[c][r] - b[c][r]) <= tolerance)) return false;
    return true;
}

float Clamp01(float t) {
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}  // NaN gives 0

}  // namespace

void Spline::SetPoints(std::vector<SplinePoint> points, Space space) {
    if (space == Space::World) {
        Matrix4 toWorld = transform().LocalToWorldMatrix();
        if (std::abs(glm::determinant(toWorld)) > 1e-12f) {
            Matrix4 toLocal = glm::inverse(toWorld);
            // The 3x3 part leaves out the translation, which must not shift directions. Normals go
            // through it like tangents, not through an inverse transpose: Evaluate multiplies by
            // the forward linear part, so a world normal comes back as it was given.
            glm::mat3 directions(toLocal);
            for (SplinePoint& p : points) {
                p.position = Vector3(toLocal * Vector4(p.position, 1.0f));
                p.normal = directions * p.normal;
                p.tangentIn = directions * p.tangentIn;
                p.tangentOut = directions * p.tangentOut;
            }
        }
    }
    _points = std::move(points);
    ++_changes;
    _curveValid = false;
    _lengthsValid = false;
}

// Rebuilds the polynomials when the points were replaced since the last build. The length table is
// derived from them, so it is marked stale as well.
void Spline::EnsureCurve() const {
    if (_curveValid && _curveBuiltAt == _changes) return;
    std::vector<Vector3> in, out;
    MakeHandles(_points, in, out);
    _segments.resize(SegmentCount());
    for (size_t i = 0; i < _segments.size(); ++i) {
        Vector3 p0 = _points[i].position;
        Vector3 p1 = p0 + out[i];
        Vector3 p3 = _points[i + 1].position;
        Vector3 p2 = p3 + in[i + 1];
        // The Bezier form multiplied out into powers of u. Control values 0, 1, 2, 3 give a = 0, b
        // = 0, c = 3, d = 0, which is 3u.
        _segments[i] = {p3 - p0 + 3.0f * (p1 - p2), 3.0f * (p2 - 2.0f * p1 + p0), 3.0f * (p1 - p0),
                        p0};
    }
    _curveValid = true;
    _curveBuiltAt = _changes;
    _lengthsValid = false;
}

void Spline::EnsureLengths(const Matrix4& toWorld) const {
    // Has to come first: a rebuilt curve clears _lengthsValid, which the test below reads.
    EnsureCurve();
    glm::mat3 metric = MetricOf(toWorld);
    if (_lengthsValid && _lengthsBuiltAt == _changes && SameMetric(metric, _metric)) return;
    // Two-point Gauss-Legendre on each table step: |B'| is smooth between entries, so this
    // is exact to far below the table's linear interpolation error.
    constexpr float STEP = 1.0f / SAMPLES_PER_SEGMENT;
    constexpr float NODE = 0.5773502692f * 0.5f * STEP;  // 1/sqrt(3) of the half step
    glm::mat3 linear(toWorld);
    // One entry more than there are steps: two segments make 33. Without segments the single 0
    // remains, so reading back() is valid and gives length 0.
    _cumulative.resize(_segments.size() * SAMPLES_PER_SEGMENT + 1);
    _cumulative[0] = 0.0f;
    // Step lengths first, summed after: the steps are independent, so they pipeline.
    float* step = _cumulative.data() + 1;
    for (const Segment& s : _segments) {
        // The derivative does not depend on d, so transforming these three by the linear part is
        // enough to measure in world units.
        Vector3 a = linear * s.a, b = linear * s.b, c = linear * s.c;
        for (int j = 0; j < SAMPLES_PER_SEGMENT; ++j) {
            float middle = (float(j) + 0.5f) * STEP;
            *step++ = (glm::length(Derivative(a, b, c, middle - NODE)) +
                       glm::length(Derivative(a, b, c, middle + NODE))) *
                      (0.5f * STEP);
        }
    }
    double total = 0.0;  // a long road's sum in float would drift
    // Each entry is read as the length of its own step, then overwritten with the running total.
    for (size_t i = 1; i < _cumulative.size(); ++i)
        _cumulative[i] = float(total += _cumulative[i]);
    _metric = metric;
    _lengthsValid = true;
    _lengthsBuiltAt = _changes;
}

float Spline::Length() const {
    EnsureLengths(transform().LocalToWorldMatrix());
    return _cumulative.back();
}

// Needs EnsureLengths to have run. Returns segments plus fraction: if the table starts 0, 2, 4,
// distance 3 finds k = 1 and fraction 0.5, so 1.5 / 16 = 0.09375 of the first segment. NaN and
// negative distances give the start.
double Spline::SegmentParameterAtDistance(float distance) const {
    const float total = _cumulative.back();
    if (!(distance > 0.0f)) return 0.0;
    if (distance >= total) return double(_segments.size());
    // cumulative[k] <= distance < cumulative[k + 1], so the step has a length.
    auto above = std::upper_bound(_cumulative.begin(), _cumulative.end(), distance);
    size_t k = size_t(above - _cumulative.begin()) - 1;
    float fraction = (distance - _cumulative[k]) / (_cumulative[k + 1] - _cumulative[k]);
    return (double(k) + fraction) / SAMPLES_PER_SEGMENT;
}

float Spline::ParameterAtDistance(float distance) const {
    EnsureLengths(transform().LocalToWorldMatrix());
    if (_segments.empty()) return 0.0f;
    return float(SegmentParameterAtDistance(distance) / double(_segments.size()));
}

float Spline::DistanceAtParameter(float t) const {
    EnsureLengths(transform().LocalToWorldMatrix());
    if (_segments.empty()) return 0.0f;
    double entry = double(Clamp01(t)) * double(_segments.size() * SAMPLES_PER_SEGMENT);
    // At t = 1 the entry is the table's last index. Stepping k back by one keeps k + 1 in range:
    // with one segment, k = 15 and the fraction is 1.
    size_t k = std::min(size_t(entry), _cumulative.size() - 2);
    float fraction = float(entry - double(k));
    return _cumulative[k] + (_cumulative[k + 1] - _cumulative[k]) * fraction;
}

SplineSample Spline::Sample(float t, Space space) const {
    EnsureCurve();
    Matrix4 toWorld = space == Space::World ? transform().LocalToWorldMatrix() : Matrix4(1.0f);
    if (_segments.empty()) return EvaluateDegenerate(space, toWorld);
    return Evaluate(double(Clamp01(t)) * double(_segments.size()), space, toWorld);
}

SplineSample Spline::SampleAtDistance(float distance, Space space) const {
    // Needed for local results too, because the distance is in world units either way.
    Matrix4 toWorld = transform().LocalToWorldMatrix();
    EnsureLengths(toWorld);
    if (_segments.empty()) return EvaluateDegenerate(space, toWorld);
    return Evaluate(SegmentParameterAtDistance(distance), space, toWorld);
}

SplineSample Spline::Evaluate(double g, Space space, const Matrix4& toWorld) const {
    // g = 2.25 is segment 2 at u = 0.25. At the very end g equals the segment count, and the clamp
    // turns that into the last segment at u = 1.
    size_t index = std::min(size_t(g), _segments.size() - 1);
    float u = float(g - double(index));
    const Segment& s = _segments[index];
    const SplinePoint& from = _points[index];
    const SplinePoint& to = _points[index + 1];

    Vector3 position = Position(s.a, s.b, s.c, s.d, u);
    Vector3 direction = Derivative(s.a, s.b, s.c, u);
    if (IsZero(direction)) {
        // A zero handle stops the curve for an instant at its end: take the way it goes
        // on either side, then the chord, then the object's forward.
        float before = std::max(u - 1e-3f, 0.0f), after = std::min(u + 1e-3f, 1.0f);
        direction = Position(s.a, s.b, s.c, s.d, after) - Position(s.a, s.b, s.c, s.d, before);
        if (IsZero(direction)) direction = to.position - from.position;
        if (IsZero(direction)) direction = axis::FORWARD;
    }
    Vector3 normal = from.normal + (to.normal - from.normal) * u;
    // Opposite normals cancel halfway along the segment.
    if (IsZero(normal)) normal = from.normal;

    SplineSample sample;
    sample.size = from.size + (to.size - from.size) * u;
    sample.colour = from.colour + (to.colour - from.colour) * u;
    if (space == Space::World) {
        glm::mat3 linear(toWorld);
        position = Vector3(toWorld * Vector4(position, 1.0f));
        direction = linear * direction;
        normal = linear * normal;
    }
    sample.position = position;
    sample.tangent = NormalizedOr(direction, axis::FORWARD);
    // Made perpendicular only after the transform, since an uneven scale does not keep right
    // angles.
    sample.up = UpFrom(normal, sample.tangent);
    return sample;
}

// For fewer than two points. An empty spline keeps the sample's zero position, which the transform
// turns into the object's own origin.
SplineSample Spline::EvaluateDegenerate(Space space, const Matrix4& toWorld) const {
    SplineSample sample;
    Vector3 normal = axis::UP;
    if (!_points.empty()) {
        sample.position = _points[0].position;
        sample.size = _points[0].size;
        sample.colour = _points[0].colour;
        normal = _points[0].normal;
    }
    Vector3 forward = axis::FORWARD;
    if (space == Space::World) {
        glm::mat3 linear(toWorld);
        sample.position = Vector3(toWorld * Vector4(sample.position, 1.0f));
        forward = linear * forward;
        normal = linear * normal;
    }
    sample.tangent = NormalizedOr(forward, axis::FORWARD);
    sample.up = UpFrom(normal, sample.tangent);
    return sample;
}

}  // namespace engine
