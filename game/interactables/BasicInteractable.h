// The base of components that react to physical contact with one kind of object, known by
// its tag: the charger, the coils and the level-end trigger. Every stay report (a lasting
// collision, or a collider staying inside the trigger volume) whose other party carries
// `actorTag` is handled once: OnCollided, then `onCollided` with the other party's world
// position. With `allowOnlyOneCollision` only the first matching report is handled; the
// component is then disabled and, with `destroyOnOneCollision`, destroyed (the component
// only, at the end of the frame). Reports keep reaching a disabled component, so `_collided`
// is what stops the handling after that first contact.
#pragma once

#include <string>

#include "engine/core/EventHook.h"
#include "engine/math/Math.h"
#include "engine/world/Component.h"

namespace engine {
class Collider;
class Collision;
class SceneObject;
}  // namespace engine

class BasicInteractable : public engine::Behaviour {
public:
    /// Tag of the objects whose contact counts.
    std::string actorTag = "Untagged";
    /// Only the first matching contact is handled.
    bool allowOnlyOneCollision = false;
    /// Raised after each handled contact with the touching object's world position.
    engine::EventHook<engine::Vector3> onCollided;
    /// With allowOnlyOneCollision: destroy this component after the first handled contact.
    /// On by default, and the destruction stops the component's timed routines: a pick-up
    /// that goes on acting after the contact (animating, charging over time) turns it off.
    bool destroyOnOneCollision = true;

    void OnCollisionStay(const engine::Collision& collision) override;
    void OnTriggerStay(engine::Collider& other) override;

    /// The contact filter: already used up, wrong tag, then handle and maybe use up.
    void CheckActorCollision(engine::SceneObject& g);
    /// OnCollided, then onCollided with g's world position.
    void PerformCollision(engine::SceneObject& g);
    /// What a handled contact does; nothing here.
    virtual void OnCollided(engine::SceneObject& go);

    /// A matching contact has been handled while allowOnlyOneCollision was on.
    bool Collided() const { return _collided; }

    static void Describe(engine::TypeBuilder<BasicInteractable>& t);

private:
    bool _collided = false;  // never cleared
};
