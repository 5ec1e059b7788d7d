// The behaviours that run one kind of tick (frame, fixed or late), kept in phase order:
// execution order of the type, then creation order. The world keeps one list per tick.
//
// The list is walked while handlers may change it: a removal during a walk leaves a hole
// that is compacted when the walk ends, and an addition waits in a side list until then, so
// a behaviour added by a tick first ticks in the next walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Behaviour;

/// Where a behaviour stands in a phase.
struct PhaseEntry {
    int order;          // execution order of its type
    uint64_t sequence;  // creation order across the run
    Behaviour* behaviour;
    bool operator<(const PhaseEntry& other) const {
        return order != other.order ? order < other.order : sequence < other.sequence;
    }
};

class TickList {
public:
    void Add(const PhaseEntry& entry);
    void Remove(const PhaseEntry& entry);
    /// Calls `call(behaviour)` for each behaviour of the list, in phase order.
    template <class F>
    void Run(F&& call);

private:
    void Settle();

    std::vector<PhaseEntry> _entries;
    std::vector<PhaseEntry> _added;
    int _walking = 0;
    bool _holes = false;
};

template <class F>
void TickList::Run(F&& call) {
    struct Walk {
        TickList& list;
        explicit Walk(TickList& l) : list(l) { ++list._walking; }
        ~Walk() {
            if (--list._walking == 0) list.Settle();
        }
    } walk(*this);
    // By index: entries that handlers add wait in _added, removals only leave holes.
    for (size_t i = 0; i < _entries.size(); ++i)
        if (Behaviour* behaviour = _entries[i].behaviour) call(*behaviour);
}

}  // namespace engine
