#include <gtest/gtest.h>
#include <stb_image.h>

#include "engine/mesh/MeshFilter.h"
#include "engine/mesh/Primitives.h"
#include "engine/mesh/ResourceStore.h"
#include "engine/mesh/Texture.h"
#include "engine/render/Light.h"
#include "engine/render/Renderer.h"
#include "support/RenderFixture.h"

namespace engine {
namespace {

using testing_support::RenderFixture;

class RendererTest : public RenderFixture {
protected:
    // A flat, camera-facing rectangle from (x0, y0) to (x1, y1) at depth z.
    static void Rectangle(Mesh& mesh, float x0, float y0, float x1, float y1, float z) {
        // The order is bottom left, top left, top right, bottom right. With triangle 0, 1, 2,
        // cross(b - a, c - a) points to -Z, towards a camera looking along +Z. Swapping x0 with
        // x1, or y0 with y1, would turn the face away.
        mesh.SetPositions({{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}});
        mesh.SetNormals(std::vector<Vector3>(4, -axis::FORWARD));
        // Clears any coordinates from an earlier build. The textured test can do without them
        // because its texture is a single texel.
        mesh.SetUvs({});
        mesh.SetTriangles({0, 1, 2, 0, 2, 3});
    }

    // The returned filter has no geometry yet: the caller fills it through MutableMesh and reaches
    // the renderer with GetComponent. Unlit is the starting state so that the colour reaches the
    // frame unshaded; lighting tests switch it back on.
    MeshFilter& AddFlat(Color color) {
        SceneObject& object = Create("Flat");
        auto& filter = *object.AddComponent<MeshFilter>();
        auto& meshRenderer = *object.AddComponent<MeshRenderer>();
        meshRenderer.color = color;
        meshRenderer.lit = false;
        return filter;
    }
};

TEST_F(RendererTest, BoxInFrontOfTheCameraFillsTheCentreAndLeavesTheCornersClear) {
    AddCamera();
    SceneObject& sun = Create("Sun");
    // Tilted right and down but mostly forward. The direction has length about 1.118, so a face
    // square to Z gets the light at a cosine of about 0.89, bright enough for the red threshold
    // below.
    sun.transform().SetRotation(LookRotation({0.3f, -0.4f, 1.0f}));
    sun.AddComponent<Light>();
    MeshRenderer& box = AddBox({0, 0, 3}, {1, 0, 0, 1});
    box.lit = true;

    FrameCapture frame = Shoot();
    ASSERT_EQ(frame.Width(), WIDTH);
    ASSERT_EQ(frame.Height(), HEIGHT);
    Pixel centre = frame.At(WIDTH / 2, HEIGHT / 2);
    // Only loose bounds, since the exact shade depends on the light's default colour and intensity
    // and on the ambient light.
    EXPECT_GT(centre.r, 150) << testing::PrintToString(centre);
    EXPECT_LT(centre.g, 40);
    EXPECT_LT(centre.b, 40);
    for (auto [x, y] : {std::pair{0, 0}, {WIDTH - 1, 0}, {0, HEIGHT - 1}, {WIDTH - 1, HEIGHT - 1}})
        EXPECT_TRUE(frame.At(x, y).Near(CLEAR_PIXEL, TOLERANCE))
            << x << "," << y << " " << testing::PrintToString(frame.At(x, y));
}

// Without multisampling the edges are smoothed in a pass over the picture: pixels on a slanted
// edge blend its two sides, and everything away from an edge stays exactly as drawn.
TEST_F(RendererTest, WithoutMultisamplingEdgesAreSmoothedAndFlatAreasKeptExact) {
    AddCamera();
    MeshRenderer& box = AddBox({0, 0, 3}, {1, 1, 1, 1});
    box.transform().SetEulerAngles({0, 0, 20});
    const Pixel white = ToPixel({1, 1, 1, 1});
    renderer().samples = 1;
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smoothed" : "not smoothed");
        renderer().smoothEdges = smooth;
        FrameCapture frame = Shoot();
        int between = 0;
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x)
                between += frame.At(x, y) != white && frame.At(x, y) != CLEAR_PIXEL;
        if (smooth)
            EXPECT_GT(between, 40);
        else
            EXPECT_EQ(between, 0);
        EXPECT_EQ(frame.At(WIDTH / 2, HEIGHT / 2), white);
        EXPECT_EQ(frame.At(2, 2), CLEAR_PIXEL);
        EXPECT_EQ(frame.At(WIDTH - 3, HEIGHT - 3), CLEAR_PIXEL);
    }
}

// A pixel budget below the screen's draws the world smaller and stretches it: the capture
// keeps the screen's size and the picture its places.
TEST_F(RendererTest, WorldDrawnUnderAPixelBudgetIsStretchedOverTheScreen) {
    AddCamera();
    AddBox({0, 0, 3}, {1, 0, 0, 1});
    renderer().samples = 1;
    renderer().maxWorldPixels = WIDTH * HEIGHT / 4;
    FrameCapture frame = Shoot();
    ASSERT_EQ(frame.Width(), WIDTH);
    ASSERT_EQ(frame.Height(), HEIGHT);
    EXPECT_EQ(frame.At(WIDTH / 2, HEIGHT / 2), ToPixel({1, 0, 0, 1}));
    EXPECT_EQ(frame.At(2, 2), CLEAR_PIXEL);
    EXPECT_EQ(frame.At(WIDTH - 3, HEIGHT - 3), CLEAR_PIXEL);
}

TEST_F(RendererTest, AxesAreLeftHandedRightIsRightAndUpIsUp) {
    AddCamera();
    AddBox({1.0f, 0, 4}, {1, 0, 0, 1}, Vector3(0.5f));  // right of centre
    AddBox({0, 1.0f, 4}, {0, 1, 0, 1}, Vector3(0.5f));  // above centre
    // If points behind the camera were projected as though in front, this large box would cover
    // the centre pixel, which is checked to be clear at the end.
    AddBox({0, 0, -4}, {0, 0, 1, 1}, Vector3(2.0f));    // behind the camera: not seen

    FrameCapture frame = Shoot();
    Camera& camera = *Camera::Main(world());
    // Given the frame's own size, the projection returns coordinates that index the frame
    // directly, with y growing upwards. The margin of 10 pixels below rules out a point that
    // merely sits at the centre.
    Vector3 right = camera.WorldToScreenPoint({1.0f, 0, 4}, WIDTH, HEIGHT);
    Vector3 up = camera.WorldToScreenPoint({0, 1.0f, 4}, WIDTH, HEIGHT);
    EXPECT_GT(right.x, WIDTH / 2 + 10);
    EXPECT_GT(up.y, HEIGHT / 2 + 10);
    EXPECT_EQ(frame.At(int(right.x), int(right.y)), ToPixel({1, 0, 0, 1}));
    EXPECT_EQ(frame.At(int(up.x), int(up.y)), ToPixel({0, 1, 0, 1}));
    EXPECT_TRUE(frame.At(WIDTH / 2, HEIGHT / 2).Near(CLEAR_PIXEL, TOLERANCE));
}

// An orthographic camera (a map from above) draws to scale: a box's size on the picture does
// not depend on its distance, and WorldToScreenPoint gives where each lands.
TEST_F(RendererTest, OrthographicCameraDrawsToScaleWhateverTheDistance) {
    Camera& camera = AddCamera();
    camera.orthographicSize = 4.0f;                      // 8 units over HEIGHT pixels
    AddBox({-2.0f, 0, 3}, {1, 0, 0, 1}, Vector3(1.0f));  // near, left
    AddBox({2.0f, 0, 60}, {0, 1, 0, 1}, Vector3(1.0f));  // far, right: as large as the near one
    FrameCapture frame = Shoot();
    const float pixelsPerUnit = float(HEIGHT) / 8.0f;
    struct Case {
        Vector3 centre;
        Color color;
    };
    for (const Case& c : {Case{{-2.0f, 0, 3}, {1, 0, 0, 1}}, Case{{2.0f, 0, 60}, {0, 1, 0, 1}}}) {
        Vector3 at = camera.WorldToScreenPoint(c.centre, WIDTH, HEIGHT);
        EXPECT_NEAR(at.x, WIDTH / 2 + c.centre.x * pixelsPerUnit, 0.5f);
        EXPECT_NEAR(at.y, HEIGHT / 2, 0.5f);
        // Inside the box's half width (10 pixels) the colour; past it the clear colour.
        EXPECT_EQ(frame.At(int(at.x) + 8, int(at.y)), ToPixel(c.color)) << c.centre.z;
        EXPECT_EQ(frame.At(int(at.x) - 8, int(at.y)), ToPixel(c.color)) << c.centre.z;
        EXPECT_TRUE(frame.At(int(at.x) + 12, int(at.y)).Near(CLEAR_PIXEL, TOLERANCE)) << c.centre.z;
        EXPECT_TRUE(frame.At(int(at.x) - 12, int(at.y)).Near(CLEAR_PIXEL, TOLERANCE)) << c.centre.z;
    }
}

TEST_F(RendererTest, NearerMeshHidesFartherOneWhateverTheDrawOrder) {
    AddCamera();
    AddBox({0, 0, 3}, {0, 1, 0, 1});  // near, created first
    // Farther, larger and created last: painting in creation order without a depth test would
    // leave red at the centre.
    AddBox({0, 0, 6}, {1, 0, 0, 1}, Vector3(4.0f));
    EXPECT_EQ(Shoot().At(WIDTH / 2, HEIGHT / 2), ToPixel({0, 1, 0, 1}));
}

TEST_F(RendererTest, MeshRebuiltBetweenFramesShowsItsNewShape) {
    AddCamera();
    MeshFilter& filter = AddFlat({1, 1, 0, 1});
    Rectangle(filter.MutableMesh(), -2.0f, -1.0f, -0.2f, 1.0f, 3.0f);  // left of centre
    FrameCapture before = Shoot();
    // Both shapes have 4 vertices and 6 indices, so a renderer that looked only at sizes would
    // miss the change and keep showing the left rectangle.
    Rectangle(filter.MutableMesh(), 0.2f, -1.0f, 2.0f, 1.0f, 3.0f);  // right of centre
    FrameCapture after = Shoot();

    const Pixel yellow = ToPixel({1, 1, 0, 1});
    const int left = WIDTH / 4, right = 3 * WIDTH / 4, y = HEIGHT / 2;
    EXPECT_EQ(before.At(left, y), yellow);
    EXPECT_TRUE(before.At(right, y).Near(CLEAR_PIXEL, TOLERANCE));
    EXPECT_TRUE(after.At(left, y).Near(CLEAR_PIXEL, TOLERANCE));
    EXPECT_EQ(after.At(right, y), yellow);
}

// Writes its filter's rectangle only when the renderer asks for it, counting the builds; a
// build may destroy another object first.
class DeferredRectangle final : public Behaviour {
public:
    float x0 = 0.0f;
    int builds = 0;
    Ref<SceneObject> destroyFirst;
    void LateTick() override {
        GetComponent<MeshFilter>()->DeferBuild(*this,
                                               Delegate<>::Bind<&DeferredRectangle::Build>(this));
    }
    void Build() {
        ++builds;
        if (SceneObject* doomed = destroyFirst.Get()) world().DestroyImmediate(doomed);
        Mesh& mesh = GetComponent<MeshFilter>()->MutableMesh();
        mesh.SetPositions({{x0, -1, 3}, {x0, 1, 3}, {x0 + 1.8f, 1, 3}, {x0 + 1.8f, -1, 3}});
        mesh.SetTriangles({0, 1, 2, 0, 2, 3});
    }
};

// A mesh built when read: the renderer runs the build waiting just before it draws, so the
// frame shows the shape of that frame; a build that destroys another drawn object leaves it
// out of the frame.
TEST_F(RendererTest, ADeferredBuildRunsBeforeTheDrawAndWhatItDestroysIsNotDrawn) {
    AddCamera();
    MeshFilter& filter = AddFlat({1, 1, 0, 1});
    DeferredRectangle& rectangle = *filter.sceneObject().AddComponent<DeferredRectangle>();
    rectangle.x0 = -2.0f;  // left of centre
    const Pixel yellow = ToPixel({1, 1, 0, 1});
    const int left = WIDTH / 4, right = 3 * WIDTH / 4, y = HEIGHT / 2;
    FrameCapture before = Shoot();
    EXPECT_EQ(rectangle.builds, 1);
    EXPECT_EQ(before.At(left, y), yellow);

    rectangle.x0 = 0.2f;  // right of centre
    rectangle.destroyFirst = &AddBox({0, 0, 3.5f}, {0, 0, 1, 1}, Vector3(0.5f)).sceneObject();
    FrameCapture after = Shoot();
    EXPECT_EQ(rectangle.builds, 2);
    EXPECT_EQ(after.At(right, y), yellow);
    EXPECT_TRUE(after.At(left, y).Near(CLEAR_PIXEL, TOLERANCE));
    EXPECT_TRUE(after.At(WIDTH / 2, y).Near(CLEAR_PIXEL, TOLERANCE)) << "the box went first";
}

// Textured and plain meshes take different shader variants: switching between them within
// a frame, and on the next frame, keeps each mesh's own colour.
TEST_F(RendererTest, TexturedAndPlainMeshesDrawnInTurnEachKeepTheirColour) {
    AddCamera();
    Texture& texture = world().Service<ResourceStore>().Create<Texture>("Blue");
    ASSERT_TRUE(texture.SetPixels(1, 1, {0, 0, 255, 255}));
    texture.smooth = false;
    MeshFilter& left = AddFlat({1, 1, 0, 1});
    Rectangle(left.MutableMesh(), -2.0f, -1.0f, -0.7f, 1.0f, 3.0f);
    // Blue texel times this colour is (0 x 1, 0 x 0.5, 1 x 1), pure blue. If the texture leaked
    // into a neighbour, yellow or green times blue would give black, so a mix-up shows on either
    // side.
    MeshFilter& middle = AddFlat({1, 0.5f, 1, 1});
    Rectangle(middle.MutableMesh(), -0.5f, -1.0f, 0.5f, 1.0f, 3.0f);
    middle.GetComponent<MeshRenderer>()->texture = &texture;
    MeshFilter& right = AddFlat({0, 1, 0, 1});
    Rectangle(right.MutableMesh(), 0.7f, -1.0f, 2.0f, 1.0f, 3.0f);

    // The second frame starts with whatever state the last draw of the first one left behind.
    for (int frame = 0; frame < 2; ++frame) {
        FrameCapture shot = Shoot();
        const int y = HEIGHT / 2;
        EXPECT_EQ(shot.At(WIDTH / 8, y), ToPixel({1, 1, 0, 1})) << frame;
        EXPECT_EQ(shot.At(WIDTH / 2, y), ToPixel({0, 0, 1, 1})) << frame;  // texture x colour
        EXPECT_EQ(shot.At(7 * WIDTH / 8, y), ToPixel({0, 1, 0, 1})) << frame;
    }
}

// What a lit surface shows: its colour and the ambient colour (both as they show on screen)
// decoded to linear light, lit by the ambient plus the lights' sum, encoded for the screen.
Color LitPixel(const Color& surface, const Vector3& ambient, const Vector3& lights) {
    const Vector3 light = glm::pow(ambient, Vector3(2.2f)) + lights;
    const Vector3 shown =
        glm::pow(glm::pow(Vector3(surface), Vector3(2.2f)) * light, Vector3(1.0f / 2.2f));
    return {shown.x, shown.y, shown.z, 1.0f};
}

// A lit surface facing every light gets the ambient light plus each light's colour, for the
// first four running lights only; the slots of missing lights add nothing.
TEST_F(RendererTest, LitSurfaceSumsAmbientAndUpToFourLights) {
    AddCamera();
    renderer().ambientColor = {0.2f, 0.1f, 0.05f, 1.0f};
    MeshFilter& flat = AddFlat({1, 1, 1, 1});
    Rectangle(flat.MutableMesh(), -2.0f, -2.0f, 2.0f, 2.0f, 3.0f);
    flat.GetComponent<MeshRenderer>()->lit = true;
    const Vector3 each{0.15f, 0.1f, 0.05f};
    for (int lights = 0; lights <= 5; ++lights) {
        if (lights > 0) {
            // Shining along +Z, straight onto the surface's camera-facing side.
            Light& light = *Create("Light").AddComponent<Light>();
            light.color = {each.x, each.y, each.z, 1.0f};
            light.intensity = 1.0f;
        }
        const Color expected =
            LitPixel({1, 1, 1, 1}, Vector3(0.2f, 0.1f, 0.05f), float(std::min(lights, 4)) * each);
        Pixel centre = Shoot().At(WIDTH / 2, HEIGHT / 2);
        EXPECT_TRUE(centre.Near(ToPixel(expected), 1))
            << lights << " lights: " << testing::PrintToString(centre);
    }
}

// Lit and unlit meshes drawn in turn each keep their own colour and shading, while lights
// come and go between frames (each count of lights draws with its own shader variant).
TEST_F(RendererTest, LitAndUnlitMeshesInTurnKeepTheirShadingAsLightsComeAndGo) {
    AddCamera();
    renderer().ambientColor = {0.2f, 0.1f, 0.05f, 1.0f};
    const Color litColor{1.0f, 0.5f, 1.0f, 1.0f}, unlitColor{0.25f, 0.75f, 0.5f, 1.0f};
    const float lefts[] = {-2.0f, -0.5f, 0.9f};
    for (int i = 0; i < 3; ++i) {
        MeshFilter& flat = AddFlat(i == 1 ? unlitColor : litColor);
        Rectangle(flat.MutableMesh(), lefts[i], -1.0f, lefts[i] + 1.1f, 1.0f, 3.0f);
        flat.GetComponent<MeshRenderer>()->lit = i != 1;
    }
    const Vector3 each{0.15f, 0.1f, 0.05f};
    std::vector<SceneObject*> lights;
    for (int count : {1, 3, 0, 2, 4}) {
        while (int(lights.size()) < count) {
            lights.push_back(&Create("Light"));
            Light& light = *lights.back()->AddComponent<Light>();
            light.color = {each.x, each.y, each.z, 1.0f};
            light.intensity = 1.0f;
        }
        for (; int(lights.size()) > count; lights.pop_back())
            lights.back()->SetActive(false);
        Pixel lit = ToPixel(LitPixel(litColor, Vector3(0.2f, 0.1f, 0.05f), float(count) * each));
        FrameCapture shot = Shoot();
        const int y = HEIGHT / 2;
        EXPECT_TRUE(shot.At(WIDTH / 8, y).Near(lit, 1))
            << count << " lights: " << testing::PrintToString(shot.At(WIDTH / 8, y));
        EXPECT_EQ(shot.At(WIDTH / 2, y), ToPixel(unlitColor)) << count << " lights";
        EXPECT_TRUE(shot.At(7 * WIDTH / 8, y).Near(lit, 1))
            << count << " lights: " << testing::PrintToString(shot.At(7 * WIDTH / 8, y));
    }
}

TEST_F(RendererTest, UploadsAMeshOnlyWhenItChangedAndReusesItsBuffers) {
    AddCamera();
    MeshFilter& still = AddFlat({1, 1, 1, 1});
    Rectangle(still.MutableMesh(), -1, -1, -0.5f, 1, 3);
    MeshFilter& moving = AddFlat({1, 0, 1, 1});
    Mesh& mesh = moving.MutableMesh();
    Primitives::Sphere(mesh, 0.3f, 16, 8);

    Step(1);
    EXPECT_EQ(renderer().LastFrameStats().meshUploads, 2);
    EXPECT_EQ(renderer().LastFrameStats().meshesDrawn, 2);

    // The counters describe one frame, so they must be read before the next Step. Both meshes are
    // still drawn here, from the buffers uploaded earlier.
    Step(1);  // nothing changed
    EXPECT_EQ(renderer().LastFrameStats().meshUploads, 0);

    struct Change {
        const char* what;
        int segments;
        int expectedAllocations;
    };
    // Rebuilds that fit reuse the storage; one that outgrows it takes new storage with room
    // to spare, so a mesh that grows a little every frame does not reallocate every frame.
    for (const Change& c :
         {Change{"same size", 16, 0}, Change{"smaller", 12, 0}, Change{"much larger", 48, 1},
          Change{"a little larger", 52, 0}, Change{"same again", 52, 0}}) {
        // The cases depend on their order, as each starts with the storage the previous one left.
        // Going from 16 to 48 segments outgrows it; 52 is then only about 8 percent more and fits
        // in the spare room.
        Primitives::Sphere(mesh, 0.3f, c.segments, 8);
        Step(1);
        EXPECT_EQ(renderer().LastFrameStats().meshUploads, 1) << c.what;
        EXPECT_EQ(renderer().LastFrameStats().bufferAllocations, c.expectedAllocations) << c.what;
        // The total includes the still mesh, so it proves that a mesh without an upload is
        // nevertheless drawn.
        EXPECT_EQ(size_t(renderer().LastFrameStats().triangles),
                  still.SharedMesh()->TriangleCount() + mesh.TriangleCount())
            << c.what;
    }
}

TEST_F(RendererTest, ReleasesTheGpuCopyOfADestroyedMesh) {
    AddCamera();
    MeshFilter& filter = AddFlat({1, 1, 1, 1});
    Rectangle(filter.MutableMesh(), -1, -1, 1, 1, 3);
    Step(1);
    EXPECT_EQ(renderer().GpuMeshCount(), 1u);
    world().DestroyImmediate(&filter.sceneObject());
    // The count is read after another frame, so the renderer may wait until it next runs to drop
    // the copy.
    Step(1);
    EXPECT_EQ(renderer().GpuMeshCount(), 0u);
}

TEST_F(RendererTest, MeshWithABadIndexIsSkippedWithOneWarning) {
    AddCamera();
    MeshFilter& filter = AddFlat({1, 0, 0, 1});
    Mesh& mesh = filter.MutableMesh();
    Rectangle(mesh, -1, -1, 1, 1, 3);
    // Four vertices allow indices 0 to 3; the 7 stands at position 5, which is what the warning
    // must report.
    mesh.SetTriangles({0, 1, 2, 0, 2, 7});

    FrameCapture frame = Shoot();
    // Setting the triangles marks the mesh as changed again, so it is examined afresh. Four frames
    // in all, counting the shot above, must give a single warning.
    for (int i = 0; i < 3; ++i) {  // rebuilt, still broken, every frame
        mesh.SetTriangles({0, 1, 2, 0, 2, 7});
        Step(1);
    }
    EXPECT_TRUE(frame.At(WIDTH / 2, HEIGHT / 2).Near(CLEAR_PIXEL, TOLERANCE));
    EXPECT_EQ(log().Count(LogLevel::Warning), 1u);
    EXPECT_TRUE(log().Contains(
        LogLevel::Warning,
        "Mesh \"Flat (Instance)\" of \"Flat\" is not drawn: triangle index 5 is 7, outside 0..3"));

    mesh.SetTriangles({0, 1, 2, 0, 2, 3});  // repaired: drawn again
    EXPECT_EQ(Shoot().At(WIDTH / 2, HEIGHT / 2), ToPixel({1, 0, 0, 1}));
}

TEST_F(RendererTest, DrawsTheMainCameraFirstTaggedThenAnyRunning) {
    struct Case {
        const char* name;
        bool taggedEnabled;
        Color expected;
    };
    const Color untaggedColor{1, 0, 0, 1}, taggedColor{0, 0, 1, 1};
    for (const Case& c :
         {Case{"tagged camera wins over an earlier untagged one", true, taggedColor},
          Case{"untagged camera when the tagged one is disabled", false, untaggedColor}}) {
        // Created before the tagged camera, so picking simply the first running one would fail the
        // first case.
        SceneObject& first = Create("Untagged");
        first.AddComponent<Camera>()->clearColor = untaggedColor;
        Camera& tagged = AddCamera();
        tagged.clearColor = taggedColor;
        tagged.SetEnabled(c.taggedEnabled);
        // Nothing is drawn in this scene, so any pixel shows the clear colour of the chosen
        // camera.
        EXPECT_EQ(Shoot().At(0, 0), ToPixel(c.expected)) << c.name;
        // Both cameras must go, or the next case would find leftovers.
        world().DestroyImmediate(&first);
        world().DestroyImmediate(&tagged.sceneObject());
    }
}

TEST_F(RendererTest, ScreenshotIsAPngWithTheTopRowFirst) {
    AddCamera();
    MeshFilter& filter = AddFlat({1, 0, 0, 1});
    // Reaches past the sides and the top but leaves the bottom clear, so a picture saved upside
    // down cannot pass.
    Rectangle(filter.MutableMesh(), -10, 0.3f, 10, 10, 3);  // covers the top of the picture
    FrameCapture frame = Shoot();
    auto file = tempDir() / "shot.png";
    renderer().SaveScreenshot(file);

    int w = 0, h = 0, channels = 0;
    // The flip setting is global to stb_image, so it is set here instead of relying on what
    // earlier code left.
    stbi_set_flip_vertically_on_load(0);
    // Asking for 4 channels gives 4 bytes a pixel whatever the file holds, which pngAt relies on.
    unsigned char* png = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(w, WIDTH);
    EXPECT_EQ(h, HEIGHT);
    auto pngAt = [&](int x, int rowFromTop) {
        const unsigned char* p = png + (size_t(rowFromTop) * size_t(w) + size_t(x)) * 4;
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pngAt(0, 0), ToPixel({1, 0, 0, 1}));
    EXPECT_EQ(pngAt(0, 0), frame.At(0, HEIGHT - 1));
    EXPECT_EQ(pngAt(3, h - 1), frame.At(3, 0));
    EXPECT_TRUE(pngAt(0, h - 1).Near(CLEAR_PIXEL, TOLERANCE));
    stbi_image_free(png);
}

TEST_F(RendererTest, ScreenshotToAnUnwritablePlaceFailsNamingTheFile) {
    AddCamera();
    // Draws a frame first, so that the missing folder is the reason for the failure.
    Step(1);
    auto file = tempDir() / "missing-folder" / "shot.png";
    try {
        renderer().SaveScreenshot(file);
        // FAIL returns from the test without throwing, so the handler below sees only the
        // renderer's own error.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace engine
