/*
 * Evaluates a curve through time-sorted keys, and reads and writes it as a plain list of keys. The
 * constructor sorts once, and the binary search in Evaluate relies on that order. Read runs Check
 * before constructing, so that a bad number in a file is reported as a read failure.
 */
#include "engine/tween/KeyframeCurve.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

void Keyframe::Describe(ValueBuilder<Keyframe>& table) {
    table.Field<&Keyframe::time>("time")
        .Field<&Keyframe::value>("value")
        .Field<&Keyframe::inTangent>("inTangent")
        .Field<&Keyframe::outTangent>("outTangent");
}

KeyframeCurve::KeyframeCurve(std::vector<Keyframe> keys) : _keys(std::move(keys)) {
    assert(Check(_keys).empty() && "keyframes with values that are not finite numbers");
    // The sort is stable so that, of two keys at one time, the curve arrives at the first given
    // and leaves from the second.
    std::stable_sort(_keys.begin(), _keys.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

KeyframeCurve KeyframeCurve::Linear() {
    // The slopes must be 1, the slope of the line itself: with zero slopes the curve would ease in
    // and out, giving about 0.156 at time 0.25.
    return KeyframeCurve({{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}});
}

std::string KeyframeCurve::Check(const std::vector<Keyframe>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
        const Keyframe& key = keys[i];
        const char* bad = !std::isfinite(key.time)         ? "time"
                          : !std::isfinite(key.value)      ? "value"
                          : !std::isfinite(key.inTangent)  ? "inTangent"
                          : !std::isfinite(key.outTangent) ? "outTangent"
                                                           : nullptr;
        if (bad) return "keys[" + std::to_string(i) + "]." + bad + " is not a finite number";
    }
    return {};
}

float KeyframeCurve::Evaluate(float time) const {
    if (_keys.empty()) return 0.0f;
    if (!(time > _keys.front().time)) return _keys.front().value;  // NaN lands here too
    if (time >= _keys.back().time) return _keys.back().value;
    // The first key after `time`; the segment runs from the key before it.
    auto next = std::upper_bound(_keys.begin(), _keys.end(), time,
                                 [](float t, const Keyframe& key) { return t < key.time; });
    // The early returns leave `time` strictly between the first and last key, so `next` is neither
    // begin() nor end().
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    float s = (time - a.time) / span;
    float s2 = s * s;
    float s3 = s2 * s;
    // Hermite weights for the two values and two slopes. At s = 0.5 they are 0.5, 0.125, 0.5 and
    // -0.125, so equal slopes cancel and the result is midway between the values.
    float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h10 = s3 - 2.0f * s2 + s;
    float h01 = -2.0f * s3 + 3.0f * s2;
    float h11 = s3 - s2;
    // Slopes are per unit of time but s runs 0..1 over the segment, so each is multiplied by
    // `span`.
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

void FieldOps<KeyframeCurve>::Read(KeyframeCurve& value, FieldReader& in) {
    std::vector<Keyframe> keys;
    FieldOps<std::vector<Keyframe>>::Read(keys, in);
    if (std::string problem = KeyframeCurve::Check(keys); !problem.empty())
        in.Fail("a valid curve (" + problem + ")");
    value = KeyframeCurve(std::move(keys));
}

void FieldOps<KeyframeCurve>::Write(const KeyframeCurve& value, FieldWriter& out) {
    // Keys are written in time order, whatever order they were given in.
    FieldOps<std::vector<Keyframe>>::Write(value.Keys(), out);
}

}  // namespace engine
