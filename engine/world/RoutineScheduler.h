// The timed routines of one world: owns their coroutine frames, resumes those whose wait is
// over (frame phase 7) and destroys each frame when its routine ends or is stopped. The world
// checks whether a component may start a routine and hands the routine over here.
//
// Routines are resumed by index: one started during the walk is appended and waits at least
// for the next frame; a stopped one leaves an empty slot that is removed after the walk.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Behaviour;
class Log;
class Time;

class RoutineScheduler {
public:
    RoutineScheduler(Log& log, const Time& time) : _log(log), _time(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs the first step of `routine` on `owner` now; an empty handle if it has no frame.
    RoutineHandle Start(Behaviour& owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Behaviour& owner);
    bool IsRunning(RoutineHandle handle) const;
    /// Resumes every routine whose wait is over this frame.
    void ResumeDue();
    /// Destroys every routine's frame (the world does so before its services go).
    void Clear();

private:
    struct RoutineState {
        uint64_t id;
        Behaviour* owner;
        ObjectHandle ownerHandle;
        Routine::Handle frame;
        RoutineWait wait;
        int64_t waitFrame;  // frame in which the wait began
        double waitStart;   // game or real time when the wait began
        bool stopRequested = false;
        bool resuming = false;  // its step is running (possibly with others nested inside)
    };

    bool Resume(RoutineState& state);

    Log& _log;
    const Time& _time;
    std::vector<RoutineState> _routines;
    uint64_t _nextId = 1;
};

}  // namespace engine
