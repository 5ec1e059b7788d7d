// Places a UI element inside its parent's rectangle (the canvas's, for the top elements).
// All values are canvas units: pixels at the reference resolution for a screen-space canvas,
// the canvas's own units for a world-space one (its scene object's scale turns them into
// world units). y grows upward.
//
// anchorMin/anchorMax pick a region of the parent as fractions (0,0 = its bottom-left,
// 1,1 = its top-right). With both anchors equal the element has exactly `size`; with anchors
// apart, `size` is added to the anchored span (0 = stretch to fill it). `pivot` is the point
// of the element (as fractions of its own rectangle) that sits at the anchor reference point
// moved by `offset`; it is also the point that the transform's local scale and rotation
// (about Z) turn the element about, so a panel scaled to (1, 0, 0) collapses onto its pivot.
// An element without a RectTransform fills its parent.
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {

/// A rectangle: bottom-left corner and size.
struct Rect {
    Vector2 position{0.0f};
    Vector2 size{0.0f};

    Vector2 Min() const { return position; }
    Vector2 Max() const { return position + size; }
    bool Contains(Vector2 point) const {
        return point.x >= position.x && point.y >= position.y && point.x <= position.x + size.x &&
               point.y <= position.y + size.y;
    }
    bool operator==(const Rect&) const = default;
};

class RectTransform final : public Component {
public:
    /// Bottom-left anchor, fractions 0..1 of the parent rectangle.
    Vector2 anchorMin{0.5f, 0.5f};
    /// Top-right anchor, fractions 0..1 of the parent rectangle.
    Vector2 anchorMax{0.5f, 0.5f};
    /// Pivot, fractions 0..1 of this rectangle.
    Vector2 pivot{0.5f, 0.5f};
    /// Pivot's offset from the anchor reference point, canvas units.
    Vector2 offset{0.0f, 0.0f};
    /// Size with equal anchors; with anchors apart, what is added to the anchored span. Canvas
    /// units.
    Vector2 size{100.0f, 100.0f};

    /// This element's rectangle inside `parent` (both in the canvas's coordinates).
    Rect Compute(const Rect& parent) const;

    /// Fills the parent: anchors at its corners, no extra size, no offset.
    void Stretch();
    /// Fixed size, anchored and pivoted at the same fraction of parent and self.
    void Place(Vector2 anchor, Vector2 elementSize, Vector2 elementOffset = Vector2(0.0f));

    static void Describe(TypeBuilder<RectTransform>& type);
};

}  // namespace engine
