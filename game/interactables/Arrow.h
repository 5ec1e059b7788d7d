// The drag hint: shown on the first three levels only. On its first frame it logs the level
// number ("cur lvel = 4") and hides its own object on any other level.
#pragma once

#include "engine/world/Component.h"
#include "framework/managers/Fwd.h"
#include "game/common/MissingReferences.h"

class Arrow : public engine::Behaviour {
public:
    /// Where the current level number comes from.
    engine::Ref<BriskCore::Core::LevelSystem> levelSystem;

    void OnFirstFrame() override;

    static void Describe(engine::TypeBuilder<Arrow>& t);

private:
    MissingReferences _missing;
};
