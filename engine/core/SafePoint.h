// Dispatch scopes and the safe point: how the runtime stays sound while game code changes the
// world from inside a handler.
//
// Every walk that hands control to game code (the frame, a contact dispatch, a destruction and
// its handlers, a scene load or unload, quit, an event hook or callback list) holds a
// DispatchScope. While any scope is open:
//   - a destroyed object is gone at once for game code (references test as absent, lookups
//     skip it, its handlers have run), but its memory is parked, not freed, so a walk further
//     up the stack that still holds a pointer to it reads valid memory and can see that it is
//     gone;
//   - work that would pull whole structures from under a walk (quitting) is queued.
// When the outermost scope closes, the safe point frees what was parked and runs what was
// queued, in order, until nothing is left. With no scope open both happen at once.
//
// So the rule for a dispatcher: after each handler it calls, re-check (a Ref, a destroying
// flag) anything it goes on using; never keep walking a list a handler can change unless the
// walk is by index over an append-only list or over a snapshot.
//
// Process-wide like the object table: one world runs at a time, on one thread.
#pragma once

#include <functional>
#include <memory>

namespace engine {

namespace detail {
extern int dispatchDepth;
extern bool safePointDue;
void ReachSafePoint();
void Park(void* object, void (*free)(void*));
}  // namespace detail

/// Marks a walk that hands control to game code; nestable and cheap (a counter).
class DispatchScope {
public:
    DispatchScope() { ++detail::dispatchDepth; }
    ~DispatchScope() {
        if (--detail::dispatchDepth == 0 && detail::safePointDue) detail::ReachSafePoint();
    }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

/// Whether some walk that hands control to game code is under way.
inline bool IsDispatching() {
    return detail::dispatchDepth > 0;
}

/// Frees `owned` at the next safe point: now when no dispatch is under way.
template <class T, class D>
void FreeAtSafePoint(std::unique_ptr<T, D> owned) {
    if (!owned || !IsDispatching()) return;  // freed here, on return
    using Owned = std::unique_ptr<T, D>;
    detail::Park(new Owned(std::move(owned)), [](void* held) { delete static_cast<Owned*>(held); });
}
/// The same for a container of owned things (a batch freed together, in its own order).
template <class C>
void FreeBatchAtSafePoint(C batch) {
    if (batch.empty() || !IsDispatching()) return;
    using Held = C;
    detail::Park(new Held(std::move(batch)), [](void* held) { delete static_cast<Held*>(held); });
}

/// Runs `work` at the next safe point: now when no dispatch is under way.
void RunAtSafePoint(std::function<void()> work);

}  // namespace engine
