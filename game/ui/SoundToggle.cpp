#include "game/ui/SoundToggle.h"

#include "engine/core/TypeInfo.h"
#include "engine/ui/Text.h"
#include "game/feedback/SoundSystem.h"

void SoundToggle::Describe(engine::TypeBuilder<SoundToggle>& t) {
    t.Base<engine::Behaviour>()
        .Field<&SoundToggle::soundSystem>("soundSystem")
        .Field<&SoundToggle::label>("label")
        .Field<&SoundToggle::onText>("onText")
        .Field<&SoundToggle::offText>("offText")
        .Operation<&SoundToggle::Toggle>("Toggle");
}

void SoundToggle::Toggle() {
    if (!soundSystem) return;
    soundSystem->ToggleSound();
    ShowState();
}

void SoundToggle::ShowState() {
    if (!soundSystem || !label) return;
    label->text = soundSystem->SoundActive() ? onText : offText;
}
