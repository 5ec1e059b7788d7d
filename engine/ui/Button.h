// A clickable UI element: a press (pointer down) and a release (pointer up) both on it raise
// OnClick once. "On it" means the button is the first button found from the topmost element
// under the pointer up through its parents, so a panel image over a button keeps the click
// from it, while the button's own image and label do not. The pointer state stays visible
// to game code as it is: the UI takes nothing away. Only screen-space canvases take clicks.
// The check runs in the button's frame tick.
#pragma once

#include "engine/core/EventHook.h"
#include "engine/world/Component.h"

namespace engine {

class Button final : public Behaviour {
public:
    /// Takes clicks; when false, presses on it are ignored.
    bool interactable = true;
    /// Raised once per click.
    EventHook<> OnClick;

    void Tick() override;
    void OnDisabled() override { _pressed = false; }

    static void Describe(TypeBuilder<Button>& type);

private:
    bool _pressed = false;  // the current press began on this button
};

}  // namespace engine
