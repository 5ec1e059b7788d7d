/*
 * Keeps a scene's objects in a slot list in which each object knows its own index, and resolves
 * scene handles by id, so a handle to a closed scene gives null instead of a stale pointer.
 */
#include "engine/world/Scene.h"

#include "engine/world/World.h"

namespace engine {

std::vector<SceneObject*> Scene::Objects() const {
    std::vector<SceneObject*> objects;
    objects.reserve(ObjectCount());
    for (auto& object : _objects)
        if (object) objects.push_back(object.get());
    return objects;
}

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> roots;
    for (auto& object : _objects)
        if (object && !object->transform().Parent() && !object->IsBeingDestroyed())
            roots.push_back(object.get());
    return roots;
}

void Scene::Adopt(std::unique_ptr<SceneObject> object) {
    object->_scene = this;
    object->_slot = _objects.size();
    _objects.push_back(std::move(object));
}

std::unique_ptr<SceneObject> Scene::Release(SceneObject& object) {
    std::unique_ptr<SceneObject> taken = std::move(_objects[object._slot]);
    ++_holes;
    // With 40 slots the 20th hole triggers compaction and the rest are renumbered 0 to 19. With 20
    // slots, 10 holes are half but fewer than 16, so nothing moves yet.
    if (_holes >= 16 && _holes * 2 >= _objects.size()) {
        std::erase_if(_objects, [](const std::unique_ptr<SceneObject>& o) { return !o; });
        for (size_t i = 0; i < _objects.size(); ++i)
            _objects[i]->_slot = i;
        _holes = 0;
    }
    return taken;
}

Scene* SceneHandle::Get() const {
    // Ids start at 1, so 0 marks a handle that names no scene.
    return _world && _id ? _world->scenes().FindScene(_id) : nullptr;
}

bool SceneHandle::IsLoaded() const {
    Scene* scene = Get();
    return scene && scene->IsLoaded();
}

}  // namespace engine
