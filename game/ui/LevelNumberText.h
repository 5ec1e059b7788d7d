// Writes "Level N" into the UI text label of its own object once, on its first frame, with N
// the saved level number (counted from 1, still rising after the list wraps). The label is
// not updated again; a level change shows when the label's scene is loaded anew.
#pragma once

#include "engine/world/Component.h"
#include "framework/managers/Fwd.h"

class LevelNumberText : public engine::Behaviour {
public:
    engine::Ref<BriskCore::Core::LevelSystem> _levelSystem;

    /// The label comes with the component: one is added if its object has none.
    void OnCreation() override;
    void OnFirstFrame() override;

    static void Describe(engine::TypeBuilder<LevelNumberText>& t);
};
