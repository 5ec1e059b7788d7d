#include "engine/tween/Tween.h"

#include "engine/core/Time.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/Tweens.h"

namespace engine {

bool Tween::IsAlive() const {
    if (_state != TweenState::Playing || !TargetsAlive()) return false;
    return !_parent || _parent->IsAlive();
}

Tween::Progress Tween::GoTo(double time) {
    if (time < double(_delay) - TIME_EPSILON) return Progress::Running;
    if (!_begun) {
        _begun = true;
        if (!Begin()) return Progress::TargetGone;
    }
    double active = time - double(_delay);
    float t = 1.0f;
    if (_duration > 0.0f && active < double(_duration) - TIME_EPSILON)
        t = active <= 0.0 ? 0.0f : float(active / double(_duration));
    if (!Apply(_easing.Evaluate(t))) return Progress::TargetGone;
    // The value's setter may have killed or finished this tween.
    if (_state != TweenState::Playing) return Progress::Done;
    if (t < 1.0f) return Progress::Running;
    if (!ReachEnd()) return Progress::TargetGone;
    if (_state != TweenState::Playing) return Progress::Done;
    Complete();
    return Progress::Done;
}

void Tween::Finish() {
    // A setter or a child's callback may ask again while the jump to the end is applied.
    if (_state != TweenState::Playing || _finishing) return;
    _finishing = true;
    Progress progress = TargetsAlive() ? GoTo(Span()) : Progress::TargetGone;
    _finishing = false;
    if (progress == Progress::TargetGone) Kill();
}

void Tween::Kill() {
    if (_state != TweenState::Playing) return;
    _state = TweenState::Killed;
    OnKilled();
    _owner->MarkFinished();
}

void Tween::Complete() {
    _state = TweenState::Completed;
    _owner->MarkFinished();
    // Taken out first: the callbacks run once, and one of them may add to a finished tween.
    Callbacks callbacks = std::move(_onComplete);
    for (const std::function<void()>& callback : callbacks)
        _owner->RunCallback(callback);
}

}  // namespace engine
