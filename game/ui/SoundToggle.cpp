/*
 * Flips the sound setting, then reads it back so the label shows the result.
 */
#include "game/ui/SoundToggle.h"

void SoundToggle::Toggle() {
    if (!soundSystem) return;
    soundSystem->ToggleSound();
    ShowState();
}

void SoundToggle::ShowState() {
    if (!soundSystem || !label) return;
    label->text = soundSystem->SoundActive() ? onText : offText;
}
