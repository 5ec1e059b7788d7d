// The camera's field on pictures of every shape: a tall phone keeps the width a 9:16 layout
// shows, a landscape window the height, so it sees more to the sides.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "support/WorldFixture.h"

namespace engine {
namespace {

class CameraTest : public testing_support::WorldFixture {};

TEST_F(CameraTest, NarrowPicturesKeepTheWidthAndWideOnesTheHeight) {
    Camera& camera = *Create("Camera").AddComponent<Camera>();
    camera.fieldOfView = 60.0f;
    camera.narrowestAspect = 9.0f / 16.0f;
    // A point a fifth of the way in from the right edge and the top of a 540 x 960 picture.
    const Vector3 point{0.6f * 0.57735f * 10.0f * 9.0f / 16.0f, 0.6f * 0.57735f * 10.0f, 10.0f};
    struct Case {
        int width, height;
        bool keepsWidth, keepsHeight;  // the point at the same share of that side as at 9:16
    };
    const Case cases[] = {
        {540, 960, true, true},  {390, 844, true, false},  {360, 800, true, false},
        {960, 540, false, true}, {1280, 720, false, true},
    };
    for (const Case& c : cases) {
        Vector3 screen = camera.WorldToScreenPoint(point, c.width, c.height);
        float x = screen.x / float(c.width), y = screen.y / float(c.height);
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(std::abs(x - 0.8f) < 1e-3f, c.keepsWidth) << x;
        EXPECT_EQ(std::abs(y - 0.8f) < 1e-3f, c.keepsHeight) << y;
        EXPECT_LE(x, 0.8f + 1e-3f);  // never less of the width than at 9:16
    }
    // Without a narrowest aspect the vertical field holds and a tall phone loses the sides.
    camera.narrowestAspect = 0.0f;
    EXPECT_GT(camera.WorldToScreenPoint(point, 390, 844).x / 390.0f, 0.85f);
    EXPECT_FLOAT_EQ(camera.VerticalFieldOfView(390.0f / 844.0f), 60.0f);
}

}  // namespace
}  // namespace engine
