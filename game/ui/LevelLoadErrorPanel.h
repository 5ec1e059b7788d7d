// The screen shown when a level does not load, so the player never faces a black screen: over
// everything, what went wrong (the runtime's message: the scene, the file, the place in it and
// the fault) and one button back to the level played before, which the failed load left as the
// saved one; with no level before it (the run's first load failed) the button tries again. It
// closes when the button is tapped, or when any other level load starts.
//
// Built in code from the runtime's canvas, image, text and button, so that it shows even when
// the game's own data files are what is broken. A single instance kept across scene loads,
// placed in the main scene; it listens to the level system's load failures.
#pragma once

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "framework/managers/Fwd.h"
#include "framework/utils/Singleton.h"

class LevelLoadErrorPanel : public BriskCore::Utils::Singleton<LevelLoadErrorPanel> {
public:
    /// The level system whose failed loads are shown.
    engine::Ref<BriskCore::Core::LevelSystem> levelSystem;

    /// What the button does: closes the screen and loads the saved level again.
    void GoBack();

    /// The screen's canvas object while it is up.
    engine::SceneObject* Screen() const { return _screen.Get(); }
    /// The message shown, and the button with its label, while the screen is up.
    const engine::Text* Message() const { return _message.Get(); }
    engine::Button* BackButton() const { return _backButton.Get(); }
    const engine::Text* BackLabel() const { return _backLabel.Get(); }

    static void Describe(engine::TypeBuilder<LevelLoadErrorPanel>& t);

protected:
    using Level = BriskCore::Managers::Level;

    void OnCreate() override;
    void OnShutDown() override;

private:
    void Show(Level* failed);
    void Close();

    // Where the listeners went, so they are removed from the same asset.
    engine::Ref<BriskCore::Core::LevelSystem> _boundTo;
    engine::Ref<engine::SceneObject> _screen;
    engine::Ref<engine::Text> _message;
    engine::Ref<engine::Button> _backButton;
    engine::Ref<engine::Text> _backLabel;
};
