// The mute switch of the level UI: Toggle (bound to its button's OnClick) switches the sound
// setting of `soundSystem` and shows the state: `onIcon` or `offIcon` active, and the text
// in `label`. It also shows it whenever the component is enabled (each level's UI comes up
// showing the saved setting).
#pragma once

#include <string>

#include "engine/world/Component.h"

namespace engine {
class SceneObject;
class Text;
}  // namespace engine
class SoundSystem;

class SoundToggle : public engine::Behaviour {
public:
    engine::Ref<SoundSystem> soundSystem;
    /// Shows the state; left as it is when unset.
    engine::Ref<engine::Text> label;
    std::string onText = "Sound: on";
    std::string offText = "Sound: off";
    /// Active while the sound is on, inactive while muted; left as it is when unset.
    engine::Ref<engine::SceneObject> onIcon;
    /// Active while muted.
    engine::Ref<engine::SceneObject> offIcon;

    void Toggle();
    /// Shows the current setting in the icons and the label.
    void ShowState();

    void OnEnabled() override { ShowState(); }

    static void Describe(engine::TypeBuilder<SoundToggle>& t);
};
