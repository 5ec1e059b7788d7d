/*
 * Computes the easing shapes and translates between easings and their names. EvaluateEase clamps
 * its input and then picks one closed formula per easing. The NAMES table serves the lookups in
 * both directions, the list for error messages and the field shape, so a new easing needs a row
 * there as well as a case in the switch.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace engine {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float HALF_PI = PI / 2.0f;
constexpr float ELASTIC_PERIOD = 0.3f;
// With amplitude 1 the phase shift is a quarter period: asin(1 / amplitude) * period / 2pi.
constexpr float ELASTIC_SHIFT = ELASTIC_PERIOD / 4.0f;
// Makes InBack dip to about -0.1 near t = 0.42 before it rises.
constexpr float BACK_OVERSHOOT = 1.70158f;

struct NamedEase {
    std::string_view name;
    Ease ease;
};

// Searched row by row, so the order need not match the enum; it does set the order of the listed
// names.
constexpr NamedEase NAMES[] = {
    {"Linear", Ease::Linear},       {"InSine", Ease::InSine},
    {"OutSine", Ease::OutSine},     {"InOutSine", Ease::InOutSine},
    {"InQuad", Ease::InQuad},       {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic},
    {"OutCubic", Ease::OutCubic},   {"InOutCubic", Ease::InOutCubic},
    {"InElastic", Ease::InElastic}, {"OutElastic", Ease::OutElastic},
    {"InBounce", Ease::InBounce},   {"OutBounce", Ease::OutBounce},
    {"InBack", Ease::InBack},       {"OutBack", Ease::OutBack},
};

// Four parabolas joined where they touch 1. K is D squared, so the first reaches 1 at t = 1 / D.
// Each later one is centred on its low point: the second is 0.75 at t = 1.5 / D and back at 1 at t
// = 2 / D.
float OutBounce(float t) {
    constexpr float K = 7.5625f;
    constexpr float D = 2.75f;
    if (t < 1.0f / D) return K * t * t;
    if (t < 2.0f / D) {
        t -= 1.5f / D;
        return K * t * t + 0.75f;
    }
    if (t < 2.5f / D) {
        t -= 2.25f / D;
        return K * t * t + 0.9375f;
    }
    t -= 2.625f / D;
    return K * t * t + 0.984375f;
}

}  // namespace

float EvaluateEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1.0f - std::cos(t * HALF_PI);
        case Ease::OutSine:
            return std::sin(t * HALF_PI);
        case Ease::InOutSine:
            return -0.5f * (std::cos(PI * t) - 1.0f);
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            // The halves meet at 0.5: both formulas give 0.5 there, so the curve has no jump.
            return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            // u runs from -1 to 0 over the second half, which starts at 0.5 and ends at 1.
            float u = 2.0f * t - 2.0f;
            return 0.5f * u * u * u + 1.0f;
        }
        case Ease::InElastic: {
            // Exact ends: the formula leaves 2^-10 of the change at the far end.
            if (t <= 0.0f || t >= 1.0f) return t;
            float u = t - 1.0f;
            return -std::exp2(10.0f * u) *
                   std::sin((u - ELASTIC_SHIFT) * 2.0f * PI / ELASTIC_PERIOD);
        }
        case Ease::OutElastic: {
            // Without this, t = 1 would give about 1.0005 and the tween would stop just past its
            // end value.
            if (t <= 0.0f || t >= 1.0f) return t;
            return std::exp2(-10.0f * t) *
                       std::sin((t - ELASTIC_SHIFT) * 2.0f * PI / ELASTIC_PERIOD) +
                   1.0f;
        }
        case Ease::InBounce:
            // An In shape is its Out shape turned half round: time and value are both reversed.
            return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InBack:
            return t * t * ((BACK_OVERSHOOT + 1.0f) * t - BACK_OVERSHOOT);
        case Ease::OutBack: {
            float u = t - 1.0f;
            // The InBack formula reversed the same way, so it peaks near 1.1 before settling at 1.
            return u * u * ((BACK_OVERSHOOT + 1.0f) * u + BACK_OVERSHOOT) + 1.0f;
        }
    }
    // Reached only by a value that is no enumerator; it acts as linear, matching the fallback in
    // EaseName.
    return t;
}

std::string_view EaseName(Ease ease) {
    for (const NamedEase& named : NAMES)
        if (named.ease == ease) return named.name;
    return "Linear";
}

std::optional<Ease> EaseFromName(std::string_view name) {
    for (const NamedEase& named : NAMES)
        if (named.name == name) return named.ease;
    return std::nullopt;
}

std::string_view EaseNameList() {
    // Built on the first call and kept until the program exits, so the returned view stays valid.
    static const std::string list = [] {
        std::string joined;
        for (const NamedEase& named : NAMES) {
            if (!joined.empty()) joined += ", ";
            joined += named.name;
        }
        return joined;
    }();
    return list;
}

FieldShape FieldShapeOf<Ease>::Make() {
    FieldShape shape = FieldShape::Of(FieldKind::Enum, "enum Ease");
    shape.typeName = "Ease";
    for (const NamedEase& named : NAMES)
        shape.enumNames.emplace_back(named.name);
    return shape;
}

void FieldOps<Ease>::Read(Ease& value, FieldReader& in) {
    std::optional<Ease> ease = EaseFromName(in.ReadString());
    if (!ease) in.Fail("an easing name (" + std::string(EaseNameList()) + ")");
    value = *ease;
}

}  // namespace engine
