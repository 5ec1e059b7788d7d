/*
 * Lists a canvas's fields for the type system, keeps it in the world's running list between enable
 * and disable, and works out its geometry. For a screen-space canvas RootRect goes through
 * ScaleFactor; for a world-space one it reads the RectTransform on the same object and ignores the
 * screen size.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeInfo.h"
#include "engine/world/RunningList.h"
#include "engine/world/SceneObject.h"

namespace engine {

void Canvas::Describe(TypeBuilder<Canvas>& type) {
    type.Base<Behaviour>()
        .Field<&Canvas::mode>("mode")
        .Field<&Canvas::sortOrder, -MAX_SORT_ORDER, MAX_SORT_ORDER>("sortOrder")
        .Field<&Canvas::referenceResolution>("referenceResolution")
        .Field<&Canvas::matchWidthOrHeight>("matchWidthOrHeight", Between(0, 1));
}

void Canvas::OnEnabled() {
    RunningList<Canvas>::Joined(*this);
}

void Canvas::OnDisabled() {
    RunningList<Canvas>::Left(*this);
}

float Canvas::ScaleFactor(int screenWidth, int screenHeight) const {
    // A zero or negative reference size would spoil the division and the logarithm below.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) return 1.0f;
    float match =
        std::clamp(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.0f, 0.0f, 1.0f);
    // Blending logarithms blends the factors geometrically: 1080 x 960 against 540 x 960 gives
    // factors 2 and 1, and a match of 0.5 gives exp2(0.5), about 1.41.
    float byWidth = std::log2(float(std::max(screenWidth, 1)) / referenceResolution.x);
    float byHeight = std::log2(float(std::max(screenHeight, 1)) / referenceResolution.y);
    return std::exp2(byWidth + (byHeight - byWidth) * match);
}

Rect Canvas::RootRect(int screenWidth, int screenHeight) const {
    if (mode == CanvasMode::ScreenSpace) {
        float scale = ScaleFactor(screenWidth, screenHeight);
        return Rect{{0.0f, 0.0f}, Vector2(float(screenWidth), float(screenHeight)) / scale};
    }
    const RectTransform* rect = sceneObject().GetComponent<RectTransform>();
    Vector2 size = rect ? rect->size : Vector2(100.0f, 100.0f);
    Vector2 pivot = rect ? rect->pivot : Vector2(0.5f, 0.5f);
    return Rect{-size * pivot, size};
}

}  // namespace engine
