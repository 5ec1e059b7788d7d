#include "engine/input/Pointer.h"

#include <algorithm>
#include <utility>

namespace engine {

void Pointer::Sample() {
    _wentDown = false;
    _wentUp = false;
    // Swapping hands the queue's storage to the sampler and the sampler's (empty, with its
    // capacity kept) to the queue, so a steady-state frame allocates nothing.
    std::swap(_queue, _sampling);
    if (_listener && !_sampling.empty()) _listener(_sampling);
    for (const PointerEvent& event : _sampling) {
        // A press while held or a release while not held carries no edge, but still reports
        // where the pointer is, like a move.
        _position = event.position;
        switch (event.action) {
            case PointerAction::Down:
                if (!_held) {
                    _wentDown = true;
                    _held = true;
                }
                break;
            case PointerAction::Move:
                break;
            case PointerAction::Up:
                if (_held) {
                    _wentUp = true;
                    _held = false;
                }
                break;
        }
    }
    _sampling.clear();
}

void Pointer::SetScreenSize(int width, int height) {
    // A minimised window can report zero; callers divide by these.
    _screenWidth = std::max(width, 1);
    _screenHeight = std::max(height, 1);
}

}  // namespace engine
