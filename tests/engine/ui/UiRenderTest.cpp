// UI as drawn: screen-space images and texts over the scene, world-space canvases in it.
#include <gtest/gtest.h>

#include "engine/mesh/ResourceStore.h"
#include "engine/mesh/Texture.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel3D.h"
#include "support/RenderFixture.h"
#include "support/UiElement.h"

namespace engine {
namespace {

using testing_support::RenderFixture;

class UiRenderTest : public RenderFixture {
protected:
    // A screen canvas whose reference resolution is the screen, so canvas units are pixels.
    Canvas& AddScreenCanvas() {
        auto& canvas = *Create("Canvas").AddComponent<Canvas>();
        canvas.referenceResolution = {float(WIDTH), float(HEIGHT)};
        return canvas;
    }

    SceneObject& AddElement(SceneObject& parent, Rect rect) {
        return testing_support::AddUiElement(world(), parent, rect);
    }

    // Pixels inside `rect` that differ from the background, and pixels outside it that do.
    static std::pair<int, int> Changed(const FrameCapture& frame, const Rect& rect) {
        int inside = 0, outside = 0;
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x) {
                // Near-background pixels count as unchanged, so a colour under test must differ
                // from the clear colour by more than TOLERANCE to be seen at all.
                if (frame.At(x, y).Near(CLEAR_PIXEL, TOLERANCE)) continue;
                // Centres keep whole-number edges unambiguous: a rectangle from x = 20 with width
                // 50 holds the centres 20.5 to 69.5, which is exactly 50 columns.
                Vector2 centre(float(x) + 0.5f, float(y) + 0.5f);
                (rect.Contains(centre) ? inside : outside)++;
            }
        return {inside, outside};
    }
};

TEST_F(UiRenderTest, ImageFillShowsTheFilledPartOfItsRectangle) {
    struct Case {
        const char* name;
        FillMethod method;
        float amount;
        std::vector<Vector2> filled, empty;  // points as fractions of the rectangle
    };
    // The radial cases fix the start and the direction: the fill begins at the top and turns
    // clockwise, so a quarter is the top-right and the last quarter to appear is the top-left.
    const std::vector<Case> cases = {
        {"horizontal half covers the left half",
         FillMethod::Horizontal,
         0.5f,
         {{0.05f, 0.5f}, {0.45f, 0.05f}, {0.45f, 0.95f}},
         {{0.55f, 0.5f}, {0.95f, 0.05f}}},
        {"vertical quarter covers the bottom quarter",
         FillMethod::Vertical,
         0.25f,
         {{0.5f, 0.05f}, {0.95f, 0.2f}},
         {{0.5f, 0.3f}, {0.05f, 0.9f}}},
        {"radial quarter covers the top-right quadrant",
         FillMethod::Radial,
         0.25f,
         {{0.6f, 0.9f}, {0.9f, 0.6f}},
         {{0.4f, 0.9f}, {0.6f, 0.1f}, {0.1f, 0.4f}}},
        {"radial three quarters leaves the top-left quadrant",
         FillMethod::Radial,
         0.75f,
         {{0.6f, 0.9f}, {0.4f, 0.1f}, {0.1f, 0.4f}},
         {{0.4f, 0.9f}, {0.1f, 0.6f}}},
        {"nothing at zero", FillMethod::Horizontal, 0.0f, {}, {{0.05f, 0.5f}, {0.5f, 0.5f}}},
    };
    AddCamera();
    Canvas& canvas = AddScreenCanvas();
    const Rect rect{{20, 30}, {100, 80}};
    auto& image = *AddElement(canvas.sceneObject(), rect).AddComponent<Image>();
    image.color = {0, 1, 0, 1};
    // One image goes through every case, so a fill left over from the case before is noticed too:
    // with the horizontal half still drawn, the vertical case would miss its point at (0.95, 0.2).
    for (const Case& c : cases) {
        image.fillMethod = c.method;
        image.SetFillAmount(c.amount);
        FrameCapture frame = Shoot();
        // Turns a fraction of the rectangle into a pixel: (0.05, 0.5) becomes x = 20 + 5 and y =
        // 30 + 40, so pixel (25, 70).
        auto at = [&](Vector2 f) {
            return frame.At(int(rect.position.x + f.x * rect.size.x),
                            int(rect.position.y + f.y * rect.size.y));
        };
        for (Vector2 f : c.filled)
            EXPECT_EQ(at(f), ToPixel(image.color)) << c.name << " at " << f.x << "," << f.y;
        for (Vector2 f : c.empty)
            EXPECT_TRUE(at(f).Near(CLEAR_PIXEL, TOLERANCE))
                << c.name << " at " << f.x << "," << f.y;
        EXPECT_EQ(Changed(frame, rect).second, 0) << c.name << ": drawn outside the rectangle";
    }
}

TEST_F(UiRenderTest, ScreenCanvasScalesFromItsReferenceResolution) {
    AddCamera();
    Canvas& canvas = AddScreenCanvas();
    canvas.referenceResolution = {float(WIDTH) * 2, float(HEIGHT) * 2};  // half a pixel per unit
    // At half a pixel per unit, offset 40 becomes 20 and the size 100 x 60 becomes 50 x 30, the
    // rectangle counted below.
    auto& image = *AddElement(canvas.sceneObject(), {{40, 40}, {100, 60}}).AddComponent<Image>();
    image.color = {1, 0, 1, 1};
    auto [inside, outside] = Changed(Shoot(), Rect{{20, 20}, {50, 30}});
    // An exact count, so a missing row or column at an edge fails here and a spill fails in the
    // outside count.
    EXPECT_EQ(inside, 50 * 30);
    EXPECT_EQ(outside, 0);
}

TEST_F(UiRenderTest, TextDrawsOnlyInsideItsRectangle) {
    AddCamera();
    Canvas& canvas = AddScreenCanvas();
    const Rect rect{{30, 40}, {90, 70}};
    auto& text = *AddElement(canvas.sceneObject(), rect).AddComponent<Text>();
    text.text = "Chargeline: wrapping text that is far too long for its box, in Größe ✓";
    text.fontSize = 22;
    text.color = {0, 0, 0, 1};
    auto [inside, outside] = Changed(Shoot(), rect);
    EXPECT_GT(inside, 300);  // several lines of glyphs
    EXPECT_EQ(outside, 0);
}

TEST_F(UiRenderTest, LaterSiblingsAndScreenCanvasesCoverTheScene) {
    AddCamera();
    AddBox({0, 0, 3}, {1, 0, 0, 1}, Vector3(3.0f));
    Canvas& canvas = AddScreenCanvas();
    AddElement(canvas.sceneObject(), {{0, 0}, {100, 100}}).AddComponent<Image>()->color = {0, 0, 1,
                                                                                           1};
    AddElement(canvas.sceneObject(), {{50, 50}, {100, 100}}).AddComponent<Image>()->color = {0, 1,
                                                                                             0, 1};
    // The images overlap between 50 and 100 on both axes, so (75, 75) lies in both and shows the
    // later sibling, while (25, 25) lies in the first alone.
    FrameCapture frame = Shoot();
    EXPECT_EQ(frame.At(25, 25), ToPixel({0, 0, 1, 1}));
    EXPECT_EQ(frame.At(75, 75), ToPixel({0, 1, 0, 1}));
    EXPECT_EQ(frame.At(155, 5), ToPixel({1, 0, 0, 1}));  // the box, where no image is
}

// Puts the canvas into the scene as an object with a position and scale, so its picture goes
// through the camera's projection and depth like a mesh's.
class WorldCanvasTest : public UiRenderTest {
protected:
    // A world-space canvas of 100 x 100 units at `position`, 0.01 world units per unit, filled
    // by an image of `color`.
    Canvas& AddWorldCanvas(Vector3 position, Color color) {
        SceneObject& object = Create("World Canvas");
        object.transform().SetPosition(position);
        object.transform().SetLocalScale(Vector3(0.01f));
        auto& canvas = *object.AddComponent<Canvas>();
        canvas.mode = CanvasMode::WorldSpace;
        object.AddComponent<RectTransform>()->size = {100, 100};
        SceneObject& fill = Create("Fill");
        fill.transform().SetParent(&object.transform(), false);
        fill.AddComponent<RectTransform>()->Stretch();
        fill.AddComponent<Image>()->color = color;
        return canvas;
    }
};

TEST_F(WorldCanvasTest, ImageAppearsWhereItsObjectIs) {
    Camera& camera = AddCamera();
    const Vector3 where{1.0f, 0.6f, 5.0f};
    AddWorldCanvas(where, {0, 1, 0, 1});
    FrameCapture frame = Shoot();
    Vector3 screen = camera.WorldToScreenPoint(where, WIDTH, HEIGHT);
    // Guards the mirrored check further down: near the centre the two pixels would almost coincide
    // and the check would mean little.
    ASSERT_GT(screen.x, WIDTH / 2 + 10);
    ASSERT_GT(screen.y, HEIGHT / 2 + 5);
    EXPECT_EQ(frame.At(int(screen.x), int(screen.y)), ToPixel({0, 1, 0, 1}));
    // The same distance on the other side of the centre shows nothing.
    EXPECT_TRUE(
        frame.At(WIDTH - int(screen.x), HEIGHT - int(screen.y)).Near(CLEAR_PIXEL, TOLERANCE));
    // One world unit wide: the image ends half a unit from its centre.
    Vector3 beyond = camera.WorldToScreenPoint(where + Vector3(0.6f, 0, 0), WIDTH, HEIGHT);
    // The image spans x 0.5 to 1.5 in the world and this point is at 1.6, just past its right
    // edge.
    EXPECT_TRUE(frame.At(int(beyond.x), int(screen.y)).Near(CLEAR_PIXEL, TOLERANCE));
}

TEST_F(WorldCanvasTest, MeshInFrontHidesItAndOneBehindDoesNot) {
    Camera& camera = AddCamera();
    AddWorldCanvas({-0.8f, 0, 5}, {0, 1, 0, 1});
    AddWorldCanvas({0.8f, 0, 5}, {0, 1, 0, 1});
    AddBox({-0.8f, 0, 4}, {1, 0, 0, 1}, Vector3(0.5f));  // in front of the left canvas
    AddBox({0.8f, 0, 6}, {1, 0, 0, 1}, Vector3(0.5f));   // behind the right one
    FrameCapture frame = Shoot();
    Vector3 left = camera.WorldToScreenPoint({-0.8f, 0, 5}, WIDTH, HEIGHT);
    Vector3 right = camera.WorldToScreenPoint({0.8f, 0, 5}, WIDTH, HEIGHT);
    // No fixed drawing order passes both checks: canvases always on top would show green here, and
    // canvases always underneath would show red on the right.
    EXPECT_EQ(frame.At(int(left.x), int(left.y)), ToPixel({1, 0, 0, 1}));
    EXPECT_EQ(frame.At(int(right.x), int(right.y)), ToPixel({0, 1, 0, 1}));
}

TEST_F(WorldCanvasTest, TextLabelShowsAroundItsObject) {
    Camera& camera = AddCamera();
    const Vector3 where{0.0f, -1.0f, 4.0f};
    SceneObject& object = Create("Label");
    object.transform().SetPosition(where);
    auto& label = *object.AddComponent<TextLabel3D>();
    label.text = "88";
    label.fontSize = 0.8f;
    label.color = {0, 0, 0, 1};
    FrameCapture frame = Shoot();
    Vector3 centre = camera.WorldToScreenPoint(where, WIDTH, HEIGHT);
    // Half the size of the region the label may touch, 1.2 x 0.9 world units around its object,
    // projected to pixels at the label's own depth.
    Vector3 corner = camera.WorldToScreenPoint(where + Vector3(0.6f, 0.45f, 0), WIDTH, HEIGHT);
    int half = int(corner.x - centre.x), halfHeight = int(corner.y - centre.y);
    Rect around{{centre.x - float(half), centre.y - float(halfHeight)},
                {2.0f * float(half), 2.0f * float(halfHeight)}};
    auto [inside, outside] = Changed(frame, around);
    // Proves that the digits were drawn at all; the zero outside would also hold for an empty
    // frame.
    EXPECT_GT(inside, 50);
    EXPECT_EQ(outside, 0);
}

// A lost GL context (the browser drops a background tab's): the renderer lets all its GL
// objects go at once and draws nothing; given a context again it makes them anew from the
// CPU-side data, and the frame is the one it drew before: meshes, a texture, the font.
TEST_F(UiRenderTest, GpuStateDroppedAndRebuiltDrawsTheSameFrame) {
    AddCamera();
    SceneObject& sun = Create("Sun");
    sun.transform().SetRotation(LookRotation({0.3f, -0.4f, 1.0f}));
    sun.AddComponent<Light>();
    AddBox({0, 0, 3}, {1, 0, 0, 1}).lit = true;
    Texture& texture = world().Service<ResourceStore>().Create<Texture>("Blue");
    ASSERT_TRUE(texture.SetPixels(1, 1, {0, 0, 255, 255}));
    AddBox({1.2f, 0, 3}, {1, 1, 1, 1}).texture = &texture;
    Canvas& canvas = AddScreenCanvas();
    auto& text = *AddElement(canvas.sceneObject(), {{30, 40}, {90, 70}}).AddComponent<Text>();
    text.text = "Restored";
    text.fontSize = 22;
    text.color = {0, 0, 0, 1};
    FrameCapture before = Shoot();

    renderer().DropGpuState();
    EXPECT_FALSE(renderer().HasGpuState());
    EXPECT_EQ(Shoot().Width(), 0);  // nothing drawn meanwhile
    EXPECT_EQ(renderer().GpuMeshCount(), 0u);

    renderer().RebuildGpuState();
    FrameCapture after = Shoot();
    ASSERT_EQ(after.Width(), before.Width());
    EXPECT_TRUE(after.Data() == before.Data());
    EXPECT_GT(renderer().GpuMeshCount(), 0u);
}

// The HUD and the panels are screen-space: nothing of the world, not even a label or a canvas
// right in front of the camera and drawn after every mesh, may show through them.
TEST_F(WorldCanvasTest, ScreenImagesCoverWorldCanvasesAndLabels) {
    AddCamera();
    AddWorldCanvas({0, 0, 1.5f}, {1, 0, 0, 1});
    SceneObject& object = Create("Label");
    object.transform().SetPosition({0, 0, 1.2f});
    auto& label = *object.AddComponent<TextLabel3D>();
    label.text = "8888";
    label.fontSize = 1.0f;
    label.color = {1, 1, 0, 1};
    Canvas& canvas = AddScreenCanvas();
    const Rect panel{{40, 40}, {80, 80}};
    AddElement(canvas.sceneObject(), panel).AddComponent<Image>()->color = {0, 0, 1, 1};
    FrameCapture frame = Shoot();
    int shown = 0, through = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            bool inPanel = panel.Contains({float(x) + 0.5f, float(y) + 0.5f});
            if (inPanel && frame.At(x, y) != ToPixel({0, 0, 1, 1})) ++through;
            if (!inPanel && !frame.At(x, y).Near(CLEAR_PIXEL, TOLERANCE)) ++shown;
        }
    EXPECT_GT(shown, 200);  // the canvas and the label are there, around the panel
    EXPECT_EQ(through, 0);
}

}  // namespace
}  // namespace engine
