// A headless world with an offscreen window and a renderer: Mesa's software renderer
// through SDL's offscreen driver, a fixed screen size, and helpers to place a camera, make
// meshes and take a frame's pixels. Vector width is pinned so the pictures do not depend on
// the processor.
#pragma once

#include <memory>
#include <ostream>

#include "engine/mesh/MeshRenderer.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/FrameCapture.h"
#include "engine/render/Renderer.h"
#include "support/WorldFixture.h"

namespace engine {
inline void PrintTo(const Pixel& p, std::ostream* out) {
    *out << "rgba(" << int(p.r) << ", " << int(p.g) << ", " << int(p.b) << ", " << int(p.a) << ")";
}
}  // namespace engine

namespace testing_support {

class RenderFixture : public WorldFixture {
protected:
    static constexpr int WIDTH = 160;
    static constexpr int HEIGHT = 160;
    static constexpr engine::Color CLEAR{0.2f, 0.4f, 0.6f, 1.0f};
    static constexpr engine::Pixel CLEAR_PIXEL{51, 102, 153, 255};
    static constexpr int TOLERANCE = 3;

    void SetUp() override;
    void TearDown() override;

    engine::Renderer& renderer() { return *_renderer; }

    /// A camera tagged "MainCamera" at `position` looking along +Z, clearing to CLEAR.
    engine::Camera& AddCamera(engine::Vector3 position = {0, 0, 0});
    /// An unlit box of `color` (so its pixels are exactly that colour).
    engine::MeshRenderer& AddBox(engine::Vector3 position, engine::Color color,
                                 engine::Vector3 size = {1, 1, 1});

    /// Runs one frame and returns what it drew.
    engine::FrameCapture Shoot();

    static engine::Pixel ToPixel(engine::Color c);

private:
    std::unique_ptr<engine::Window> _window;
    std::unique_ptr<engine::Renderer> _renderer;
};

}  // namespace testing_support
