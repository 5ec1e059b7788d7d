// The UI, render and mesh components describe their fields: Instantiate (and later the scene
// loader) copies exactly what the tables list, so a field missing from one shows up here.
#include <gtest/gtest.h>

#include "engine/mesh/MeshRenderer.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLabel3D.h"
#include "support/WorldFixture.h"

namespace engine {
namespace {

class UiFieldsTest : public testing_support::WorldFixture {};

// Types and fields are looked up by string, so renaming one in its table fails here. The lists are
// a minimum: a field that a type has beyond them goes unnoticed, so a new field must be added by
// hand.
TEST_F(UiFieldsTest, RegisteredByNameWithTheirFields) {
    struct Case {
        const char* type;
        std::vector<const char*> fields;
    };
    for (const Case& c :
         {Case{"Canvas", {"mode", "sortOrder", "referenceResolution", "matchWidthOrHeight"}},
          Case{"RectTransform", {"anchorMin", "anchorMax", "pivot", "offset", "size"}},
          Case{"Image", {"color", "raycastTarget", "fillAmount", "fillMethod", "texture"}},
          Case{"Text", {"color", "text", "fontSize", "alignment", "wrap", "lineSpacing"}},
          Case{"Button", {"interactable", "OnClick"}},
          Case{"TextLabel3D", {"text", "fontSize", "color", "alignment"}},
          Case{"Camera", {"fieldOfView", "nearClip", "farClip", "clearColor"}},
          Case{"Light", {"color", "intensity"}}, Case{"MeshFilter", {"mesh"}},
          Case{"MeshRenderer", {"color", "texture", "lit"}}}) {
        const TypeInfo* type = TypeRegistry::Find(c.type);
        // Stops the test on an unknown type, since the checks below dereference it.
        ASSERT_NE(type, nullptr) << c.type;
        EXPECT_NE(type->createComponent, nullptr) << c.type;
        for (const char* field : c.fields)
            EXPECT_NE(type->FindField(field), nullptr) << c.type << "." << field;
    }
}

// A field left out of its table would keep its default in the copy. The check works only if the
// original holds a value other than the default, so choose such a value when adding a field.
TEST_F(UiFieldsTest, InstantiateCopiesTheDescribedValues) {
    SceneObject& original = Create("Panel");
    auto& canvas = *original.AddComponent<Canvas>();
    canvas.mode = CanvasMode::WorldSpace;
    canvas.sortOrder = 3;
    auto& rect = *original.AddComponent<RectTransform>();
    rect.Place({0, 1}, {10, 20}, {3, 4});
    auto& image = *original.AddComponent<Image>();
    image.SetFillAmount(0.25f);
    image.fillMethod = FillMethod::Radial;
    image.color = {1, 0, 0, 0.5f};
    auto& text = *original.AddComponent<Text>();
    text.text = "Level 4";
    text.alignment = TextAlignment::LowerRight;
    auto& button = *original.AddComponent<Button>();
    button.interactable = false;
    auto& label = *original.AddComponent<TextLabel3D>();
    label.text = "37";
    label.fontSize = 2.0f;
    auto& camera = *original.AddComponent<Camera>();
    camera.fieldOfView = 40.0f;
    auto& light = *original.AddComponent<Light>();
    light.intensity = 0.3f;

    // All components sit on one object, so a single Instantiate call covers every type set up
    // above.
    SceneObject& copy = *world().Instantiate(original);
    EXPECT_EQ(copy.GetComponent<Canvas>()->mode, CanvasMode::WorldSpace);
    EXPECT_EQ(copy.GetComponent<Canvas>()->sortOrder, 3);
    // Computing both rectangles in the same 100 x 100 parent compares anchors, pivot, offset and
    // size through their combined result.
    EXPECT_EQ(copy.GetComponent<RectTransform>()->Compute(Rect{{0, 0}, {100, 100}}),
              rect.Compute(Rect{{0, 0}, {100, 100}}));
    // Exact float comparison is right here and below, because the values are copied and not
    // recalculated.
    EXPECT_EQ(copy.GetComponent<Image>()->FillAmount(), 0.25f);
    EXPECT_EQ(copy.GetComponent<Image>()->fillMethod, FillMethod::Radial);
    // Reads the original after the copy was made, so it also relies on Instantiate leaving the
    // source unchanged.
    EXPECT_EQ(copy.GetComponent<Image>()->color, image.color);
    EXPECT_EQ(copy.GetComponent<Text>()->text, "Level 4");
    EXPECT_EQ(copy.GetComponent<Text>()->alignment, TextAlignment::LowerRight);
    // The test never sets this flag, so the line checks that text does not catch the pointer
    // unless told to, in a copy as well.
    EXPECT_FALSE(copy.GetComponent<Text>()->raycastTarget);
    EXPECT_FALSE(copy.GetComponent<Button>()->interactable);
    EXPECT_EQ(copy.GetComponent<TextLabel3D>()->text, "37");
    EXPECT_EQ(copy.GetComponent<TextLabel3D>()->fontSize, 2.0f);
    EXPECT_EQ(copy.GetComponent<Camera>()->fieldOfView, 40.0f);
    EXPECT_EQ(copy.GetComponent<Light>()->intensity, 0.3f);
}

}  // namespace
}  // namespace engine
