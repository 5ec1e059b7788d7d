// The root of a UI layer. Elements are the scene objects below it (with RectTransforms,
// images, texts, buttons), drawn parent before child, children in order, so later ones
// cover earlier ones.
//
// Screen space: the layer covers the screen, scaled from a reference resolution so a layout
// made for 540 x 960 keeps its proportions on any screen; `matchWidthOrHeight` blends between
// fitting the width (0) and the height (1), geometrically. Screen-space canvases are drawn
// over the 3D scene in `sortOrder` (then creation order) and receive clicks.
// World space: the layer lies in its scene object's XY plane, facing a camera that looks along
// the object's +Z, with the object's RectTransform giving its size in canvas units (pivot at
// the object's origin) and the object's scale turning canvas units into world units. It is
// drawn in the 3D scene after the opaque meshes, hidden by what stands in front of it. It
// does not receive clicks.
// A Canvas below another canvas is an ordinary element of the outer one.
#pragma once

#include "engine/core/FieldIO.h"
#include "engine/math/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/world/Component.h"

namespace engine {

enum class CanvasMode { ScreenSpace = 0, WorldSpace = 1 };

template <>
struct EnumNames<CanvasMode> {
    static constexpr std::pair<CanvasMode, const char*> names[] = {
        {CanvasMode::ScreenSpace, "ScreenSpace"}, {CanvasMode::WorldSpace, "WorldSpace"}};
};

class Canvas final : public Behaviour {
public:
    /// Over the screen, or a flat layer in the 3D scene at the canvas object.
    CanvasMode mode = CanvasMode::ScreenSpace;
    /// Screen space: lower draws first (further back); ties keep creation order. Files keep
    /// it within +-MAX_SORT_ORDER.
    int sortOrder = 0;
    static constexpr int MAX_SORT_ORDER = 32767;
    /// Screen space: the resolution the layout was made for, pixels.
    Vector2 referenceResolution{540.0f, 960.0f};
    /// Screen space: 0 fits the reference width, 1 its height, values between blend.
    float matchWidthOrHeight = 0.5f;

    /// Screen pixels per canvas unit on a screen of this size (screen space).
    float ScaleFactor(int screenWidth, int screenHeight) const;
    /// The canvas's own rectangle in canvas units: the whole screen for screen space; for
    /// world space the RectTransform's size around its pivot at the object's origin.
    Rect RootRect(int screenWidth, int screenHeight) const;

    static void Describe(TypeBuilder<Canvas>& type);

    // Listed in the world's RunningList<Canvas> while running.
    void OnEnabled() override;
    void OnDisabled() override;
};

}  // namespace engine
