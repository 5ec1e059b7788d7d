// The base of every tween: a duration, a delay, an easing and completion callbacks around
// one operation, Apply(eased), that sets the animated value. Moving to a time t seconds after
// the start waits out the delay, reads the start values once (Begin), then applies the easing
// at clamp((t - delay) / duration); reaching the end completes the tween and runs its
// callbacks once. A sequence is a tween whose Apply moves its children in turn.
//
// Tweens are made, owned and advanced by the world's Tweens service; game code holds
// TweenHandles to them, never a Tween.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/tween/Easing.h"

namespace engine {

class Sequence;
class SequenceHandle;
class Tweens;

enum class TweenState : uint8_t {
    Playing,    // waiting out its delay or running
    Completed,  // reached its end and ran its completion callbacks
    Killed,     // stopped before its end: by a kill, or because its target was destroyed
};

class Tween {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // Tweens come and go many times a second: their storage is recycled through the block
    // pool (the virtual destructor hands back the size of the kind being deleted).
    static void* operator new(std::size_t size) { return block_pool::Allocate(size); }
    static void operator delete(void* tween, std::size_t size) noexcept {
        block_pool::Free(tween, size);
    }

    TweenState State() const { return _state; }
    /// Seconds from the end of the delay to the end.
    float Duration() const { return _duration; }
    float Delay() const { return _delay; }
    /// Delay and duration: the time the tween takes inside a sequence.
    double Span() const { return double(_delay) + double(_duration); }
    /// Playing, with every target still there, and (for an appended tween) in a sequence
    /// that is alive.
    bool IsAlive() const;

protected:
    explicit Tween(float duration) : _duration(duration) {}

    /// Reads the start values from the target, once, when the delay is over. False when a
    /// target has been destroyed.
    virtual bool Begin() = 0;
    /// Sets the value for an eased fraction (0 at the start, 1 at the end; easings may
    /// leave 0..1). False when a target has been destroyed.
    virtual bool Apply(float eased) = 0;
    /// False once an object the tween works on has been destroyed.
    virtual bool TargetsAlive() const = 0;
    /// Called when the tween reaches its end, before its callbacks; false when a target has
    /// gone. Sequences complete their remaining children here.
    virtual bool ReachEnd() { return true; }
    /// Called when the tween is killed; sequences kill their children.
    virtual void OnKilled() {}

    void SetDuration(float duration) { _duration = duration; }
    bool HasBegun() const { return _begun; }
    Tweens& owner() const { return *_owner; }

private:
    friend class Sequence;
    friend class SequenceHandle;
    friend class TweenHandle;
    friend class Tweens;

    enum class Progress { Running, Done, TargetGone };
    using Callbacks =
        std::vector<std::function<void()>, block_pool::Allocator<std::function<void()>>>;

    /// Moves to `time` seconds after the tween started (its delay included).
    Progress GoTo(double time);
    /// Jumps to the end and completes, or is killed silently when a target is gone.
    void Finish();
    void Kill();
    void Complete();

    float _duration;
    float _delay = 0.0f;
    double _elapsed = 0.0;
    Easing _easing;
    Callbacks _onComplete;
    Tweens* _owner = nullptr;
    Sequence* _parent = nullptr;
    // The clocks when the tween was made: its first advance covers the time since then.
    double _madeGameTime = 0.0;
    double _madeRealTime = 0.0;
    uint32_t _slot = 0;
    TweenState _state = TweenState::Playing;
    bool _begun = false;
    bool _fresh = true;  // not advanced yet
    bool _realTime = false;
    bool _finishing = false;  // inside Finish
};

}  // namespace engine
