/*
 * Enters a collider into its world's physics when enabled, and looks up its body on demand.
 */
#include "engine/physics/Collider.h"

#include "engine/core/TypeInfo.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/world/World.h"

namespace engine {

void Collider::Describe(TypeBuilder<Collider>& type) {
    type.Base<Behaviour>()
        .Field<&Collider::isTrigger>("isTrigger")
        .Field<&Collider::center>("center");
}

RigidBody* Collider::AttachedRigidBody() const {
    // The climb starts at the collider's own object, so a body there wins over an ancestor's; one
    // that isn't running is passed over and the search goes on.
    for (Transform* t = &transform(); t; t = t->Parent())
        for (const auto& component : t->sceneObject().Components())
            if (auto* body = dynamic_cast<RigidBody*>(component.get()); body && body->IsRunning())
                return body;
    return nullptr;
}

void Collider::OnEnabled() {
    world().Service<PhysicsWorld>().Track(*this);
}

}  // namespace engine
