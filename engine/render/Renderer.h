// The forward renderer: draws what the main camera sees into a framebuffer of the screen's
// size (the pointer's screen size, in pixels), at the render point of the frame (step 10).
// In order: clear to the camera's colour; opaque lit meshes with depth (each MeshRenderer
// with the mesh of its MeshFilter), fogged by the Sky; the Sky's gradient where they left the
// screen bare; contact shadows blended over them; world-space canvases and 3D labels, blended,
// furthest first, hidden by the meshes in front; screen-space canvases over everything. With no
// camera only the screen-space UI is drawn. The frame is drawn multisampled (`samples`) and
// resolved to one sample per pixel, which is what captures and the window get. Without
// multisampling, the world's picture is smoothed instead, before the screen-space canvases.
//
// Meshes are uploaded when their version differs from the one on the GPU: a mesh rebuilt
// every frame reuses its buffers (refilled in place with glBufferSubData), and new storage is
// taken only when it outgrows them, with room to spare. So do the UI passes. GPU copies of
// destroyed meshes and textures are released at the next frame. Every GL object lives in one
// state, which a lost context drops whole and a restored one makes again (DropGpuState).
//
// The renderer needs a current OpenGL 3.3 core context (engine::Window gives one) for all
// its life. The app or a test owns it; it registers itself with the world and must be
// destroyed before the world. Every behaviour of the game works without one.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/math/Math.h"
#include "engine/render/FrameCapture.h"
#include "engine/world/FrameSystem.h"

namespace engine {

class Renderer final : public FrameSystem {
public:
    explicit Renderer(World& world);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Light on every lit surface, whatever the directional lights do, when no Sky runs (a
    /// Sky's sky and ground light take its place). RGB 0..1.
    Color ambientColor{0.42f, 0.44f, 0.5f, 1.0f};
    /// Samples per pixel of the frame (multisampled antialiasing), at most what the context
    /// gives; below 2 draws one sample per pixel, as Mesa's software rasterizers always do.
    int samples = 4;
    /// Where the frame gets no multisampling (a software rasterizer, a context without it),
    /// smooth the edges of the world's picture in a pass over it before the screen-space UI
    /// is drawn, so the HUD's text stays as sharp as drawn.
    bool smoothEdges = true;
    /// When the screen has more pixels than this (0: no limit), the world is drawn at a size
    /// with this many, of the screen's shape, and stretched over it; the screen-space UI is
    /// still drawn at the screen's own pixels, so the HUD stays sharp. The browser's default
    /// keeps a phone at three device pixels per CSS pixel in its frame rate.
#ifdef __EMSCRIPTEN__
    int maxWorldPixels = 1'100'000;
#else
    int maxWorldPixels = 0;
#endif

    void Render(World& world) override;
    /// Copies the last frame to the default framebuffer (the window), stretched to its size.
    void PresentToScreen(int width, int height);

    /// Waits until the GPU has carried out everything drawn so far (for timing frames).
    void Finish() const;

    /// The last frame's pixels (black and empty before the first frame).
    FrameCapture Capture() const;
    /// The default framebuffer's pixels (what the window shows, overlays included), read
    /// before it is presented.
    static FrameCapture CaptureScreen(int width, int height);
    /// Writes the last frame as a PNG. Throws std::runtime_error naming the file on failure.
    void SaveScreenshot(const std::filesystem::path& file) const;

    struct Stats {
        int meshesDrawn = 0;
        int triangles = 0;
        int meshUploads = 0;        // meshes whose vertices went to the GPU this frame
        int bufferAllocations = 0;  // of those, the ones that needed new buffer storage
        int uiTriangles = 0;
    };
    const Stats& LastFrameStats() const {
        return _stats;
    }
    /// Meshes that have GPU buffers now.
    size_t GpuMeshCount() const;

    /// The GL context is lost (a browser takes a background tab's when memory runs short):
    /// every GL object the renderer made is let go, all at once (the calls are ignored by a
    /// lost context), and nothing is drawn until RebuildGpuState.
    void DropGpuState();
    /// In the context given back: makes the renderer's GL objects again. Everything else it
    /// draws (meshes, textures, the font's atlas) is made again from the CPU-side data at its
    /// next draw, as on the first frame.
    void RebuildGpuState();
    bool HasGpuState() const { return _state != nullptr; }

private:
    void MakeGpuState();
    void ReleaseGpuState();

    struct State;
    World& _world;
    std::unique_ptr<State> _state;
    Stats _stats;
};

}  // namespace engine
