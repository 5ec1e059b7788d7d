// What game code keeps of a tween: a small value that names it by slot and generation, so
// it stays safe to use after the tween has finished, been killed, or its world is gone (it
// then reads as not alive and its operations do nothing). Setters chain:
//   tweens.Scale(panel, {1, 1, 1}, 0.4f).SetEase(Ease::OutElastic).OnComplete([] { ... });
#pragma once

#include <cstdint>
#include <functional>

namespace engine {

class Easing;
class Tween;

class TweenHandle {
public:
    TweenHandle() = default;

    /// Names a tween, alive or not (a default handle names none).
    bool IsSet() const { return _slot != 0; }
    explicit operator bool() const { return IsSet(); }
    /// Neither finished nor killed, and its target not destroyed.
    bool IsAlive() const;

    /// Stops the tween. With `complete`, it first jumps to its end value and runs its
    /// completion callbacks (once, inside this call); without, no callback runs. Nothing
    /// happens to a tween that has already ended. A tween whose target was destroyed is
    /// killed silently either way.
    void Kill(bool complete = false);

    /// Takes effect from the next update; a tween starts with OutQuad (a sequence, Linear).
    TweenHandle& SetEase(const Easing& easing);
    /// Seconds to wait before the tween starts; ignored once it (or its sequence) has begun.
    TweenHandle& SetDelay(float seconds);
    /// Adds a callback run when the tween completes; never run for a tween that has ended.
    TweenHandle& OnComplete(std::function<void()> callback);
    /// True: advance in real time, also while the time scale is 0. Not used for a tween
    /// appended to a sequence, which runs on the sequence's clock.
    TweenHandle& SetUpdate(bool realTime);

    /// Seconds from the end of the delay to the end (for a sequence, its children's delays
    /// and durations); 0 once the tween is gone.
    float Duration() const;

    bool operator==(const TweenHandle&) const = default;

protected:
    Tween* Resolve() const;

private:
    friend class Tweens;
    TweenHandle(uint32_t serial, uint32_t slot, uint32_t generation)
        : _serial(serial), _slot(slot), _generation(generation) {}

    uint32_t _serial = 0;  // which Tweens service made it
    uint32_t _slot = 0;
    uint32_t _generation = 0;
};

/// A handle to a sequence; appends tweens to it.
class SequenceHandle final : public TweenHandle {
public:
    SequenceHandle() = default;

    /// Appends `tween`, which the sequence then plays in its turn. The tween must not have
    /// been advanced yet (made this frame before the tween phase, or during it) and must not
    /// be in a sequence; the sequence (and any sequence holding it) must not have begun.
    /// Otherwise the append is refused with a warning and the tween plays on its own.
    SequenceHandle& Append(const TweenHandle& tween);

private:
    friend class Tweens;
    explicit SequenceHandle(const TweenHandle& handle) : TweenHandle(handle) {}
};

}  // namespace engine
