// A curve drawn through keyframes: each key has a time, a value and the slopes with which the
// curve arrives at it and leaves it. Between two keys the curve is the cubic Hermite segment
// those four numbers define; before the first key it holds the first value and after the last
// key the last value. Tweens use a curve as their easing (time and value both as fractions),
// and game code evaluates curves for ratios (difficulty over levels, for one).
#pragma once

#include <string>
#include <vector>

#include "engine/core/ValueType.h"

namespace engine {

struct Keyframe {
    /// Where the key sits on the curve's time axis (for an easing, a fraction 0..1).
    float time = 0.0f;
    /// The curve's value at `time`.
    float value = 0.0f;
    /// Slope (value per unit of time) with which the curve arrives at this key.
    float inTangent = 0.0f;
    /// Slope (value per unit of time) with which the curve leaves this key.
    float outTangent = 0.0f;

    bool operator==(const Keyframe&) const = default;

    static void Describe(ValueBuilder<Keyframe>& table);
};

class KeyframeCurve {
public:
    KeyframeCurve() = default;
    /// Keys in any order; they are kept sorted by time (keys of equal time keep their order,
    /// which makes a step). Keys that Check refuses are a programmer error here (assert);
    /// loaders call Check first and report.
    explicit KeyframeCurve(std::vector<Keyframe> keys);

    /// A straight line from (0, 0) to (1, 1): the curve form of a linear easing.
    static KeyframeCurve Linear();

    /// What is wrong with `keys` ("keys[2].time is not a finite number"), or empty when they
    /// make a curve.
    static std::string Check(const std::vector<Keyframe>& keys);

    /// The curve at `time`. An empty curve is 0 everywhere; one key is a constant.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& Keys() const { return _keys; }
    bool Empty() const { return _keys.empty(); }

    bool operator==(const KeyframeCurve&) const = default;

private:
    std::vector<Keyframe> _keys;
};

/// Curves in data files are arrays of keys: [{ "time": 0, "value": 0, "inTangent": 0,
/// "outTangent": 1 }, ...]; a key's missing numbers are 0, an unknown one is refused.
template <>
struct FieldOps<KeyframeCurve> {
    static void Copy(const KeyframeCurve& from, KeyframeCurve& to, const RefRemap&) { to = from; }
    static void Read(KeyframeCurve& value, FieldReader& in);
    static void Write(const KeyframeCurve& value, FieldWriter& out);
};

template <>
struct FieldShapeOf<KeyframeCurve> {
    static FieldShape Make() {
        FieldShape shape = FieldShape::Of(
            FieldKind::Other, "curve: list of keys { time, value, inTangent, outTangent }");
        shape.typeName = "KeyframeCurve";
        return shape;
    }
};

}  // namespace engine
