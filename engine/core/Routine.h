// Timed routines: C++20 coroutines started on a behaviour. The first step runs inside the
// call that starts it; each `co_await` then waits for the next frame, seconds of scaled game
// time, seconds of real time, or another routine's end. The world owns every routine frame
// and destroys it when the routine ends, is stopped, or its behaviour is destroyed or its
// object deactivated (not when the behaviour is merely disabled). Write routines as member
// functions; never capture by reference into a coroutine lambda. Frames come from the block
// pool, so a routine restarted many times a second does not reach the heap each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/BlockPool.h"
#include "engine/core/Coroutine.h"

namespace engine {

/// Names a started routine; stays safe to use after the routine has ended.
struct RoutineHandle {
    uint64_t id = 0;
    bool operator==(const RoutineHandle&) const = default;
    explicit operator bool() const { return id != 0; }
};

enum class RoutineWaitKind { None, Frame, ScaledSeconds, RealSeconds, Routine };

struct RoutineWait {
    RoutineWaitKind kind = RoutineWaitKind::None;
    double seconds = 0.0;
    RoutineHandle routine;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        std::exception_ptr failure;

        static void* operator new(std::size_t size) { return block_pool::Allocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept {
            block_pool::Free(frame, size);
        }

        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Suspended at first so the world can own the frame before the first step runs.
        coro::suspend_always initial_suspend() noexcept { return {}; }
        // Kept at the end so the world, not the coroutine, destroys the frame.
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (_handle) _handle.destroy();
            _handle = std::exchange(other._handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (_handle) _handle.destroy();
    }

    /// Hands the frame to its new owner (the world's scheduler).
    Handle Release() { return std::exchange(_handle, {}); }

private:
    explicit Routine(Handle handle) : _handle(handle) {}
    Handle _handle;
};

namespace detail {
struct RoutineAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle handle) const noexcept { handle.promise().wait = wait; }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes on the next frame.
inline detail::RoutineAwaiter NextFrame() {
    return {{RoutineWaitKind::Frame, 0.0, {}}};
}
/// Resumes once `seconds` of scaled game time have passed; 0 means the next frame.
inline detail::RoutineAwaiter WaitSeconds(double seconds) {
    return {{RoutineWaitKind::ScaledSeconds, seconds, {}}};
}
/// Resumes once `seconds` of real time have passed, whatever the time scale.
inline detail::RoutineAwaiter WaitRealSeconds(double seconds) {
    return {{RoutineWaitKind::RealSeconds, seconds, {}}};
}
/// Resumes once `routine` has ended (checked when routines are resumed each frame).
inline detail::RoutineAwaiter WaitRoutine(RoutineHandle routine) {
    return {{RoutineWaitKind::Routine, 0.0, routine}};
}

}  // namespace engine
