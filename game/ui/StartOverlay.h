// The level's start: "Drag to play" over the road, with a hand sweeping from side to side to
// show the gesture, while the plug's carrier waits at the start. The first press anywhere (a
// drag's beginning or a tap) hides the overlay and sets the carrier going at its own speed;
// in a browser that press is also the gesture that lets the page start sound.
#pragma once

#include "engine/math/Math.h"
#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class SceneObject;
class TrackFollower;
}  // namespace engine

class StartOverlay : public engine::Behaviour {
public:
    /// Shown until play starts.
    engine::Ref<engine::SceneObject> overlay;
    /// Swept from side to side while the overlay shows; optional.
    engine::Ref<engine::SceneObject> hand;
    /// The plug's carrier, held at the start until play starts.
    engine::Ref<engine::TrackFollower> follower;
    /// How far the hand sweeps to each side, in its parent's units.
    float sweep = 90.0f;
    /// Sweeps per second (there and back).
    float sweepsPerSecond = 0.8f;

    /// Play has started (the first press came).
    bool Started() const { return _started; }

    void OnFirstFrame() override;
    void Tick() override;

    static void Describe(engine::TypeBuilder<StartOverlay>& t);

private:
    void Start();

    bool _started = false;
    float _speed = 0.0f;  // the carrier's own, given back at the start
    float _elapsed = 0.0f;
    engine::Vector3 _handPlace{0.0f};
    MissingReferences _missing;
};
