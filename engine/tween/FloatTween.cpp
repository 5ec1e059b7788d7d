/*
 * Reads the getter once in Begin, then passes the setter a blend of that start and the end value.
 * The owner is kept as a handle and checked before either function is called.
 */
#include "engine/tween/FloatTween.h"

namespace engine {

FloatTween::FloatTween(std::function<float()> getter, std::function<void(float)> setter, float end,
                       float duration, const Object* owner)
    : Tween(duration),
      _getter(std::move(getter)),
      _setter(std::move(setter)),
      _end(end),
      _owner(owner ? owner->Handle() : ObjectHandle{}) {}

bool FloatTween::Begin() {
    if (!TargetsAlive()) return false;
    _start = _getter ? _getter() : 0.0f;
    return true;
}

bool FloatTween::Apply(float eased) {
    if (!TargetsAlive()) return false;
    if (_setter) _setter(_start + (_end - _start) * eased);
    return true;
}

}  // namespace engine
