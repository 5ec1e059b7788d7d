/*
 * Animates a fixed set of child parts from their stored rest poses. Play reads the children once,
 * rewinds the clock and shows the first pose; Tick then advances the clock and poses the parts
 * until the time is up, and hides them. Every pose is computed from the rest pose and the elapsed
 * time, never from the previous frame, so replaying in mid-burst does not make the parts drift.
 */
#include "game/feedback/EffectBurst.h"

#include <algorithm>

#include "engine/core/TypeInfo.h"
#include "engine/mesh/MeshRenderer.h"
#include "engine/tween/Ease.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

void EffectBurst::Describe(engine::TypeBuilder<EffectBurst>& t) {
    t.Base<engine::Behaviour>()
        .Field<&EffectBurst::seconds>("seconds", engine::AtLeast(0))
        .Field<&EffectBurst::spread>("spread")
        .Field<&EffectBurst::startScale>("startScale", engine::AtLeast(0))
        .Field<&EffectBurst::endScale>("endScale", engine::AtLeast(0))
        .Field<&EffectBurst::rise>("rise")
        .Operation<&EffectBurst::Play>("Play");
}

void EffectBurst::ReadParts() {
    // Set even when there are no children, so they are looked up just once; children added after
    // the first play are not part of the burst.
    _read = true;
    const auto& children = transform().Children();
    _parts.reserve(children.size());
    for (engine::Transform* child : children)
        _parts.push_back(Part{&child->sceneObject(),
                              child->sceneObject().GetComponent<engine::MeshRenderer>(),
                              child->LocalPosition(), child->LocalScale()});
}

void EffectBurst::Play() {
    if (!_read) ReadParts();
    _playing = true;
    _elapsed = 0.0f;
    Show(true);
    Pose(0.0f);
}

void EffectBurst::Tick() {
    if (!_playing) return;
    _elapsed += world().time().DeltaTime();
    if (_elapsed < seconds) {
        Pose(_elapsed);
        return;
    }
    _playing = false;
    // The last frame usually oversteps `seconds`, so the end pose is set exactly before hiding.
    Pose(seconds);
    Show(false);
}

void EffectBurst::Show(bool shown) {
    for (Part& part : _parts)
        if (part.renderer) part.renderer->SetEnabled(shown);
}

void EffectBurst::Pose(float elapsed) {
    // A duration of 0 goes straight to the end pose, which also avoids dividing by zero.
    float t = seconds > 0.0f ? std::clamp(elapsed / seconds, 0.0f, 1.0f) : 1.0f;
    float out = engine::EvaluateEase(engine::Ease::OutCubic, t);
    // Halfway, at t = 0.5, the flight has covered 0.875 of its way but the scale just 0.25 of its
    // change: parts shoot out early and shrink late.
    float grow = engine::EvaluateEase(engine::Ease::InQuad, t);
    for (Part& part : _parts) {
        if (!part.object) continue;  // destroyed meanwhile
        engine::Transform& at = part.object->transform();
        float length = glm::length(part.position);
        // A part sitting at the origin has no direction to fly in, so it gets `rise` alone.
        engine::Vector3 outward = length > 1e-6f ? part.position / length : engine::Vector3(0.0f);
        at.SetLocalPosition(part.position + (outward * spread + engine::Vector3(0, rise, 0)) * out);
        at.SetLocalScale(part.scale * (startScale + (endScale - startScale) * grow));
    }
}
