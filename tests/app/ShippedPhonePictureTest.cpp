// The shipped phone as drawn: its battery's fill covers as much of the bar as it holds.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/data/AssetLibrary.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"
#include "game/interactables/ChargeImg.h"
#include "game/interactables/Chargeable.h"
#include "support/RenderFixture.h"

using namespace engine;

namespace {

class ShippedPhonePicture : public testing_support::RenderFixture {};

// A point of the element's rectangle, as fractions of it, on the picture.
Vector3 OnScreen(World& world, const Camera& camera, const SceneObject& element, Vector2 at,
                 int width, int height) {
    UiPlacement placement;
    Canvas* canvas = nullptr;
    EXPECT_TRUE(world.Service<UiSystem>().PlacementOf(element, placement, &canvas));
    if (!canvas) return {};
    Vector2 local = placement.rect.position + placement.rect.size * at;
    Vector2 onCanvas = Vector2(placement.toCanvas * glm::vec3(local, 1.0f));
    Vector3 inWorld = Vector3(canvas->transform().LocalToWorldMatrix() * Vector4(onCanvas, 0, 1));
    return camera.WorldToScreenPoint(inWorld, width, height);
}

// Searches depth first, `root` itself included, so the first of several objects with the same name
// wins; null when none has it.
SceneObject* Named(SceneObject& root, const std::string& name) {
    if (root.Name() == name) return &root;
    for (Transform* child : root.transform().Children())
        if (SceneObject* found = Named(child->sceneObject(), name)) return found;
    return nullptr;
}

TEST_F(ShippedPhonePicture, AFortyPercentPhoneFillsTheLowerTwoFifthsOfItsBar) {
    AssetLibrary& library = world().Service<AssetLibrary>();
    library.SetRoot(std::filesystem::path(CHARGELINE_SOURCE_DIR) / "assets");
    Camera& camera = AddCamera({0, 0.55f, -2.2f});
    Ref<SceneObject> phone = world().Instantiate(library.Template("Phone"));
    auto* charge = phone->GetComponent<Chargeable>();
    ASSERT_TRUE(charge);
    // The charge is set first, then the bar is updated, and only then is the picture taken.
    charge->SetChargeAmount(40);
    phone->GetComponent<ChargeImg>()->UpdateChargeText();
    FrameCapture frame = Shoot();
    SceneObject* fill = Named(*phone, "BarFill");
    SceneObject* back = Named(*phone, "BarBack");
    ASSERT_TRUE(fill && back);
    // At 0.97 of the bar's height a 40 percent fill does not reach, so this pixel gives the colour
    // of the empty bar.
    Pixel empty = frame.At(int(OnScreen(world(), camera, *back, {0.5f, 0.97f}, WIDTH, HEIGHT).x),
                           int(OnScreen(world(), camera, *back, {0.5f, 0.97f}, WIDTH, HEIGHT).y));
    struct Probe {
        float height;  // of the fill's rectangle
        bool filled;
    };
    // The fill's edge belongs at 0.4: 0.05 and 0.3 lie below it, 0.5 and 0.8 above, none closer
    // than 0.1.
    for (Probe probe :
         {Probe{0.05f, true}, Probe{0.3f, true}, Probe{0.5f, false}, Probe{0.8f, false}}) {
        Vector3 at = OnScreen(world(), camera, *fill, {0.5f, probe.height}, WIDTH, HEIGHT);
        ASSERT_TRUE(at.x > 0 && at.x < WIDTH && at.y > 0 && at.y < HEIGHT);
        Pixel seen = frame.At(int(at.x), int(at.y));
        // Filled means only differing from the empty colour by more than the tolerance of 12; the
        // fill's own colour is not checked.
        EXPECT_EQ(!seen.Near(empty, 12), probe.filled) << "at " << probe.height << " of the bar";
    }
}

}  // namespace
