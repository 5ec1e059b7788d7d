// The mute switch of the level UI: Toggle (bound to its button's OnClick) switches the sound
// setting of `soundSystem` and writes the state into `label`, which also shows it whenever
// the component is enabled (each level's UI comes up showing the saved setting).
#pragma once

#include <string>

#include "engine/world/Component.h"

namespace engine {
class Text;
}
class SoundSystem;

class SoundToggle : public engine::Behaviour {
public:
    engine::Ref<SoundSystem> soundSystem;
    /// Shows the state; left as it is when unset.
    engine::Ref<engine::Text> label;
    std::string onText = "Sound: on";
    std::string offText = "Sound: off";

    void Toggle();
    /// Writes the current setting into the label.
    void ShowState();

    void OnEnabled() override { ShowState(); }

    static void Describe(engine::TypeBuilder<SoundToggle>& t);
};
