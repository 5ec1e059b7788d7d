// The coil's "+3": when played, its label shows at its own place and rises while a puff
// swells and goes; both are hidden again when done. They belong to the coil template, so a
// pick-up makes nothing: playing again restarts them from the beginning.
#pragma once

#include "engine/math/Math.h"
#include "engine/tween/TweenHandle.h"
#include "engine/world/Component.h"
#include "game/common/MissingReferences.h"

namespace engine {
class SceneObject;
}

class PickUpPop : public engine::Behaviour {
public:
    /// The label that rises ("+3"), hidden until played.
    engine::Ref<engine::SceneObject> label;
    /// The puff that swells and shrinks away, hidden until played.
    engine::Ref<engine::SceneObject> puff;
    /// How far the label rises, world units.
    float rise = 0.9f;
    /// How long the label shows, seconds.
    float seconds = 0.6f;

    /// Show both and start them from the beginning.
    void Play();

    static void Describe(engine::TypeBuilder<PickUpPop>& t);

private:
    engine::Vector3 _labelStart{0.0f};
    bool _started = false;  // _labelStart read
    engine::TweenHandle _labelTween;
    engine::TweenHandle _puffTween;
    MissingReferences _missing;
};
