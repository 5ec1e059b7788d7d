// The tween kinds that animate a transform: move (world or local, whole vector or one axis),
// local rotation, scale, punch scale, position shake and jump. Each holds a reference to its
// transform and reads as dead once the transform's object is destroyed. Made through the
// Tweens service; the shapes are documented there.
#pragma once

#include <vector>

#include "engine/tween/Tween.h"
#include "engine/world/Transform.h"

namespace engine {

class Random;

/// One axis of a vector; `All` moves the whole vector.
enum class Axis : int8_t { All = -1, X = 0, Y = 1, Z = 2 };

enum class RotateMode : uint8_t {
    /// To the target rotation the shortest way.
    Fast,
    /// The Euler angles are added about the object's own axes, to the rotation it has when
    /// the tween begins (relative: each such tween adds again).
    LocalAxisAdd,
};

class TransformTween : public Tween {
protected:
    TransformTween(Transform& target, float duration) : Tween(duration), _target(&target) {}
    bool TargetsAlive() const override { return bool(_target); }

    Ref<Transform> _target;
};

class MoveTween final : public TransformTween {
public:
    MoveTween(Transform& target, bool world, Axis axis, const Vector3& end, float duration,
              bool snapping);

protected:
    bool Begin() override;
    bool Apply(float eased) override;

private:
    Vector3 _start{0.0f};
    Vector3 _end;
    Axis _axis;
    bool _world;
    bool _snapping;
};

class RotateTween final : public TransformTween {
public:
    RotateTween(Transform& target, const Vector3& eulerDegrees, float duration, RotateMode mode);

protected:
    bool Begin() override;
    bool Apply(float eased) override;

private:
    Vector3 _euler;
    RotateMode _mode;
    Quaternion _start = IdentityRotation();
    Vector3 _turnAxis{0.0f, 1.0f, 0.0f};  // Fast: the turn from the start to the target
    float _turnRadians = 0.0f;
};

class ScaleTween final : public TransformTween {
public:
    ScaleTween(Transform& target, const Vector3& end, float duration)
        : TransformTween(target, duration), _end(end) {}

protected:
    bool Begin() override;
    bool Apply(float eased) override;

private:
    Vector3 _start{1.0f};
    Vector3 _end;
};

class PunchScaleTween final : public TransformTween {
public:
    PunchScaleTween(Transform& target, const Vector3& punch, float duration, int vibrato,
                    float elasticity);

    /// The punch's share of the punch vector at an eased fraction: 0 at both ends, swinging
    /// about 0 with `halfSwings` swings of falling size; the backward swings are scaled by
    /// `elasticity` (0: never past the start, 1: as far back as forward).
    static float Shape(float eased, int halfSwings, float elasticity);

protected:
    bool Begin() override;
    bool Apply(float eased) override;

private:
    Vector3 _start{1.0f};
    Vector3 _punch;
    int _halfSwings;
    float _elasticity;
};

class ShakePositionTween final : public TransformTween {
public:
    /// The path is drawn here, from `random`, so the same seed gives the same shake.
    ShakePositionTween(Transform& target, float duration, const Vector3& strength, int vibrato,
                       float randomness, bool snapping, bool fadeOut, Random& random);

    using PointList = std::vector<Vector3, block_pool::Allocator<Vector3>>;

    /// The offsets the shake passes through, in order; it starts and ends at offset 0.
    const PointList& Points() const { return _points; }

protected:
    bool Begin() override;
    bool Apply(float eased) override;

private:
    Vector3 _start{0.0f};
    PointList _points;  // offsets from the start, excluding the 0 at both ends
    bool _snapping;
};

class JumpTween final : public TransformTween {
public:
    JumpTween(Transform& target, const Vector3& end, float power, int jumps, float duration,
              bool snapping);

protected:
    bool Begin() override;
    bool Apply(float eased) override;

private:
    Vector3 _start{0.0f};
    Vector3 _end;
    float _power;
    int _jumps;
    bool _snapping;
};

}  // namespace engine
