// The pointer game code reads: button 0 went down / went up / is held this frame, and its
// position in pixels with the origin at the bottom-left, y up. One pointer: the mouse, the
// first finger of a touch screen, an input script or a bot all feed the same queue of raw
// events, which the world samples once per frame (the input phase).
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/math/Math.h"

namespace engine {

enum class PointerAction { Down, Move, Up };

struct PointerEvent {
    PointerAction action;
    Vector2 position;  // pixels, origin bottom-left
};

class Pointer {
public:
    /// Queues a raw event; it takes effect at the next Sample().
    void Push(const PointerEvent& event) { _queue.push_back(event); }
    void Down(Vector2 position) { Push({PointerAction::Down, position}); }
    void Move(Vector2 position) { Push({PointerAction::Move, position}); }
    void Up(Vector2 position) { Push({PointerAction::Up, position}); }

    /// Applies the queued events in order and computes this frame's state. A press and a
    /// release in the same frame report both went-down and went-up, and not held.
    void Sample();

    bool WentDown() const { return _wentDown; }
    bool WentUp() const { return _wentUp; }
    bool Held() const { return _held; }
    Vector2 Position() const { return _position; }

    /// Called by Sample() with the events it applies, in order, whatever fed them (a recorder
    /// of the run listens here). One listener; an empty function removes it.
    using SampleListener = std::function<void(const std::vector<PointerEvent>&)>;
    void SetSampleListener(SampleListener listener) { _listener = std::move(listener); }

    int ScreenWidth() const { return _screenWidth; }
    int ScreenHeight() const { return _screenHeight; }
    void SetScreenSize(int width, int height);

private:
    std::vector<PointerEvent> _queue;
    std::vector<PointerEvent> _sampling;  // kept to reuse its storage every frame
    SampleListener _listener;
    bool _wentDown = false;
    bool _wentUp = false;
    bool _held = false;
    Vector2 _position{0.0f, 0.0f};
    int _screenWidth = 540;
    int _screenHeight = 960;
};

}  // namespace engine
