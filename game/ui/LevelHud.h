// The level's HUD readings: the cable left, as a count of fragments that punches when it rises
// (a coil's "+3" landing in it), and the plug's share of the road, as a bar's fill. Both are
// read every frame; the count's text is written only when the count changes.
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

    void LateTick() override;

    static void Describe(engine::TypeBuilder<LevelHud>& t);

private:
    int _shown = -1;  // the count last written; -1 before the first
    engine::Vector3 _counterScale{1.0f};
    engine::TweenHandle _punchTween;
    MissingReferences _missing;
};
