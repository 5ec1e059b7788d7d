/*
 * Builds a scene object around its transform and hands activity changes and new components to the
 * world. The function at the end adapts a reference between an object and its components.
 */
#include "engine/world/SceneObject.h"

#include <cassert>

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"

namespace engine {

void SceneObject::Describe(TypeBuilder<SceneObject>& type) {
    type.Operation<&SceneObject::SetActive>("SetActive");
}

SceneObject::SceneObject(World& world, Scene& scene, std::string name)
    : Object(std::move(name)), _world(&world), _scene(&scene) {
    // The component list owns the transform and holds it first; `_transform` only points at it.
    auto transform = std::unique_ptr<Transform>(new Transform());
    transform->_owner = this;
    transform->_type = &TypeOf<Transform>();
    _transform = transform.get();
    _components.push_back(std::move(transform));
}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    if (_activeSelf == active || _destroying) return;
    _activeSelf = active;
    Transform* parent = _transform->Parent();
    // A root counts as having an active parent, so its own flag alone decides.
    bool parentActive = !parent || parent->sceneObject().ActiveInHierarchy();
    std::vector<SceneObject*> changed;
    _world->RefreshActiveInHierarchy(*this, parentActive, changed);
    _world->ApplyActivityChange(changed);
}

Ref<Component> SceneObject::AddComponent(const TypeInfo& type) {
    return _world->AddComponentTo(*this, type);
}

Object* detail::AdaptReference(Object& object, bool (*isTarget)(const Object&)) {
    if (isTarget(object)) return &object;
    if (auto* sceneObject = dynamic_cast<SceneObject*>(&object)) {
        // The first match in list order wins: a target that accepts any component gets the
        // transform.
        for (auto& component : sceneObject->Components())
            if (isTarget(*component)) return component.get();
        return nullptr;
    }
    // A component can stand in for its own object only; its sibling components are not searched.
    if (auto* component = dynamic_cast<Component*>(&object))
        if (isTarget(component->sceneObject())) return &component->sceneObject();
    return nullptr;
}

}  // namespace engine
