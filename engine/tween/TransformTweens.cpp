/*
 * Animates the position, rotation and scale of a Transform, including punches, shakes and jumps.
 * Begin must run before Apply: it records the target's current state, and Apply works out the
 * tweened value from that record and the eased fraction, so small errors do not add up over
 * updates. Both look the target up again and return false once it is gone. The shake draws its
 * random numbers in its constructor, so its path is fixed before it plays.
 */
#include "engine/tween/TransformTweens.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Random.h"

namespace engine {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Not clamped: an easing above 1 carries the result past b, which overshooting shapes rely on.
Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
    return a + (b - a) * t;
}

// Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
Vector3 Snap(const Vector3& v) {
    return {std::round(v.x), std::round(v.y), std::round(v.z)};
}

// A unit vector at right angles to `v` (itself a unit vector), turned by a random amount.
Vector3 RandomPerpendicular(const Vector3& v, Random& random) {
    Vector3 helper(random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f), random.Range(-1.0f, 1.0f));
    Vector3 perpendicular = glm::cross(v, helper);
    // A helper that is tiny or nearly parallel to v leaves a cross product too short to normalize.
    // The fallback crosses with up, or with right when v itself is close to vertical.
    if (glm::length(perpendicular) < 1e-4f)
        perpendicular = glm::cross(v, std::abs(v.y) < 0.9f ? axis::UP : axis::RIGHT);
    return glm::normalize(perpendicular);
}

// Drawing the height z and the angle evenly spreads directions evenly over the sphere, where two
// even angles would crowd them at the poles. The ring is the circle's radius at that height: z =
// 0.6 gives 0.8. The max keeps rounding from putting a negative number under the root.
Vector3 RandomDirection(Random& random) {
    float z = random.Range(-1.0f, 1.0f);
    float angle = random.Range(0.0f, 2.0f * PI);
    float ring = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {ring * std::cos(angle), ring * std::sin(angle), z};
}

}  // namespace

// Move ----------------------------------------------------------------------------------

MoveTween::MoveTween(Transform& target, bool world, Axis axis, const Vector3& end, float duration,
                     bool snapping)
    : TransformTween(target, duration),
      _end(end),
      _axis(axis),
      _world(world),
      _snapping(snapping) {}

bool MoveTween::Begin() {
    Transform* target = _target.Get();
    if (!target) return false;
    _start = _world ? target->Position() : target->LocalPosition();
    return true;
}

bool MoveTween::Apply(float eased) {
    Transform* target = _target.Get();
    if (!target) return false;
    Vector3 value;
    if (_axis == Axis::All) {
        value = Lerp(_start, _end, eased);
        if (_snapping) value = Snap(value);
    } else {
        // Only the tweened axis is written; the others keep whatever moves them meanwhile.
        int i = int(_axis);
        value = _world ? target->Position() : target->LocalPosition();
        // The axis doubles as a component index, so its values other than All must convert to
        // 0..2.
        value[i] = _start[i] + (_end[i] - _start[i]) * eased;
        if (_snapping) value[i] = std::round(value[i]);
    }
    if (_world)
        target->SetPosition(value);
    else
        target->SetLocalPosition(value);
    return true;
}

// Rotate --------------------------------------------------------------------------------

RotateTween::RotateTween(Transform& target, const Vector3& eulerDegrees, float duration,
                         RotateMode mode)
    : TransformTween(target, duration), _euler(eulerDegrees), _mode(mode) {}

bool RotateTween::Begin() {
    Transform* target = _target.Get();
    if (!target) return false;
    _start = target->LocalRotation();
    // Only Fast takes the angles as a rotation to end at. Otherwise they are a turn added to the
    // start, so from an unrotated start 360 degrees is a full spin there and no movement in Fast.
    if (_mode == RotateMode::Fast) {
        // The turn from start to target, taken the shorter way round.
        Quaternion turn = glm::normalize(glm::inverse(_start) * EulerToRotation(_euler));
        // A quaternion and its negative are the same rotation, and a negative w means a turn of
        // more than 180 degrees. Negating 270 degrees gives 90 degrees about the opposite axis.
        if (turn.w < 0.0f) turn = -turn;
        float sinHalf = glm::length(Vector3(turn.x, turn.y, turn.z));
        _turnRadians = 2.0f * std::atan2(sinHalf, turn.w);
        // With almost no turn there is no axis to divide out; an angle of 0 makes the axis
        // irrelevant.
        if (sinHalf > 1e-7f)
            _turnAxis = Vector3(turn.x, turn.y, turn.z) / sinHalf;
        else
            _turnRadians = 0.0f;
    }
    return true;
}

bool RotateTween::Apply(float eased) {
    Transform* target = _target.Get();
    if (!target) return false;
    // Both modes turn about the object's own axes (start * turn). Turning by the eased angle
    // keeps a constant axis and handles easings that overshoot.
    Quaternion turn = _mode == RotateMode::Fast ? glm::angleAxis(_turnRadians * eased, _turnAxis)
                                                : EulerToRotation(_euler * eased);
    target->SetLocalRotation(_start * turn);
    return true;
}

// Scale ---------------------------------------------------------------------------------

bool ScaleTween::Begin() {
    Transform* target = _target.Get();
    if (!target) return false;
    _start = target->LocalScale();
    return true;
}

bool ScaleTween::Apply(float eased) {
    Transform* target = _target.Get();
    if (!target) return false;
    target->SetLocalScale(Lerp(_start, _end, eased));
    return true;
}

// Punch scale ---------------------------------------------------------------------------

PunchScaleTween::PunchScaleTween(Transform& target, const Vector3& punch, float duration,
                                 int vibrato, float elasticity)
    : TransformTween(target, duration),
      _punch(punch),
      // Vibrato counts swings per second; a punch swings at least once.
      _halfSwings(std::max(1, int(std::lround(double(std::max(vibrato, 0)) * double(duration))))),
      _elasticity(std::clamp(elasticity, 0.0f, 1.0f)) {}

// A sine of halfSwings half waves that fades linearly to 0, so the scale ends where it began.
// Every second half wave goes against the punch and is scaled by elasticity; 0 removes it. With 2
// half swings and elasticity 0.5, t = 0.25 gives 0.75 and t = 0.75 gives 0.25 * -0.5 = -0.125.
float PunchScaleTween::Shape(float eased, int halfSwings, float elasticity) {
    // Past 1 the fade factor would turn negative and flip the swing.
    float t = std::clamp(eased, 0.0f, 1.0f);
    float swing = std::sin(PI * float(halfSwings) * t);
    if (swing < 0.0f) swing *= elasticity;
    return (1.0f - t) * swing;
}

bool PunchScaleTween::Begin() {
    Transform* target = _target.Get();
    if (!target) return false;
    _start = target->LocalScale();
    return true;
}

bool PunchScaleTween::Apply(float eased) {
    Transform* target = _target.Get();
    if (!target) return false;
    target->SetLocalScale(_start + _punch * Shape(eased, _halfSwings, _elasticity));
    return true;
}

// Shake position ------------------------------------------------------------------------

ShakePositionTween::ShakePositionTween(Transform& target, float duration, const Vector3& strength,
                                       int vibrato, float randomness, bool snapping, bool fadeOut,
                                       Random& random)
    : TransformTween(target, duration), _snapping(snapping) {
    // Vibrato counts moves per second; the last move goes back to the start.
    int moves = std::max(2, int(std::lround(double(std::max(vibrato, 0)) * double(duration))));
    // The closing move needs no point of its own: a vibrato of 10 over 0.5 s makes 5 moves and 4
    // points. The minimum of 2 moves leaves at least one point, so the division below is never by
    // 0.
    int points = moves - 1;
    float spread = std::clamp(randomness, 0.0f, 180.0f);
    _points.reserve(size_t(points));
    Vector3 direction = RandomDirection(random);
    for (int i = 0; i < points; ++i) {
        // With 4 points the sizes are 1, 0.75, 0.5 and 0.25.
        float size = fadeOut ? float(points - i) / float(points) : 1.0f;
        // Strength applies per component, so a 0 keeps that axis still.
        _points.push_back(direction * strength * size);
        // Each move heads roughly back the way it came, turned by up to `spread` degrees.
        Vector3 back = -direction;
        // A spread of 0 swings back and forth along one line.
        direction =
            AngleAxis(random.Range(-spread, spread), RandomPerpendicular(back, random)) * back;
    }
}

bool ShakePositionTween::Begin() {
    Transform* target = _target.Get();
    if (!target) return false;
    _start = target->LocalPosition();
    return true;
}

bool ShakePositionTween::Apply(float eased) {
    Transform* target = _target.Get();
    if (!target) return false;
    // A path of straight moves 0 -> points... -> 0, each taking an equal share of the time.
    float t = std::clamp(eased, 0.0f, 1.0f);
    size_t moves = _points.size() + 1;
    float along = t * float(moves);
    // At t = 1 `along` equals the number of moves; the min keeps the last move, with `within` at
    // 1. For 5 moves and t = 0.5, `along` is 2.5: halfway from _points[1] to _points[2].
    size_t move = std::min(size_t(along), moves - 1);
    float within = along - float(move);
    Vector3 from = move == 0 ? Vector3(0.0f) : _points[move - 1];
    Vector3 to = move + 1 == moves ? Vector3(0.0f) : _points[move];
    Vector3 position = _start + Lerp(from, to, within);
    target->SetLocalPosition(_snapping ? Snap(position) : position);
    return true;
}

// Jump ----------------------------------------------------------------------------------

JumpTween::JumpTween(Transform& target, const Vector3& end, float power, int jumps, float duration,
                     bool snapping)
    : TransformTween(target, duration),
      _end(end),
      _power(power),
      _jumps(std::max(1, jumps)),
      _snapping(snapping) {}

bool JumpTween::Begin() {
    Transform* target = _target.Get();
    if (!target) return false;
    // World space, unlike the shake, which offsets the local position.
    _start = target->Position();
    return true;
}

bool JumpTween::Apply(float eased) {
    Transform* target = _target.Get();
    if (!target) return false;
    // Along the straight line, plus one parabola per jump that peaks `power` above it.
    float hops = eased * float(_jumps);
    // The phase runs 0..1 within each hop, and floor keeps it there for a negative eased value
    // too. With 2 jumps and eased at 0.25, hops and phase are 0.5 and the height is 4 * 0.5 * 0.5
    // = 1 times the power. At eased = 1 the phase is back at 0, so the object lands on the end
    // point.
    float phase = hops - std::floor(hops);
    Vector3 position = Lerp(_start, _end, eased);
    position.y += _power * 4.0f * phase * (1.0f - phase);
    // Snapping rounds the height as well, so the arc moves in whole units.
    target->SetPosition(_snapping ? Snap(position) : position);
    return true;
}

}  // namespace engine
