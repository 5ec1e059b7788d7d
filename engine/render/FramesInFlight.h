// Bounds the frames the GL driver holds queued. A headless run never presents, so nothing
// else makes it wait for the software renderer: without a bound, frames pile up inside the
// driver with their copies of buffers and the process grows without end. After each frame a
// fence goes in; the wait is on the fence of the frame before, so one frame is drawn while
// the next is built (a full finish per frame would serialise the two).
//
// Needs the current GL context of the renderer for all its life.
#pragma once

namespace engine {

class FramesInFlight {
public:
    FramesInFlight() = default;
    ~FramesInFlight();
    FramesInFlight(const FramesInFlight&) = delete;
    FramesInFlight& operator=(const FramesInFlight&) = delete;

    /// Call once a frame's GL work has been issued; returns when the frame before it is done.
    void EndFrame();

private:
    void* _previous = nullptr;  // the GLsync of the frame before
};

}  // namespace engine
