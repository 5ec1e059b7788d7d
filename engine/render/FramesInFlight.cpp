#include "engine/render/FramesInFlight.h"

#include "engine/render/Gl.h"

namespace engine {

FramesInFlight::~FramesInFlight() {
    if (_previous) glDeleteSync(static_cast<GLsync>(_previous));
}

void FramesInFlight::EndFrame() {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (auto* previous = static_cast<GLsync>(_previous)) {
        // Flushing also sends this frame's commands on, so the driver works on it meanwhile.
        constexpr GLuint64 SECOND = 1'000'000'000;
        GLenum result;
        do
            result = glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, SECOND);
        while (result == GL_TIMEOUT_EXPIRED);
        glDeleteSync(previous);
    }
    _previous = fence;
}

}  // namespace engine
