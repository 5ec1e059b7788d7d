/*
 * Lists a scene's parentless objects, leaving out those being destroyed, and looks handles up by
 * id on each call; a handle without a world or id gives null.
 */
#include "engine/scene/Scene.h"

#include "engine/core/World.h"

namespace engine {

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> roots;
    for (auto& object : _objects)
        if (!object->transform().Parent() && !object->IsBeingDestroyed()) roots.push_back(object.get());
    return roots;
}

Scene* SceneHandle::Get() const { return _world && _id ? _world->scenes().FindScene(_id) : nullptr; }

bool SceneHandle::IsLoaded() const {
    Scene* scene = Get();
    return scene && scene->IsLoaded();
}

}  // namespace engine
