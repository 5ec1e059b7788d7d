/*
 * Holds back frees and callbacks while a dispatch is open and drains them when the outermost scope
 * closes. Park and RunAtSafePoint fill two queues and set safePointDue, which the scope's
 * destructor tests before it calls ReachSafePoint. Each pass there frees memory first, then runs
 * work.
 */
#include "engine/core/SafePoint.h"

#include <utility>
#include <vector>

namespace engine {

namespace detail {
int dispatchDepth = 0;
bool safePointDue = false;
}  // namespace detail

namespace {

struct Parked {
    void* object;
    void (*free)(void*);
};

struct SafePointQueues {
    std::vector<Parked> parked;
    std::vector<std::function<void()>> work;
    bool reaching = false;
};

SafePointQueues& Queues() {
    static SafePointQueues queues;
    return queues;
}

}  // namespace

void detail::Park(void* object, void (*free)(void*)) {
    Queues().parked.push_back({object, free});
    safePointDue = true;
}

void RunAtSafePoint(std::function<void()> work) {
    if (!IsDispatching()) {
        work();
        return;
    }
    Queues().work.push_back(std::move(work));
    detail::safePointDue = true;
}

void detail::ReachSafePoint() {
    SafePointQueues& queues = Queues();
    // Destructors and queued work may open and close scopes of their own; the outer loop
    // finishes what they add.
    if (queues.reaching) return;
    queues.reaching = true;
    std::vector<Parked> parked;
    std::vector<std::function<void()>> work;
    // Swapping each queue into a local vector before walking it means a destructor or callback
    // that adds entries cannot invalidate the iteration; a later swap picks them up.
    while (!queues.parked.empty() || !queues.work.empty()) {
        parked.swap(queues.parked);
        for (const Parked& p : parked)
            p.free(p.object);
        parked.clear();
        work.swap(queues.work);
        for (auto& run : work)
            run();
        work.clear();
    }
    safePointDue = false;
    queues.reaching = false;
}

}  // namespace engine
