// The window-system input that drives the pointer, as plain values: what the SDL event pump
// reads, and what tests build by hand. Mouse coordinates are window units with y down;
// finger coordinates are 0..1 of the window, y down (SDL's conventions).
#pragma once

#include <cstdint>

namespace engine {

enum class WindowInputKind {
    MouseDown,
    MouseUp,
    MouseMove,
    FingerDown,
    FingerUp,
    FingerMove,
    /// The window lost the keyboard/mouse focus: a held pointer is let go.
    FocusLost,
};

struct WindowInputEvent {
    WindowInputKind kind = WindowInputKind::MouseMove;
    float x = 0.0f;
    float y = 0.0f;
    /// Mouse events: 1 = the left button (the only one that drives the pointer).
    int button = 1;
    /// Mouse events synthesised by the window system from a finger (SDL_TOUCH_MOUSEID).
    bool fromTouch = false;
    /// Finger events synthesised from the mouse (SDL_MOUSE_TOUCHID).
    bool fromMouse = false;
    int64_t fingerId = 0;
};

}  // namespace engine
