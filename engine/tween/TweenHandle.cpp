/*
 * Turns a handle back into its tween for each call and passes the request on. Operations resolve
 * afresh through the current world's Tweens service and fall back to doing nothing, false or 0
 * when that yields null, so no tween pointer outlives a call. Setters return the handle even when
 * they change nothing, so a chain carries on.
 */
#include "engine/tween/TweenHandle.h"

#include "engine/tween/Tweens.h"
#include "engine/world/World.h"

namespace engine {

Tween* TweenHandle::Resolve() const {
    if (!IsSet()) return nullptr;
    World* world = World::Current();
    Tweens* tweens = world ? world->FindService<Tweens>() : nullptr;
    return tweens ? tweens->Find(*this) : nullptr;
}

bool TweenHandle::IsAlive() const {
    Tween* tween = Resolve();
    return tween && tween->IsAlive();
}

void TweenHandle::Kill(bool complete) {
    Tween* tween = Resolve();
    if (!tween || tween->_state != TweenState::Playing) return;
    // Goes through the service, not straight to the tween, because the service catches and logs
    // what a setter throws during the jump.
    if (complete)
        tween->owner().Finish(*tween);
    else
        tween->Kill();
}

TweenHandle& TweenHandle::SetEase(const Easing& easing) {
    Tween* tween = Resolve();
    if (tween && tween->_state == TweenState::Playing) tween->_easing = easing;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    Tween* tween = Resolve();
    if (!tween || tween->_state != TweenState::Playing) return *this;
    // A begun sequence anywhere above is enough to refuse, since a new delay would shift children
    // already being played.
    for (const Tween* t = tween; t; t = t->_parent)
        if (t->_begun) return *this;
    tween->_delay = tween->owner().CheckedSeconds("Delay", seconds);
    Tweens::RelayoutSequencesHolding(*tween);
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    Tween* tween = Resolve();
    if (tween && tween->_state == TweenState::Playing && callback)
        tween->_onComplete.push_back(std::move(callback));
    return *this;
}

TweenHandle& TweenHandle::SetUpdate(bool realTime) {
    if (Tween* tween = Resolve()) tween->_realTime = realTime;
    return *this;
}

float TweenHandle::Duration() const {
    Tween* tween = Resolve();
    return tween ? tween->Duration() : 0.0f;
}

SequenceHandle& SequenceHandle::Append(const TweenHandle& tween) {
    Tween* self = Resolve();
    // The cast of a null pointer is null, so an unresolved handle appends nothing.
    if (auto* sequence = dynamic_cast<engine::Sequence*>(self))
        self->owner().Append(*sequence, tween);
    return *this;
}

}  // namespace engine
