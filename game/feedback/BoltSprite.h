// On the bolt a charging phone spawns above itself: from its first frame the bolt rises 1.5
// units over 2 s while it grows in (0.15 s), shows its effect, shrinks away (0.6 s) and is
// destroyed 0.1 s later, about 0.85 s after it appeared (so it rises about 0.64 units).
#pragma once

#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class SceneObject;
}

class BoltSprite : public engine::Behaviour {
public:
    /// Activated when the bolt has grown in.
    engine::Ref<engine::SceneObject> effect;

    void OnFirstFrame() override { Effect(); }
    /// Rise, grow in, show the effect, shrink away, go.
    void Effect();

    static void Describe(engine::TypeBuilder<BoltSprite>& t);

private:
    void ShowEffectAndShrink();

    MissingReferences _missing;
};
