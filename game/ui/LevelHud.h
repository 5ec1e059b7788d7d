// The level's HUD readings: the cable left, as a count of fragments, and the plug's share of
// the road, as a bar's fill. Both are read every frame; the count's text is written only when
// the count changes. When the count rises (a coil), `pop` (a hidden element of the HUD's
// canvas, anchored at its bottom-left, showing "+N") shows where the plug is on the screen and
// flies into the counter, which punches as it lands.
#pragma once

#include "engine/math/Math.h"
#include "engine/tween/TweenHandle.h"
#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class Image;
class Text;
class TrackFollower;
}  // namespace engine
class Cable;

class LevelHud : public engine::Behaviour {
public:
    /// The plug's cable, counted.
    engine::Ref<Cable> cable;
    /// The plug's carrier along the road: its travelled share fills the bar.
    engine::Ref<engine::TrackFollower> follower;
    /// Shows the count.
    engine::Ref<engine::Text> cableText;
    /// Filled by the plug's share of the road.
    engine::Ref<engine::Image> progressFill;
    /// What the counter's scale swings by when the count rises.
    float punch = 0.35f;
    /// Flies from the plug into the counter when the count rises; optional.
    engine::Ref<engine::Text> pop;
    /// Seconds the pop takes to reach the counter.
    float popSeconds = 0.45f;

    void LateTick() override;

    static void Describe(engine::TypeBuilder<LevelHud>& t);

private:
    void Pop(int added);
    void Punch();

    int _shown = -1;  // the count last written; -1 before the first
    engine::Vector3 _counterScale{1.0f};
    engine::TweenHandle _punchTween;
    engine::TweenHandle _popTween;
    int _popAdded = 0;  // the pieces the pop in flight shows
    MissingReferences _missing;
};
