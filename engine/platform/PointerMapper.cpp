/*
 * Maps mouse and finger input onto a single pointer in drawable pixels with y up. SetSizes
 * supplies the dimensions the position helpers use, so it has to be called again when the window
 * changes size. Map converts the position, uses the tracked finger and the held mouse flag to
 * decide what comes out, and remembers the last position given out for a release that brings none
 * of its own.
 */
#include "engine/platform/PointerMapper.h"

#include <algorithm>

namespace engine {

void PointerMapper::SetSizes(int windowWidth, int windowHeight, int drawableWidth,
                             int drawableHeight) {
    // A minimised window reports zero; the ratios below divide by these.
    _windowWidth = std::max(windowWidth, 1);
    _windowHeight = std::max(windowHeight, 1);
    _drawableWidth = std::max(drawableWidth, 1);
    _drawableHeight = std::max(drawableHeight, 1);
}

// For an 800x600 window with a 1600x1200 drawable, mouse (100, 50) scales to (200, 100) and flips
// to (200, 1100).
Vector2 PointerMapper::FromWindow(float x, float y) const {
    float sx = float(_drawableWidth) / float(_windowWidth);
    float sy = float(_drawableHeight) / float(_windowHeight);
    return {x * sx, float(_drawableHeight) - y * sy};
}

Vector2 PointerMapper::FromNormalised(float x, float y) const {
    return {x * float(_drawableWidth), (1.0f - y) * float(_drawableHeight)};
}

std::optional<PointerEvent> PointerMapper::Map(const WindowInputEvent& event) {
    std::optional<PointerEvent> out;
    switch (event.kind) {
        case WindowInputKind::MouseDown:
        case WindowInputKind::MouseUp:
        case WindowInputKind::MouseMove: {
            if (event.fromTouch) break;
            Vector2 at = FromWindow(event.x, event.y);
            if (event.kind == WindowInputKind::MouseMove) {
                out = PointerEvent{PointerAction::Move, at};
            } else if (event.button == 1) {
                bool down = event.kind == WindowInputKind::MouseDown;
                _mouseHeld = down;
                out = PointerEvent{down ? PointerAction::Down : PointerAction::Up, at};
            }
            break;
        }
        case WindowInputKind::FingerDown:
        case WindowInputKind::FingerUp:
        case WindowInputKind::FingerMove: {
            if (event.fromMouse) break;
            Vector2 at = FromNormalised(event.x, event.y);
            if (event.kind == WindowInputKind::FingerDown) {
                if (_finger) break;  // a second finger
                // Stays set until this finger lifts or focus is lost; moves and releases with
                // another id match nothing and give no event.
                _finger = event.fingerId;
                out = PointerEvent{PointerAction::Down, at};
            } else if (_finger && *_finger == event.fingerId) {
                if (event.kind == WindowInputKind::FingerUp) {
                    _finger.reset();
                    out = PointerEvent{PointerAction::Up, at};
                } else {
                    out = PointerEvent{PointerAction::Move, at};
                }
            }
            break;
        }
        case WindowInputKind::FocusLost:
            // The release may never reach a window that lost focus; a pointer must not stay held.
            if (_finger || _mouseHeld) out = PointerEvent{PointerAction::Up, _last};
            // Cleared only after the test above has read it; a late FingerUp then matches no
            // finger and gives no second Up.
            _finger.reset();
            _mouseHeld = false;
            break;
    }
    if (out) _last = out->position;
    return out;
}

}  // namespace engine
