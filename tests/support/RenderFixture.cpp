/*
 * Draws a test world into an offscreen window and hands its pixels back. SetUp builds the world,
 * then the window, then the renderer; a test places a camera and boxes, and Shoot steps one frame
 * and captures the result.
 */
#include "support/RenderFixture.h"

#include <cstdlib>

#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/Primitives.h"

namespace testing_support {

void RenderFixture::SetUp() {
    // Both variables are set before the window exists, because SDL reads its driver choice when
    // video starts. The final 1 replaces a value already in the environment.
    setenv("LP_NATIVE_VECTOR_WIDTH", "128", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WorldFixture::SetUp();
    engine::WindowSettings settings;
    settings.offscreen = true;
    settings.width = WIDTH;
    settings.height = HEIGHT;
    _window = std::make_unique<engine::Window>(settings);
    world().pointer().SetScreenSize(WIDTH, HEIGHT);
    _renderer = std::make_unique<engine::Renderer>(world());
}

void RenderFixture::TearDown() {
    // The renderer was built on the world, so it goes first; the window outlasts both.
    _renderer.reset();
    WorldFixture::TearDown();
    _window.reset();
}

engine::Camera& RenderFixture::AddCamera(engine::Vector3 position) {
    engine::SceneObject& object = Create("Camera");
    object.SetTag(engine::Camera::MAIN_CAMERA_TAG);
    object.transform().SetPosition(position);
    auto& camera = *object.AddComponent<engine::Camera>();
    camera.clearColor = CLEAR;
    return camera;
}

engine::MeshRenderer& RenderFixture::AddBox(engine::Vector3 position, engine::Color color,
                                            engine::Vector3 size) {
    engine::SceneObject& object = Create("Box");
    object.transform().SetPosition(position);
    engine::Primitives::Box(object.AddComponent<engine::MeshFilter>()->MutableMesh(), size);
    auto& meshRenderer = *object.AddComponent<engine::MeshRenderer>();
    meshRenderer.color = color;
    meshRenderer.lit = false;
    return meshRenderer;
}

engine::FrameCapture RenderFixture::Shoot() {
    Step(1);
    return _renderer->Capture();
}

engine::Pixel RenderFixture::ToPixel(engine::Color c) {
    // Clamping comes first, so 1.5 gives 255 rather than wrapping in uint8_t. Rounding is to
    // nearest: 0.5 becomes 127.5, then 128.
    auto channel = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

}  // namespace testing_support
