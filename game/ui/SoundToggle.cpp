/*
 * Passes a press on to the sound system, then redraws the icons and the label from what that
 * system reports, keeping no on/off state of its own.
 */
#include "game/ui/SoundToggle.h"

#include "engine/core/TypeInfo.h"
#include "engine/ui/Text.h"
#include "engine/world/SceneObject.h"
#include "game/feedback/SoundSystem.h"

void SoundToggle::Describe(engine::TypeBuilder<SoundToggle>& t) {
    t.Base<engine::Behaviour>()
        .Field<&SoundToggle::soundSystem>("soundSystem")
        .Field<&SoundToggle::label>("label")
        .Field<&SoundToggle::onText>("onText")
        .Field<&SoundToggle::offText>("offText")
        .Field<&SoundToggle::onIcon>("onIcon")
        .Field<&SoundToggle::offIcon>("offIcon")
        .Operation<&SoundToggle::Toggle>("Toggle");
}

void SoundToggle::Toggle() {
    if (!soundSystem) return;
    soundSystem->ToggleSound();
    ShowState();
}

void SoundToggle::ShowState() {
    // Runs on every enable, so an unset system is allowed: icons and label stay as they were.
    if (!soundSystem) return;
    bool on = soundSystem->SoundActive();
    if (onIcon) onIcon->SetActive(on);
    if (offIcon) offIcon->SetActive(!on);
    if (label) label->text = on ? onText : offText;
}
