// The named easing functions: each maps a fraction of a tween's duration (0..1) to a fraction
// of its change, 0 at the start and 1 at the end, possibly leaving 0..1 on the way (the elastic
// and back shapes overshoot). Tweens use them through Easing; data files name them
// ("OutQuad"), and code that only needs ratios evaluates them directly.
#pragma once

#include <optional>
#include <string_view>

#include "engine/core/TypeInfo.h"

namespace engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InElastic,
    OutElastic,
    InBounce,
    OutBounce,
    InBack,
    OutBack,
};

/// The easing of every new tween (a sequence is the exception: see Sequence.h).
inline constexpr Ease DEFAULT_EASE = Ease::OutQuad;

/// `ease` at `t`; t is clamped to 0..1 first. Elastic shapes use amplitude 1 and period 0.3,
/// back shapes an overshoot of 1.70158.
float EvaluateEase(Ease ease, float t);

/// The name data files use ("OutQuad").
std::string_view EaseName(Ease ease);
/// The easing of a name as EaseName gives it (case-sensitive), or nothing for an unknown name.
std::optional<Ease> EaseFromName(std::string_view name);
/// Every name, comma-separated, for error messages that list what was expected.
std::string_view EaseNameList();

/// Easings in data files are their names: "OutQuad".
template <>
struct FieldOps<Ease> {
    static void Copy(const Ease& from, Ease& to, const RefRemap&) { to = from; }
    static void Read(Ease& value, FieldReader& in);
    static void Write(const Ease& value, FieldWriter& out) {
        out.WriteString(std::string(EaseName(value)));
    }
};

template <>
struct FieldShapeOf<Ease> {
    static FieldShape Make();
};

}  // namespace engine
