// A tween of a number reached through a getter and a setter (a deformer's factor, a volume).
// The getter is read once, when the tween begins; the setter is called every update. With an
// owner object it reads as dead once the owner is destroyed, and never calls the setter again.
#pragma once

#include <functional>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace engine {

class FloatTween final : public Tween {
public:
    FloatTween(std::function<float()> getter, std::function<void(float)> setter, float end,
               float duration, const Object* owner);

protected:
    bool Begin() override;
    bool Apply(float eased) override;
    bool TargetsAlive() const override { return !_owner || detail::ResolveHandle(_owner); }

private:
    std::function<float()> _getter;
    std::function<void(float)> _setter;
    float _start = 0.0f;
    float _end;
    ObjectHandle _owner;  // none: the tween lives until it ends or is killed
};

}  // namespace engine
