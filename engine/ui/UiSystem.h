// The world's UI service (`world.Service<UiSystem>()`): lays out canvases, finds what is
// under the pointer for buttons, and turns canvases and 3D labels into draw lists for the
// renderer. Layout is worked out when asked, from the current scene, so it needs no GL and
// works headless; the screen is the pointer's screen size (pixels).
//
// Walk order, which is also the draw order: screen-space root canvases by sort order (then
// the order they are found in: open scenes in order, objects in creation order); within a
// canvas, parent before children, children in order. Inactive objects and their children
// are skipped; disabled graphics are not drawn and catch nothing.
#pragma once

#include <functional>
#include <future>
#include <memory>
#include <vector>

#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/UiDrawList.h"
#include "engine/world/FrameSystem.h"

namespace engine {

class Button;
class TextLabel3D;

/// Where an element is: its rectangle in canvas units and the 2D transform (the
/// transforms' scale and rotation about the pivots on the way down) from canvas units to
/// the canvas's own coordinates.
struct UiPlacement {
    Rect rect;
    glm::mat3 toCanvas{1.0f};
};

class UiSystem final : public FrameSystem {
public:
    explicit UiSystem(World& world) : _world(world) {}

    /// DejaVu Sans from the asset folder, read on first use; nullptr (with one error in the
    /// log) when it cannot be read, and texts then draw nothing.
    const Font* DefaultFont();
    /// Starts reading the default font (and packing its atlas) on another thread, so that a
    /// start-up can do it while the window and GL driver load; DefaultFont waits for it.
    void PreloadDefaultFont();

    /// Root canvases of one mode, in draw order.
    std::vector<Canvas*> RootCanvases(CanvasMode mode) const;
    using Visitor = std::function<void(SceneObject& element, const UiPlacement& placement)>;
    /// Visits the canvas's object and its active descendants in draw order.
    void Walk(Canvas& canvas, const Visitor& visit) const;
    /// An element's placement, or false when it is not under an active root canvas.
    bool PlacementOf(const SceneObject& element, UiPlacement& placement,
                     Canvas** canvas = nullptr) const;

    /// The button that a click at `screenPoint` (pixels, origin bottom-left) goes to: found from
    /// the topmost element under it that catches the pointer, up through its parents. Null
    /// when that element has no running button above it, or nothing is there.
    Button* ButtonAt(Vector2 screenPoint) const;
    /// Where an element of a screen-space canvas is on the screen: the bounds of its
    /// rectangle as laid out now (scales and rotations on the way down included), in pixels
    /// with the origin bottom-left. False when it is not under an active screen-space root
    /// canvas. A bot taps buttons through this, as a finger would.
    bool ScreenRectOf(const SceneObject& element, Rect& out) const;

    /// Screen-space canvases, in pixels.
    void BuildScreen(UiDrawList& out);
    /// World-space canvases and 3D labels, in world units, furthest from `viewer` first.
    void BuildWorld(UiDrawList& out, const Vector3& viewer);

private:
    int ScreenWidth() const;
    int ScreenHeight() const;
    void AddCanvas(UiDrawList& out, Canvas& canvas, const glm::mat4& canvasToTarget);
    void CollectRootCanvases(CanvasMode mode, std::vector<Canvas*>& roots) const;

    struct WorldItem {
        float distance;
        Canvas* canvas;
        TextLabel3D* label;
    };

    World& _world;
    std::unique_ptr<Font> _font;
    std::future<std::unique_ptr<Font>> _fontLoading;
    bool _fontFailed = false;
    // Storage reused from frame to frame, so building the draw lists allocates nothing once
    // they have grown to the scene's size.
    std::vector<Canvas*> _roots;
    std::vector<WorldItem> _worldItems;
    std::vector<Vector2> _polygon;
    std::vector<Vector3> _points;
    std::vector<Vector2> _uvs;
};

}  // namespace engine
