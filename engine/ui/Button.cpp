#include "engine/ui/Button.h"

#include "engine/core/TypeInfo.h"
#include "engine/ui/UiSystem.h"
#include "engine/world/World.h"

namespace engine {

void Button::Describe(TypeBuilder<Button>& type) {
    type.Base<Behaviour>()
        .Field<&Button::interactable>("interactable")
        .Field<&Button::OnClick>("OnClick");
}

void Button::Tick() {
    const Pointer& pointer = world().pointer();
    if (!pointer.WentDown() && !pointer.WentUp()) return;
    bool onThis = world().Service<UiSystem>().ButtonAt(pointer.Position()) == this && interactable;
    // Both edges in one frame are a tap: pressed and released where the pointer is now.
    if (pointer.WentDown()) _pressed = onThis;
    if (pointer.WentUp()) {
        bool click = _pressed && onThis;
        _pressed = false;
        if (click) OnClick.Invoke();
    }
}

}  // namespace engine
