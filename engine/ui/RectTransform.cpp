/*
 * Turns anchors, pivot, offset and size into a rectangle inside a parent's; Stretch and Place set
 * those fields together for two common layouts.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/TypeInfo.h"

namespace engine {

void RectTransform::Describe(TypeBuilder<RectTransform>& type) {
    type.Base<Component>()
        .Field<&RectTransform::anchorMin>("anchorMin")
        .Field<&RectTransform::anchorMax>("anchorMax")
        .Field<&RectTransform::pivot>("pivot")
        .Field<&RectTransform::offset>("offset")
        .Field<&RectTransform::size>("size");
}

Rect RectTransform::Compute(const Rect& parent) const {
    Vector2 lo = parent.position + parent.size * anchorMin;
    Vector2 hi = parent.position + parent.size * anchorMax;
    // Across a parent 540 wide at 0, anchors 0 and 1 with size -40, pivot 0.5 and no offset give
    // extent 500 and a pivot at 270, so x starts at 20.
    Vector2 extent = hi - lo + size;
    // The reference point is where the pivot would sit inside the anchored span.
    Vector2 reference = lo + (hi - lo) * pivot;
    Vector2 pivotAt = reference + offset;
    return Rect{pivotAt - extent * pivot, extent};
}

void RectTransform::Stretch() {
    anchorMin = {0.0f, 0.0f};
    anchorMax = {1.0f, 1.0f};
    offset = {0.0f, 0.0f};
    size = {0.0f, 0.0f};
}

void RectTransform::Place(Vector2 anchor, Vector2 elementSize, Vector2 elementOffset) {
    // With one shared fraction, an anchor of (1, 1) puts corner on corner.
    anchorMin = anchorMax = pivot = anchor;
    size = elementSize;
    offset = elementOffset;
}

}  // namespace engine
