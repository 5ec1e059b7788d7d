// A tween made of tweens played one after another: each appended tween starts when the one
// before it ends (its own delay counts as part of its turn), and the sequence lasts the sum
// of its children's delays and durations. The sequence's easing warps its own time: children
// are moved to the sequence time eased over the whole. A child begins (reads its start values)
// only when its turn comes, so a child that continues another's change starts from where the
// earlier one ended.
//
// Unlike other tweens a new sequence eases linearly, so its children keep the timing they
// were given (two appended 0.2 s tweens take 0.2 s each); set an easing to warp it.
//
// A child whose target is destroyed ends the whole sequence, silently: a sequence animates
// its targets together, and its completion must not report an animation that could not run.
// Children run on the sequence's clock; their own real-time setting is not used.
#pragma once

#include <memory>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine {

class Sequence final : public Tween {
public:
    using ChildList =
        std::vector<std::unique_ptr<Tween>, block_pool::Allocator<std::unique_ptr<Tween>>>;

    Sequence() : Tween(0.0f) {}

    /// Appends `child` (taking it over); refused, returning false, once the sequence has begun.
    bool Append(std::unique_ptr<Tween> child);
    const ChildList& Children() const { return _children; }

protected:
    bool Begin() override;
    bool Apply(float eased) override;
    bool TargetsAlive() const override;
    bool ReachEnd() override;
    void OnKilled() override;

private:
    friend class Tweens;

    /// Moves the children to sequence time `time`; false when a child's target is gone.
    bool MoveChildren(double time);
    void Relayout();

    ChildList _children;
    double _total = 0.0;  // the children's spans, summed in the order they are walked
};

}  // namespace engine
