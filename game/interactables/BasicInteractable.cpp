/*
 * Reacts to touching objects that carry a given tag, in solid collisions and trigger overlaps
 * alike. Both stay callbacks feed CheckActorCollision, which filters and then runs
 * PerformCollision: OnCollided first, then the bound hook with the object's position. In
 * one-collision mode the component then disables itself and may be destroyed.
 */
#include "game/interactables/BasicInteractable.h"

#include "engine/core/TypeInfo.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"
#include "framework/extensions/SceneObjectExtensions.h"

void BasicInteractable::Describe(engine::TypeBuilder<BasicInteractable>& t) {
    t.Base<engine::Behaviour>()
        .Field<&BasicInteractable::actorTag>("actorTag")
        .Field<&BasicInteractable::allowOnlyOneCollision>("allowOnlyOneCollision")
        .Field<&BasicInteractable::_collided>("_collided")
        .Field<&BasicInteractable::onCollided>("onCollided")
        .Field<&BasicInteractable::destroyOnOneCollision>("destroyOnOneCollision");
}

void BasicInteractable::OnCollisionStay(const engine::Collision& collision) {
    CheckActorCollision(collision.sceneObject());
}

void BasicInteractable::OnTriggerStay(engine::Collider& other) {
    CheckActorCollision(other.sceneObject());
}

void BasicInteractable::CheckActorCollision(engine::SceneObject& g) {
    // _collided is also a described field, so data that sets it in one-collision mode keeps the
    // component from reacting at all.
    if (_collided && allowOnlyOneCollision) return;
    if (!g.CompareTag(actorTag)) return;
    PerformCollision(g);
    // With the mode off, each further stay report reacts again and destroyOnOneCollision has no
    // effect.
    if (!allowOnlyOneCollision) return;
    SetEnabled(false);
    if (destroyOnOneCollision) world().Destroy(this);
    _collided = true;
}

void BasicInteractable::PerformCollision(engine::SceneObject& g) {
    // The handler may destroy the touching object; the hook then has no position to give.
    engine::Ref<engine::SceneObject> touching(&g);
    OnCollided(g);
    if (touching && !onCollided.Empty())
        onCollided.Invoke(BriskCore::Extensions::SceneObjectExtensions::GetPosition(*touching));
}

// Does nothing itself, so here the reaction comes from the onCollided hook alone.
void BasicInteractable::OnCollided(engine::SceneObject&) {}
