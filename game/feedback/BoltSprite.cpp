/*
 * Plays the bolt's short life as a chain of tweens. Effect starts the rise and the growth side by
 * side; the end of the growth starts the shrinking, and the end of that asks the world to destroy
 * the object. Nothing waits for the rise, which is still running by then.
 */
#include "game/feedback/BoltSprite.h"

#include "engine/core/TypeInfo.h"
#include "engine/tween/Tweens.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

void BoltSprite::Describe(engine::TypeBuilder<BoltSprite>& t) {
    t.Base<engine::Behaviour>().RequiredField<&BoltSprite::effect>("effect");
}

namespace {
constexpr float RISE = 1.5f;
constexpr float RISE_SECONDS = 2.0f;
constexpr float GROW_SECONDS = 0.15f;
constexpr float SHRINK_SECONDS = 0.6f;
constexpr float DESTROY_DELAY_SECONDS = 0.1f;
}  // namespace

void BoltSprite::Effect() {
    engine::Tweens& tweens = world().Service<engine::Tweens>();
    engine::Transform& own = transform();
    tweens.MoveY(own, own.Position().y + RISE, RISE_SECONDS).SetEase(engine::Ease::Linear);
    // The callback runs later, when the component may be gone; the Ref then tests false and the
    // chain stops there.
    engine::Ref<BoltSprite> self(this);
    tweens.Scale(own, {1.0f, 1.0f, 1.0f}, GROW_SECONDS)
        .SetEase(engine::Ease::OutSine)
        .OnComplete([self] {
            if (self) self->ShowEffectAndShrink();
        });
}

void BoltSprite::ShowEffectAndShrink() {
    // Without its effect the bolt still shrinks and goes, so a wiring mistake does not leave
    // bolts piling up above the phone.
    if (_missing.Require<&BoltSprite::effect>(*this, "Effect")) effect->SetActive(true);
    // From here on the callback needs just the object and the world, not this component, so it
    // captures those two.
    engine::Ref<engine::SceneObject> bolt(&sceneObject());
    engine::World& w = world();
    world()
        .Service<engine::Tweens>()
        .Scale(transform(), {0.0f, 0.0f, 0.0f}, SHRINK_SECONDS)
        .SetEase(engine::Ease::InSine)
        .OnComplete([bolt, &w] {
            if (bolt) w.Destroy(bolt.Get(), DESTROY_DELAY_SECONDS);
        });
}
