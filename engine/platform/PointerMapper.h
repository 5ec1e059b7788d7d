// Turns window-system input into pointer events: the mouse's left button and the first
// finger of a touch screen drive one pointer; touches after the first are ignored until the
// first lifts. Events the window system synthesises from the other device (mouse from touch,
// touch from mouse) are dropped, so one touch is one press.
//
// Positions come out in drawable pixels with the origin at the bottom-left and y up: mouse
// coordinates are in window units, which differ from drawable pixels on high-DPI screens
// (the ratio is drawable size / window size), and finger coordinates are 0..1 of the window.
// No window is needed: the SDL pump feeds it, and tests do too.
#pragma once

#include <optional>

#include "engine/input/Pointer.h"
#include "engine/platform/WindowInputEvent.h"

namespace engine {

class PointerMapper {
public:
    /// The window's size in window units and its drawable (framebuffer) size in pixels.
    void SetSizes(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
    int DrawableWidth() const { return _drawableWidth; }
    int DrawableHeight() const { return _drawableHeight; }

    /// The pointer event for `event`, or nothing when it does not concern the pointer.
    std::optional<PointerEvent> Map(const WindowInputEvent& event);

private:
    Vector2 FromWindow(float x, float y) const;
    Vector2 FromNormalised(float x, float y) const;

    int _windowWidth = 1, _windowHeight = 1;
    int _drawableWidth = 1, _drawableHeight = 1;
    std::optional<int64_t> _finger;  // the finger that drives the pointer
    bool _mouseHeld = false;
    Vector2 _last{0.0f, 0.0f};
};

}  // namespace engine
