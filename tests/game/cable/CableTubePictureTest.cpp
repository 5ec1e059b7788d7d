// The cable drawn as a tube through the renderer: a 10-fragment cable bent into a U whose
// ends point at the camera, so both caps face it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/render/Light.h"
#include "game/cable/CableExtrusionRenderer.h"
#include "support/RenderFixture.h"
#include "tests/game/cable/CableFixture.h"

using engine::Pixel;
using engine::Vector3;

namespace {

class CableTubePictureTest : public testing_support::RenderFixture {};

TEST_F(CableTubePictureTest, ACurvedCableIsASmoothTubeClosedAtBothEnds) {
    engine::Camera& camera = AddCamera({0, 1.6f, 3.8f});
    camera.transform().SetRotation(
        engine::LookRotation(Vector3(0, 0, 7.2f) - Vector3(0, 1.6f, 3.8f)));
    engine::SceneObject& sun = Create("Sun");
    sun.transform().SetRotation(engine::LookRotation({0.3f, -0.6f, 1.0f}));
    sun.AddComponent<engine::Light>();

    engine::SceneObject& fragment = Create("Fragment");
    Cable& cable = testing_support::MakeStillCable(world(), fragment, 10);
    const float radius = 1.6f;
    std::vector<Vector3> u;
    for (int j = 0; j < 10; ++j) {
        float a = std::numbers::pi_v<float> * float(j) / 9.0f;
        u.push_back({radius * std::cos(a), 0, 6.5f + radius * std::sin(a)});
    }
    testing_support::Lay(cable, u, 0.5f);  // a tube 0.5 across with a 0.5-radius section

    engine::SceneObject& tube = Create("CableTube");
    tube.AddComponent<engine::MeshFilter>();
    auto& look = *tube.AddComponent<engine::MeshRenderer>();
    look.color = {0.9f, 0.45f, 0.1f, 1.0f};
    auto& renderer = *tube.AddComponent<CableExtrusionRenderer>();
    renderer.cable = &cable;
    renderer.meshSourceToExtrude = &world().Service<engine::ResourceStore>().SharedPolygon(16);

    engine::FrameCapture frame = Shoot();
    ASSERT_NE(renderer.Builder(), nullptr);
    this->renderer().SaveScreenshot(tempDir() / "tube.png");
    EXPECT_TRUE(std::filesystem::exists(tempDir() / "tube.png"));

    const auto at = [&](Vector3 p) {
        Vector3 s = camera.WorldToScreenPoint(p, WIDTH, HEIGHT);
        EXPECT_TRUE(s.x >= 0 && s.x < WIDTH && s.y >= 0 && s.y < HEIGHT) << "off the picture";
        return frame.At(std::clamp(int(s.x), 0, WIDTH - 1), std::clamp(int(s.y), 0, HEIGHT - 1));
    };
    // The caps and the top of the walls face the light and the camera, so they are brightly
    // lit; a wall or cap turned inside out shows its dark far side instead, an open end the
    // background.
    // (Lit in linear light and encoded for the screen: a lit side is above 170, the far side,
    // lit by the ambient alone, below 110.)
    const auto isTube = [](Pixel p) { return p.r > 170 && p.r > p.g && p.g > p.b; };
    // Both caps: the ends of the U, seen head on.
    EXPECT_TRUE(isTube(at(u.front()))) << testing::PrintToString(at(u.front()));
    EXPECT_TRUE(isTube(at(u.back()))) << testing::PrintToString(at(u.back()));
    // The walls along the bend, on top of the tube.
    for (int j : {2, 4, 7})
        EXPECT_TRUE(isTube(at(u[j] + Vector3(0, 0.2f, 0))))
            << "fragment " << j << ": " << testing::PrintToString(at(u[j] + Vector3(0, 0.2f, 0)));
    // Between the fragments too: the curve is sampled, not drawn fragment to fragment.
    Vector3 between = (u[4] + u[5]) * 0.5f;
    float bulge = glm::length(Vector3(between.x, 0, between.z - 6.5f));
    EXPECT_TRUE(
        isTube(at(Vector3(0, 0.2f, 6.5f) + (between - Vector3(0, 0, 6.5f)) * (radius / bulge))));
    // Inside the U, in front of it and above its far bend: background.
    for (Vector3 p : {Vector3(0, 0, 6.5f), Vector3(0, 0, 5.6f), Vector3(0, 0.8f, 6.5f + radius)})
        EXPECT_TRUE(at(p).Near(CLEAR_PIXEL, TOLERANCE)) << p.x << "," << p.y << "," << p.z;
}

}  // namespace
