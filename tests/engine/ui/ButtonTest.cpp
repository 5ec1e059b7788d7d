/*
 * Checks clicks on a button from simulated pointer events through canvas layout and hit testing to
 * the OnClick event. Build lays out one canvas with one button and counts the clicks it raises;
 * Click then presses, moves and releases over separate frames. Tests that rearrange the scene per
 * case restart the world and call Build again, which also renews the fixture's pointers to the
 * canvas and button and sets the counter back to zero.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "support/UiElement.h"
#include "support/WorldFixture.h"

namespace engine {
namespace {

// Clicks need no renderer: layout and hit tests work from the scene alone.
class ButtonTest : public testing_support::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        Build();
    }

    // A 200 x 80 button with an image at (100, 100) on a canvas whose units are pixels.
    void Build() {
        clicks = 0;
        world().pointer().SetScreenSize(540, 960);
        canvasObject = &Create("Canvas");
        canvasObject->AddComponent<Canvas>();  // reference 540 x 960: canvas units are pixels
        // The button covers x from 100 to 300 and y from 100 to 180, and the points the tests
        // click are chosen against these bounds.
        button = AddElement(*canvasObject, {{100, 100}, {200, 80}}).AddComponent<Button>().Get();
        button->sceneObject().AddComponent<Image>();
        button->OnClick.AddListener(Delegate<>::From([this] { ++clicks; }));
    }

    SceneObject& AddElement(SceneObject& parent, Rect rect) {
        return testing_support::AddUiElement(world(), parent, rect);
    }

    // Presses at `down` in one frame and releases at `up` in a later one.
    void Click(Vector2 down, Vector2 up) {
        PointerDown(down);
        Step(1);
        // The pointer arrives at `up` a frame before the release, so leaving the button is seen
        // first as movement and then as a release elsewhere.
        PointerMove(up);
        Step(1);
        PointerUp(up);
        Step(1);
    }

    SceneObject* canvasObject = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, ClickRaisesOnClickOnceOnlyWhenPressAndReleaseAreBothOnTheButton) {
    struct Case {
        const char* name;
        Vector2 down, up;
        int expected;
    };
    const Vector2 inside{150, 130}, alsoInside{290, 175}, outside{350, 130};
    // The edge case presses on one corner and releases on the opposite one, (300, 180), so the
    // borders count as inside on both sides.
    for (const Case& c : {Case{"press and release inside", inside, alsoInside, 1},
                          Case{"both outside", outside, outside, 0},
                          Case{"pressed inside, released outside", inside, outside, 0},
                          Case{"pressed outside, released inside", outside, inside, 0},
                          Case{"on the edge", {100, 100}, {300, 180}, 1}}) {
        clicks = 0;
        Click(c.down, c.up);
        Step(2);
        EXPECT_EQ(clicks, c.expected) << c.name;
    }
}

TEST_F(ButtonTest, TapWithinOneFrameIsAClick) {
    PointerDown({150, 130});
    // No Step separates press and release, so both fall into one frame. Looking only at whether
    // the pointer is down when the frame runs would miss the tap.
    PointerUp({150, 130});
    Step(3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, PointerStateStaysVisibleToGameCode) {
    PointerDown({150, 130});
    Step(1);
    EXPECT_TRUE(world().pointer().WentDown());
    PointerUp({150, 130});
    Step(1);
    EXPECT_TRUE(world().pointer().WentUp());
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, WhatIsOverTheButtonDecidesWhetherItTakesTheClick) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int expected;
    };
    const std::vector<Case> cases = {
        {"its own label passes the click on",
         [this] {
             auto& label =
                 *AddElement(button->sceneObject(), {{110, 110}, {100, 50}}).AddComponent<Text>();
             // Makes the label catch the pointer itself, so the click has to be passed on to the
             // button, its parent.
             label.raycastTarget = true;
         },
         1},
        {"a panel image above it keeps the click",
         [this] {
             AddElement(*canvasObject, {{0, 0}, {540, 960}}).AddComponent<Image>();
         },
         0},
        {"a panel that does not catch the pointer lets it through",
         [this] {
             AddElement(*canvasObject, {{0, 0}, {540, 960}}).AddComponent<Image>()->raycastTarget =
                 false;
         },
         1},
        {"a panel on a canvas sorted below does not cover it",
         [this] {
             canvasObject->GetComponent<Canvas>()->sortOrder = 1;
             auto& under = *Create("Under").AddComponent<Canvas>();
             AddElement(under.sceneObject(), {{0, 0}, {540, 960}}).AddComponent<Image>();
         },
         1},
        {"not interactable", [this] { button->interactable = false; }, 0},
        {"disabled", [this] { button->SetEnabled(false); }, 0},
        {"inactive canvas", [this] { canvasObject->SetActive(false); }, 0},
        {"collapsed by a zero scale",
         [this] {
             button->transform().SetLocalScale({1, 0, 0});
         },
         0},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Build();
        c.arrange();
        // Both points lie inside the button as Build places it, so a missing click comes from the
        // arrangement alone.
        Click({150, 130}, {160, 140});
        EXPECT_EQ(clicks, c.expected) << c.name;
    }
}

TEST_F(ButtonTest, ScaledCanvasMapsThePointerThroughItsScale) {
    world().pointer().SetScreenSize(1080, 1920);  // twice the reference: 2 pixels per unit
    Click({250, 250}, {250, 250});                // unit (125, 125): inside
    Click({150, 150}, {150, 150});                // unit (75, 75): outside
    EXPECT_EQ(clicks, 1);
}

// A bot taps a button at the middle of the rectangle the layout gives it, so that rectangle
// must be where the button takes clicks, on any screen size and under a scaled parent.
TEST_F(ButtonTest, ScreenRectangleIsWhereTheButtonTakesClicks) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Rect expected;
    };
    const std::vector<Case> cases = {
        {"reference screen", [] {}, {{100, 100}, {200, 80}}},
        {"twice the reference",
         [this] { world().pointer().SetScreenSize(1080, 1920); },
         {{200, 200}, {400, 160}}},
        {"parent scaled to half height about its bottom-left pivot",
         [this] {
             SceneObject& panel = AddElement(*canvasObject, {{0, 0}, {540, 400}});
             // The button already hangs under the panel when the scale is applied, so y = 100
             // becomes 50 and the height of 80 becomes 40, while x keeps its values.
             button->transform().SetParent(&panel.transform());
             panel.transform().SetLocalScale({1, 0.5f, 1});
         },
         {{100, 50}, {200, 40}}},
    };
    for (const Case& c : cases) {
        RestartWorld();
        Build();
        c.arrange();
        UiSystem& ui = world().Service<UiSystem>();
        Rect rect;
        ASSERT_TRUE(ui.ScreenRectOf(button->sceneObject(), rect)) << c.name;
        EXPECT_NEAR(rect.position.x, c.expected.position.x, 1e-3) << c.name;
        EXPECT_NEAR(rect.position.y, c.expected.position.y, 1e-3) << c.name;
        EXPECT_NEAR(rect.size.x, c.expected.size.x, 1e-3) << c.name;
        EXPECT_NEAR(rect.size.y, c.expected.size.y, 1e-3) << c.name;
        // For the scaled panel this is (200, 70). The unscaled button starts at y = 100, so the
        // click succeeds only if hit testing applies the parent's scale too.
        Vector2 middle = rect.position + rect.size * 0.5f;
        Click(middle, middle);
        EXPECT_EQ(clicks, 1) << c.name;
    }
    // This canvas is the one from the last case's Build. With it inactive the button has no
    // rectangle on screen, and the call must say so by returning false.
    canvasObject->SetActive(false);
    Rect rect;
    EXPECT_FALSE(world().Service<UiSystem>().ScreenRectOf(button->sceneObject(), rect));
}

TEST_F(ButtonTest, ClickHandlerMayDestroyTheButton) {
    // The button is destroyed while its own OnClick is still being raised, so the event and the UI
    // must cope with their owner vanishing in the middle of the call. The `button` pointer dangles
    // afterwards and is not used again.
    button->OnClick.AddListener(
        Delegate<>::From([this] { world().DestroyImmediate(&button->sceneObject()); }));
    Click({150, 130}, {150, 130});
    Step(1);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine
