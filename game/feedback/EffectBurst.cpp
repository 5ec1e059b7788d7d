#include "game/feedback/EffectBurst.h"

#include "engine/core/TypeInfo.h"
#include "engine/tween/Tweens.h"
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
    _read = true;
    const auto& children = transform().Children();
    _parts.reserve(children.size());
    for (engine::Transform* child : children)
        _parts.push_back(
            Part{&child->sceneObject(), child->LocalPosition(), child->LocalScale(), {}, {}});
}

void EffectBurst::Play() {
    if (!_read) ReadParts();
    engine::Tweens& tweens = world().Service<engine::Tweens>();
    for (Part& part : _parts) {
        if (!part.object) continue;  // destroyed meanwhile
        engine::Transform& t = part.object->transform();
        part.move.Kill();
        part.grow.Kill();
        t.SetLocalPosition(part.position);
        t.SetLocalScale(part.scale * startScale);
        part.object->SetActive(true);
        float length = glm::length(part.position);
        engine::Vector3 outward = length > 1e-6f ? part.position / length : engine::Vector3(0.0f);
        engine::Vector3 end = part.position + outward * spread + engine::Vector3(0, rise, 0);
        part.move = tweens.LocalMove(t, end, seconds).SetEase(engine::Ease::OutCubic);
        engine::Ref<engine::SceneObject> shown = part.object;
        part.grow = tweens.Scale(t, part.scale * endScale, seconds)
                        .SetEase(engine::Ease::InQuad)
                        .OnComplete([shown] {
                            if (shown) shown->SetActive(false);
                        });
    }
}
