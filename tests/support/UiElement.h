// A screen-space UI element for the UI tests: anchored at its parent's bottom-left, with its
// own bottom-left at rect.position and rect.size as its size.
#pragma once

#include "engine/ui/RectTransform.h"
#include "engine/world/World.h"

namespace testing_support {

inline engine::SceneObject& AddUiElement(engine::World& world, engine::SceneObject& parent,
                                         engine::Rect rect) {
    engine::SceneObject& object = world.CreateObject("Element");
    object.transform().SetParent(&parent.transform());
    auto& rt = *object.AddComponent<engine::RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 0};
    rt.offset = rect.position;
    rt.size = rect.size;
    return object;
}

}  // namespace testing_support
