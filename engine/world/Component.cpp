#include "engine/world/Component.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/SceneObject.h"
#include "engine/world/World.h"

namespace engine {

void Component::Describe(TypeBuilder<Component>&) {}

void Behaviour::Describe(TypeBuilder<Behaviour>& type) {
    type.Base<Component>();
}

Transform& Component::transform() const {
    return _owner->transform();
}

World& Component::world() const {
    return _owner->world();
}

bool Behaviour::IsRunning() const {
    return _enabled && sceneObject().ActiveInHierarchy();
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // Before on-creation has run (an inactive object, a scene still being built) the flag
    // is all there is; the handlers come with the first activation.
    if (!Created() || sceneObject().IsBeingDestroyed()) return;
    if (enabled && sceneObject().ActiveInHierarchy())
        world().StartRunning(*this);
    else if (!enabled)
        world().StopRunning(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    return world().StartRoutine(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) {
    world().StopRoutine(handle);
}

void Behaviour::StopAllRoutines() {
    world().StopAllRoutines(*this);
}

}  // namespace engine
