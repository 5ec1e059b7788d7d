// An easing as tweens and ratio code take it: either a named easing function or a keyframe
// curve. Evaluate gives the eased fraction at a fraction t of the way.
#pragma once

#include <variant>

#include "engine/tween/Ease.h"
#include "engine/tween/KeyframeCurve.h"

namespace engine {

class Easing {
public:
    Easing() = default;
    Easing(Ease ease) : _shape(ease) {}
    Easing(KeyframeCurve curve) : _shape(std::move(curve)) {}

    /// A named easing at t clamped to 0..1; a curve at t as given (it holds its end values
    /// outside its keys).
    float Evaluate(float t) const {
        if (const Ease* ease = std::get_if<Ease>(&_shape)) return EvaluateEase(*ease, t);
        return std::get<KeyframeCurve>(_shape).Evaluate(t);
    }

    bool IsCurve() const { return std::holds_alternative<KeyframeCurve>(_shape); }
    /// The named easing, or nullptr for a curve.
    const Ease* Named() const { return std::get_if<Ease>(&_shape); }
    /// The curve, or nullptr for a named easing.
    const KeyframeCurve* Curve() const { return std::get_if<KeyframeCurve>(&_shape); }

    bool operator==(const Easing&) const = default;

private:
    std::variant<Ease, KeyframeCurve> _shape{DEFAULT_EASE};
};

/// An easing in a data file is a name ("OutBounce") or a curve's array of keys.
template <>
struct FieldOps<Easing> {
    static void Copy(const Easing& from, Easing& to, const RefRemap&) { to = from; }
    static void Read(Easing& value, FieldReader& in) {
        if (in.IsString()) {
            Ease ease;
            FieldOps<Ease>::Read(ease, in);
            value = ease;
        } else {
            KeyframeCurve curve;
            FieldOps<KeyframeCurve>::Read(curve, in);
            value = curve;
        }
    }
    static void Write(const Easing& value, FieldWriter& out) {
        if (const Ease* ease = value.Named())
            FieldOps<Ease>::Write(*ease, out);
        else
            FieldOps<KeyframeCurve>::Write(*value.Curve(), out);
    }
};

template <>
struct FieldShapeOf<Easing> {
    static FieldShape Make() {
        FieldShape shape = FieldShape::Of(
            FieldKind::Other, "easing: a name of enum Ease or a " + ShapeOf<KeyframeCurve>().text);
        shape.typeName = "Easing";
        return shape;
    }
};

}  // namespace engine
