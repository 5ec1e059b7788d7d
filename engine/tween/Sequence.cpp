#include "engine/tween/Sequence.h"

#include <limits>

#include "engine/core/Time.h"

namespace engine {

bool Sequence::Append(std::unique_ptr<Tween> child) {
    if (HasBegun()) return false;
    child->_parent = this;
    _children.push_back(std::move(child));
    Relayout();
    return true;
}

void Sequence::Relayout() {
    _total = 0.0;
    for (const auto& child : _children)
        _total += child->Span();
    SetDuration(float(_total));
}

bool Sequence::Begin() {
    // A child's delay may have been changed after it was appended.
    Relayout();
    return TargetsAlive();
}

bool Sequence::Apply(float eased) {
    return MoveChildren(double(eased) * _total);
}

bool Sequence::MoveChildren(double time) {
    double start = 0.0;
    for (const auto& held : _children) {
        Tween& child = *held;
        double span = child.Span();
        if (time < start - TIME_EPSILON) break;  // this turn and later ones have not come yet
        if (child._state == TweenState::Playing) {
            Progress progress = child.GoTo(time >= start + span ? span : time - start);
            if (progress == Progress::TargetGone) return false;
            // A callback of the child may have killed or finished this sequence.
            if (State() != TweenState::Playing) return true;
        }
        start += span;
    }
    return true;
}

bool Sequence::ReachEnd() {
    // An easing that ends below 1 leaves later children unreached; the end completes them all.
    return MoveChildren(std::numeric_limits<double>::infinity());
}

bool Sequence::TargetsAlive() const {
    for (const auto& child : _children)
        if (child->_state == TweenState::Playing && !child->TargetsAlive()) return false;
    return true;
}

void Sequence::OnKilled() {
    for (const auto& child : _children)
        child->Kill();
}

}  // namespace engine
