/*
 * Runs components' coroutines and keeps an entry for each in one vector. Start takes over the
 * frame and runs the first step through Resume, which then records what the routine waits for and
 * since when. ResumeDue compares those waits with the clock and resumes what is due. A routine
 * that ends or is stopped loses its frame but leaves its slot, which ResumeDue erases after its
 * walk, so indices hold while routines start and stop others.
 */
#include "engine/world/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/world/Component.h"
#include "engine/world/HandlerCall.h"

namespace engine {

RoutineScheduler::~RoutineScheduler() {
    Clear();
}

// A coroutine handle does not free its frame when it goes away, so each live frame is destroyed by
// hand; ended routines have a null one.
void RoutineScheduler::Clear() {
    for (RoutineState& state : _routines)
        if (state.frame) state.frame.destroy();
    _routines.clear();
}

RoutineHandle RoutineScheduler::Start(Behaviour& owner, Routine routine) {
    Routine::Handle frame = routine.Release();
    if (!frame) return {};
    uint64_t id = _nextId++;
    _routines.push_back(RoutineState{id, &owner, owner.Handle(), frame, {}, 0, 0.0});
    // The first step may already end the routine; the caller still gets its id, for which
    // IsRunning then returns false.
    Resume(_routines.back());
    return {id};
}

bool RoutineScheduler::Resume(RoutineState& stateAtStart) {
    // The vector may grow while the routine runs (it can start routines): find it again after.
    uint64_t id = stateAtStart.id;
    Routine::Handle frame = stateAtStart.frame;
    stateAtStart.resuming = true;
    frame.resume();

    auto it = std::find_if(_routines.begin(), _routines.end(),
                           [&](const RoutineState& s) { return s.id == id; });
    RoutineState& state = *it;
    state.resuming = false;
    if (frame.done() || state.stopRequested) {
        if (frame.promise().failure) {
            try {
                std::rethrow_exception(frame.promise().failure);
            } catch (const std::exception& e) {
                if (Object* owner = detail::ResolveHandle(state.ownerHandle))
                    _log.Error("Routine of " + ComponentLabel(static_cast<Behaviour&>(*owner)) +
                               " failed: " + e.what());
                else
                    _log.Error(std::string("Routine failed: ") + e.what());
            } catch (...) {
                _log.Error("Routine failed");
            }
        }
        // Only now, as the failure logged above is held by the promise inside this frame.
        frame.destroy();
        state.frame = nullptr;
        return false;
    }
    state.wait = frame.promise().wait;
    state.waitFrame = _time.FrameCount();
    state.waitStart =
        state.wait.kind == RoutineWaitKind::RealSeconds ? _time.RealTime() : _time.FrameGameTime();
    return true;
}

void RoutineScheduler::ResumeDue() {
    if (_routines.empty()) return;
    int64_t frame = _time.FrameCount();
    for (size_t i = 0; i < _routines.size(); ++i) {
        RoutineState& state = _routines[i];
        // A wait begun in this frame is not due in it: a routine started in frame 10 has waitFrame
        // 10, is passed over in 10 and first considered in 11.
        if (!state.frame || state.stopRequested || state.waitFrame >= frame) continue;
        bool due = false;
        switch (state.wait.kind) {
            case RoutineWaitKind::None:
            case RoutineWaitKind::Frame:
                due = true;
                break;
            case RoutineWaitKind::ScaledSeconds:
                due = _time.GameTime() - state.waitStart >= state.wait.seconds - TIME_EPSILON;
                break;
            case RoutineWaitKind::RealSeconds:
                due = _time.RealTime() - state.waitStart >= state.wait.seconds - TIME_EPSILON;
                break;
            case RoutineWaitKind::Routine:
                // A handle whose entry has been erased counts as not running, so waiting on a
                // routine that ended long ago is over at once.
                due = !IsRunning(state.wait.routine);
                break;
        }
        if (due) Resume(state);
    }
    std::erase_if(_routines, [](const RoutineState& s) { return !s.frame; });
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    if (!handle) return;
    for (RoutineState& state : _routines) {
        if (state.id != handle.id || !state.frame) continue;
        // A routine whose step is running (perhaps with others nested inside it) ends when it
        // next suspends: its frame cannot be destroyed under it.
        if (state.resuming) {
            state.stopRequested = true;
        } else {
            state.frame.destroy();
            state.frame = nullptr;
        }
        return;
    }
}

void RoutineScheduler::StopAll(const Behaviour& owner) {
    // The handle is compared too, since a later component could be created at the address of a
    // destroyed owner.
    for (RoutineState& state : _routines)
        if (state.frame && state.owner == &owner && state.ownerHandle == owner.Handle())
            Stop({state.id});
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    if (!handle) return false;
    for (const RoutineState& state : _routines)
        if (state.id == handle.id) return state.frame && !state.stopRequested;
    return false;
}

}  // namespace engine
