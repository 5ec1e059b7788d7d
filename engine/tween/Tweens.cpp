/*
 * Owns the running tweens, hands out handles to them and moves them forward once per frame. The
 * list _active holds top-level tweens in order, while the table _slots maps a handle's slot and
 * generation to the tween, whether it is top-level or held by a sequence. Ending a tween changes
 * its state and sets _sweepDue; the memory and the slot are given back in Sweep, after the walk in
 * AdvanceTweens. Until then raw tween pointers stay valid, which the walk and the callbacks it
 * runs depend on.
 */
#include "engine/tween/Tweens.h"

#include <cmath>
#include <exception>
#include <string>

#include "engine/tween/FloatTween.h"
#include "engine/world/World.h"

namespace engine {

namespace {
// Process-wide, so a handle kept from one world never names a tween of a later one.
uint32_t g_nextSerial = 1;
}  // namespace

// Both last-seen clocks start at the present, so the first frame's delta covers the time since the
// service was made and not the whole age of the world.
Tweens::Tweens(World& world)
    : _world(world),
      _serial(g_nextSerial++),
      _slots(1),  // slot 0 stands for "none"
      _lastGameTime(world.time().GameTime()),
      _lastRealTime(world.time().RealTime()) {}

// Tweens are freed without their callbacks: the world is going away.
Tweens::~Tweens() = default;

// Making tweens ---------------------------------------------------------------------------

float Tweens::CheckedSeconds(std::string_view what, float seconds) {
    // The finite test is needed besides the comparison: positive infinity would pass >= 0 and give
    // a tween that never ends.
    if (std::isfinite(seconds) && seconds >= 0.0f) return seconds;
    _world.log().Warning("Tweens: " + std::string(what) + " of " + std::to_string(seconds) +
                         " s is not a finite number of seconds >= 0; using 0");
    return 0.0f;
}

// Takes ownership, stamps the clocks that the first advance measures from, and gives the tween a
// slot. Freed slots are reused before the table grows; as entry 0 is reserved, the first tween
// ever added gets slot 1.
TweenHandle Tweens::Add(std::unique_ptr<Tween> tween) {
    Tween& added = *tween;
    added._owner = this;
    added._madeGameTime = _world.time().GameTime();
    added._madeRealTime = _world.time().RealTime();
    uint32_t slot = _firstFreeSlot;
    if (slot != 0) {
        _firstFreeSlot = _slots[slot].nextFree;
    } else {
        slot = uint32_t(_slots.size());
        _slots.emplace_back();
    }
    // The slot points at the tween itself, not at its place in the list, so it stays right when
    // Sweep shifts the list or a sequence takes the tween over.
    _slots[slot].tween = &added;
    added._slot = slot;
    _active.push_back(std::move(tween));
    return HandleOf(added);
}

TweenHandle Tweens::HandleOf(const Tween& tween) const {
    return TweenHandle(_serial, tween._slot, _slots[tween._slot].generation);
}

TweenHandle Tweens::Move(Transform& target, const Vector3& end, float duration, bool snapping) {
    // `true` selects the world position; the LocalMove variants pass false to the same tween type.
    return Add(std::make_unique<MoveTween>(target, true, Axis::All, end,
                                           CheckedSeconds("Move duration", duration), snapping));
}

TweenHandle Tweens::MoveAxis(Transform& target, Axis axis, float end, float duration,
                             bool snapping) {
    Vector3 ends(end);
    return Add(std::make_unique<MoveTween>(target, true, axis, ends,
                                           CheckedSeconds("Move duration", duration), snapping));
}

TweenHandle Tweens::LocalMove(Transform& target, const Vector3& end, float duration,
                              bool snapping) {
    return Add(std::make_unique<MoveTween>(
        target, false, Axis::All, end, CheckedSeconds("LocalMove duration", duration), snapping));
}

TweenHandle Tweens::LocalMoveAxis(Transform& target, Axis axis, float end, float duration,
                                  bool snapping) {
    Vector3 ends(end);
    return Add(std::make_unique<MoveTween>(
        target, false, axis, ends, CheckedSeconds("LocalMove duration", duration), snapping));
}

TweenHandle Tweens::LocalRotate(Transform& target, const Vector3& eulerDegrees, float duration,
                                RotateMode mode) {
    return Add(std::make_unique<RotateTween>(
        target, eulerDegrees, CheckedSeconds("LocalRotate duration", duration), mode));
}

TweenHandle Tweens::Scale(Transform& target, const Vector3& end, float duration) {
    return Add(
        std::make_unique<ScaleTween>(target, end, CheckedSeconds("Scale duration", duration)));
}

TweenHandle Tweens::Float(std::function<float()> getter, std::function<void(float)> setter,
                          float end, float duration, const Object* owner) {
    return Add(std::make_unique<FloatTween>(std::move(getter), std::move(setter), end,
                                            CheckedSeconds("Float duration", duration), owner));
}

TweenHandle Tweens::PunchScale(Transform& target, const Vector3& punch, float duration, int vibrato,
                               float elasticity) {
    return Add(std::make_unique<PunchScaleTween>(
        target, punch, CheckedSeconds("PunchScale duration", duration), vibrato, elasticity));
}

TweenHandle Tweens::ShakePosition(Transform& target, float duration, const Vector3& strength,
                                  int vibrato, float randomness, bool snapping, bool fadeOut) {
    return Add(std::make_unique<ShakePositionTween>(
        target, CheckedSeconds("ShakePosition duration", duration), strength, vibrato, randomness,
        snapping, fadeOut, _world.random()));
}

TweenHandle Tweens::Jump(Transform& target, const Vector3& end, float power, int jumps,
                         float duration, bool snapping) {
    return Add(std::make_unique<JumpTween>(target, end, power, jumps,
                                           CheckedSeconds("Jump duration", duration), snapping));
}

SequenceHandle Tweens::Sequence() {
    TweenHandle handle = Add(std::make_unique<engine::Sequence>());
    // The handle was made on the line above, so Find cannot return null here. Linear keeps the
    // children running at their own pace, as the sequence's eased value is what drives them.
    Find(handle)->_easing = Ease::Linear;
    return SequenceHandle(handle);
}

// Moves ownership of a top-level tween from the list into the sequence. All checks come before any
// change, so a refused tween stays in the list and plays on its own.
bool Tweens::Append(engine::Sequence& sequence, const TweenHandle& childHandle) {
    Tween* child = Find(childHandle);
    const char* refusal = nullptr;
    if (!child)
        refusal = "the tween has ended or is not of this world";
    else if (child->_parent)
        refusal = "the tween is already in a sequence";
    else if (child->_state != TweenState::Playing)
        refusal = "the tween has ended";
    else if (!child->_fresh)
        refusal = "the tween has already been advanced";
    // Climbs from the sequence through its holders, stopping at the first refusal. This also
    // catches indirect cycles: with B inside A, appending A to B passes B, then meets A, which is
    // the child itself.
    for (Tween* s = &sequence; s && !refusal; s = s->_parent) {
        if (s == child)
            refusal = "a sequence cannot hold itself";
        else if (s->_begun)
            refusal = "the sequence has begun";
        else if (s->_state != TweenState::Playing)
            refusal = "the sequence has ended";
    }
    if (refusal) {
        _world.log().Warning(std::string("Tweens: append to a sequence refused: ") + refusal);
        return false;
    }
    // Newly made tweens sit at the end of the list: search from there.
    for (auto it = _active.rbegin(); it != _active.rend(); ++it) {
        if (it->get() != child) continue;
        // Leaves a hole, so a walk in progress keeps its indices; swept after it.
        std::unique_ptr<Tween> taken = std::move(*it);
        _sweepDue = true;
        sequence.Append(std::move(taken));
        // The sequence has grown, so those around it must be laid out again too.
        RelayoutSequencesHolding(sequence);
        return true;
    }
    return false;  // a fresh top-level tween is always in the list
}

// Starts at the parent and works outwards, so each sequence is laid out after the one inside it
// has its new length.
void Tweens::RelayoutSequencesHolding(const Tween& tween) {
    for (engine::Sequence* outer = tween._parent; outer; outer = outer->_parent)
        outer->Relayout();
}

// Looking tweens up ------------------------------------------------------------------------

Tween* Tweens::Find(const TweenHandle& handle) const {
    // The serial is compared first because slot numbers and generations repeat between services;
    // only then does the slot mean anything here.
    if (handle._serial != _serial || handle._slot == 0 || handle._slot >= _slots.size())
        return nullptr;
    const Slot& slot = _slots[handle._slot];
    // Release raises the generation, so a handle to slot 3, generation 1 finds nothing once that
    // slot is at generation 2. An ended tween that is not yet released is still found, which is
    // why callers check its state as well.
    return slot.generation == handle._generation ? slot.tween : nullptr;
}

size_t Tweens::PlayingCount() const {
    size_t count = 0;
    for (const auto& tween : _active)
        if (tween && tween->_state == TweenState::Playing) ++count;
    return count;
}

// Advancing --------------------------------------------------------------------------------

void Tweens::AdvanceTweens(World& world) {
    const Time& time = world.time();
    const double gameNow = time.GameTime();
    const double realNow = time.RealTime();
    const double scaledDelta = gameNow - _lastGameTime;
    const double realDelta = realNow - _lastRealTime;
    _lastGameTime = gameNow;
    _lastRealTime = realNow;

    // Tweens made during the walk are appended past `count` and wait for the next frame.
    const size_t count = _active.size();
    // Indexes and reads the list anew each turn, because a callback that makes a tween may
    // reallocate it and would invalidate iterators.
    for (size_t i = 0; i < count; ++i) {
        Tween* tween = _active[i].get();
        if (!tween || tween->_state != TweenState::Playing) continue;
        // Checked before GoTo, so a tween with a lost target never reaches Begin or Apply.
        if (!tween->TargetsAlive()) {
            tween->Kill();
            continue;
        }
        double delta;
        if (tween->_fresh) {
            // Cleared before GoTo, so a callback run by this very update can no longer append the
            // tween to a sequence.
            tween->_fresh = false;
            // A tween made at game time 5.00 and first advanced at 5.02 gets 0.02, whatever the
            // frame's own delta is.
            delta =
                tween->_realTime ? realNow - tween->_madeRealTime : gameNow - tween->_madeGameTime;
        } else {
            delta = tween->_realTime ? realDelta : scaledDelta;
        }
        // Elapsed time includes the delay, which GoTo subtracts: with a delay of 0.5 and a
        // duration of 1, an elapsed 0.75 gives the easing 0.25.
        tween->_elapsed += delta;
        try {
            if (tween->GoTo(tween->_elapsed) == Tween::Progress::TargetGone) tween->Kill();
        } catch (const std::exception& e) {
            _world.log().Error(std::string("Tweens: a tween's update failed and it was killed: ") +
                               e.what());
            // Has no effect if the tween had already ended before the exception.
            tween->Kill();
        }
    }
    Sweep();
}

// Completion on request can come from game code outside the walk, so it needs its own handler to
// keep a setter's exception from reaching the caller.
void Tweens::Finish(Tween& tween) {
    try {
        tween.Finish();
    } catch (const std::exception& e) {
        _world.log().Error(std::string("Tweens: a tween failed to complete and was killed: ") +
                           e.what());
        tween.Kill();
    }
}

// Catching here, per callback, lets the loop in Tween::Complete go on to the remaining callbacks
// after one fails.
void Tweens::RunCallback(const std::function<void()>& callback) {
    if (!callback) return;
    try {
        callback();
    } catch (const std::exception& e) {
        _world.log().Error(std::string("Tweens: a completion callback failed: ") + e.what());
    }
}

// Frees ended tweens and closes holes in one pass, keeping the order of the rest. From [A, hole,
// ended, D], A stays at 0, D moves to 1 and the list is cut to 2.
void Tweens::Sweep() {
    if (!_sweepDue) return;
    _sweepDue = false;
    size_t kept = 0;
    for (size_t i = 0; i < _active.size(); ++i) {
        std::unique_ptr<Tween>& held = _active[i];
        if (!held) continue;
        if (held->_state != TweenState::Playing) {
            // Must come before the reset, since it reads the tween's slot and, for a sequence, its
            // children.
            Release(*held);
            held.reset();
            continue;
        }
        if (kept != i) _active[kept] = std::move(held);
        ++kept;
    }
    _active.resize(kept);
}

// Children hold slots of their own and are destroyed along with their sequence, so their slots are
// released first, at any depth.
void Tweens::Release(Tween& tween) {
    if (auto* sequence = dynamic_cast<engine::Sequence*>(&tween))
        for (const auto& child : sequence->Children())
            Release(*child);
    Slot& slot = _slots[tween._slot];
    slot.tween = nullptr;
    ++slot.generation;
    // The free list is last in, first out: after freeing slots 2 and then 5, the next Add takes 5,
    // then 2.
    slot.nextFree = _firstFreeSlot;
    _firstFreeSlot = tween._slot;
}

}  // namespace engine
