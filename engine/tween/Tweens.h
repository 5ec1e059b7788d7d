// The world's tween engine, world.Service<Tweens>(): makes tweens, owns them and advances them
// once per frame in the tween phase (after timed routines, before late ticks).
//
// Timing. A tween counts time from the moment it is made, on the game clock (scaled: nothing
// moves while the time scale is 0) or, after SetUpdate(true), on the real clock. Its first
// advance covers the time since it was made (none for a tween made earlier in the same frame,
// which shows its start value that frame), every later one the frame's delta; within a
// microsecond of the end counts as the end. So a 0.1 s tween made in a frame tick ends in the
// same frame as a 0.1 s routine wait begun there. Start values are read when the delay is
// over; a tween with no duration completes on its first advance.
//
// Shapes. Move, scale and float tweens go from the start value to the end value. Rotation:
// see RotateMode. Punch scale swings the scale about its start by up to `punch`, with
// round(vibrato x duration) swings (at least one) of falling size, and ends at the start.
// Shake moves the local position through round(vibrato x duration) - 1 random points (at least
// one), each roughly opposite the last, turned by up to `randomness` degrees (0..180), scaled
// per axis by `strength` and, with fade out, by a share falling to zero, then back to the start.
// Jump moves the world position along the straight line to `end` while `jumps` parabolas lift
// it, each peaking `power` above the line; it ends exactly at `end`. Snapping rounds the
// animated coordinates to whole numbers.
//
// Targets. Transform tweens hold a reference to their transform, a float tween one to its
// optional owner. Once that object is destroyed the tween reads as dead at once, and it is
// dropped at the next advance without its completion callbacks. Tweens keep running on
// objects that are inactive.
//
// Changes while advancing. Top-level tweens are walked in the order they were made (so of
// several tweens on one value the newest prevails), by index over the list as it was when
// the walk began. Tweens made during the walk (in completion callbacks or setters) are
// appended and first advance in the next frame, so callbacks that start tweens cannot loop
// within a frame; killed tweens only change state and are skipped; ended tweens are freed
// after the walk. Kill with completion runs the callbacks at once, inside the call. A callback
// or setter that throws is logged; a failing setter or getter also kills its tween.
//
// Advancing allocates nothing. Tweens and their child and callback lists take their storage
// from the block pool, so once it has warmed up, making tweens reaches the heap only for the
// lists of tweens kept here and for callbacks too big to sit inside a std::function.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenHandle.h"
#include "engine/world/FrameSystem.h"

namespace engine {

class Tweens final : public FrameSystem {
public:
    explicit Tweens(World& world);
    ~Tweens() override;
    Tweens(const Tweens&) = delete;
    Tweens& operator=(const Tweens&) = delete;

    // Durations and delays that are negative or not finite are taken as 0, with a warning.

    /// World position to `end`.
    TweenHandle Move(Transform& target, const Vector3& end, float duration, bool snapping = false);
    /// One axis of the world position to `end`; the other axes are left to whatever moves them.
    TweenHandle MoveAxis(Transform& target, Axis axis, float end, float duration,
                         bool snapping = false);
    TweenHandle LocalMove(Transform& target, const Vector3& end, float duration,
                          bool snapping = false);
    TweenHandle LocalMoveAxis(Transform& target, Axis axis, float end, float duration,
                              bool snapping = false);
    TweenHandle MoveX(Transform& t, float x, float d, bool snap = false) {
        return MoveAxis(t, Axis::X, x, d, snap);
    }
    TweenHandle MoveY(Transform& t, float y, float d, bool snap = false) {
        return MoveAxis(t, Axis::Y, y, d, snap);
    }
    TweenHandle MoveZ(Transform& t, float z, float d, bool snap = false) {
        return MoveAxis(t, Axis::Z, z, d, snap);
    }
    TweenHandle LocalMoveX(Transform& t, float x, float d, bool snap = false) {
        return LocalMoveAxis(t, Axis::X, x, d, snap);
    }
    TweenHandle LocalMoveY(Transform& t, float y, float d, bool snap = false) {
        return LocalMoveAxis(t, Axis::Y, y, d, snap);
    }
    TweenHandle LocalMoveZ(Transform& t, float z, float d, bool snap = false) {
        return LocalMoveAxis(t, Axis::Z, z, d, snap);
    }

    /// Local rotation: to the rotation of `eulerDegrees` (Fast), or by those angles about the
    /// object's own axes from where it is when the tween begins (LocalAxisAdd).
    TweenHandle LocalRotate(Transform& target, const Vector3& eulerDegrees, float duration,
                            RotateMode mode = RotateMode::Fast);
    /// Local scale to `end`.
    TweenHandle Scale(Transform& target, const Vector3& end, float duration);
    /// A number from getter() (read when the tween begins) to `end`, written through the
    /// setter. With an owner the tween dies with it.
    TweenHandle Float(std::function<float()> getter, std::function<void(float)> setter, float end,
                      float duration, const Object* owner = nullptr);
    /// `vibrato`: swings per second; `elasticity` 0..1: how far the backward swings go.
    TweenHandle PunchScale(Transform& target, const Vector3& punch, float duration,
                           int vibrato = 10, float elasticity = 1.0f);
    /// The shake's random path is drawn now from world.random(): the same seed, the same shake.
    TweenHandle ShakePosition(Transform& target, float duration, const Vector3& strength,
                              int vibrato = 10, float randomness = 90.0f, bool snapping = false,
                              bool fadeOut = true);
    /// `jumps` below 1 is taken as 1.
    TweenHandle Jump(Transform& target, const Vector3& end, float power, int jumps, float duration,
                     bool snapping = false);
    /// An empty sequence (lasting 0 s until something is appended).
    SequenceHandle Sequence();

    /// Top-level tweens and sequences that are playing (appended tweens are not counted).
    size_t PlayingCount() const;

    void AdvanceTweens(World& world) override;

private:
    friend class Tween;
    friend class TweenHandle;
    friend class SequenceHandle;

    struct Slot {
        Tween* tween = nullptr;
        uint32_t generation = 1;
        uint32_t nextFree = 0;
    };

    TweenHandle Add(std::unique_ptr<Tween> tween);
    TweenHandle HandleOf(const Tween& tween) const;
    Tween* Find(const TweenHandle& handle) const;
    bool Append(engine::Sequence& sequence, const TweenHandle& child);
    /// A tween's span changed: the sequences around it take up the new length.
    static void RelayoutSequencesHolding(const Tween& tween);
    float CheckedSeconds(std::string_view what, float seconds);
    void Finish(Tween& tween);
    void RunCallback(const std::function<void()>& callback);
    void MarkFinished() { _sweepDue = true; }
    void Sweep();
    void Release(Tween& tween);

    World& _world;
    uint32_t _serial;
    std::vector<std::unique_ptr<Tween>> _active;  // top-level tweens in the order made; holes
                                                  // where tweens were appended to sequences
    std::vector<Slot> _slots;
    uint32_t _firstFreeSlot = 0;
    double _lastGameTime;
    double _lastRealTime;
    bool _sweepDue = false;
};

}  // namespace engine
