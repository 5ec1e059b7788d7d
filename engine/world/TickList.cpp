/*
 * Keeps entries sorted by binary-search insertion, and leaves the sorted list's length alone
 * during a walk, so that Run's index stays right.
 */
#include "engine/world/TickList.h"

#include <algorithm>

namespace engine {

void TickList::Add(const PhaseEntry& entry) {
    if (_walking > 0) {
        _added.push_back(entry);
        return;
    }
    _entries.insert(std::upper_bound(_entries.begin(), _entries.end(), entry), entry);
}

// The side list is searched first: a behaviour added and removed within one walk never reached the
// sorted list.
void TickList::Remove(const PhaseEntry& entry) {
    auto added = std::find_if(_added.begin(), _added.end(),
                              [&](const PhaseEntry& e) { return e.behaviour == entry.behaviour; });
    if (added != _added.end()) {
        _added.erase(added);
        return;
    }
    // Found by order and sequence, so both must equal the values it was added with. A hole keeps
    // its two values, which leaves the list searchable.
    auto it = std::lower_bound(_entries.begin(), _entries.end(), entry);
    if (it == _entries.end() || it->behaviour != entry.behaviour) return;
    if (_walking > 0) {
        it->behaviour = nullptr;  // a hole, compacted when the walk ends
        _holes = true;
    } else {
        _entries.erase(it);
    }
}

void TickList::Settle() {
    if (_holes) {
        _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                      [](const PhaseEntry& e) { return e.behaviour == nullptr; }),
                       _entries.end());
        _holes = false;
    }
    for (const PhaseEntry& entry : _added)
        _entries.insert(std::upper_bound(_entries.begin(), _entries.end(), entry), entry);
    _added.clear();
}

}  // namespace engine
