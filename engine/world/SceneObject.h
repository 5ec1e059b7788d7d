// A scene object: name, tag, active flag, a transform and an ordered list of components.
// It belongs to a scene, which owns it; it owns its components. Created through the world
// (World::CreateObject, Instantiate, scene loads), destroyed through the world.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/world/Component.h"
#include "engine/world/Transform.h"

namespace engine {

class Scene;
class World;

class SceneObject final : public Object {
public:
    SceneObject(World& world, Scene& scene, std::string name);
    ~SceneObject() override;

    World& world() const { return *_world; }
    Scene& scene() const { return *_scene; }
    /// Orders the objects of one scene as Scene::Objects() lists them (creation order).
    size_t PlaceInScene() const { return _slot; }
    Transform& transform() const { return *_transform; }

    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    /// Activating runs the handlers of components that start running (on-creation first for
    /// those that never ran it); deactivating runs the disabled handlers and ends routines.
    void SetActive(bool active);

    /// Adds a T; on an object active in the hierarchy its on-creation (and when-enabled)
    /// handlers run before this returns. Those handlers may destroy what was just added (a
    /// duplicate single instance), so the result is a reference that then tests as absent.
    template <class T>
    Ref<T> AddComponent() {
        return Ref<T>(static_cast<T*>(AddComponent(TypeOf<T>()).Get()));
    }
    /// Adds a component of a described type; refused (assert) for types without a factory.
    Ref<Component> AddComponent(const TypeInfo& type);

    /// The first component that is a T (exactly or derived).
    template <class T>
    T* GetComponent() const {
        for (auto& component : _components)
            if (auto* found = dynamic_cast<T*>(component.get())) return found;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (auto& component : _components)
            if (auto* match = dynamic_cast<T*>(component.get())) found.push_back(match);
        return found;
    }
    /// This object first, then each ancestor.
    template <class T>
    T* GetComponentInParent() const;
    /// This object and its descendants, depth first; inactive ones only when asked.
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// The same into `found` (emptied first), for callers that ask every step and keep the
    /// vector: no allocation once it has grown to the count.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& found, bool includeInactive = false) const;

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }
    /// Counts additions and removals of components, for caches of what an object holds.
    uint64_t ComponentChanges() const { return _componentChanges; }
    /// The same count over every object of the process: while it holds still, no object
    /// anywhere has gained or lost a component.
    static uint64_t ComponentChangesAnywhere() { return _anyComponentChanges; }

    static void Describe(TypeBuilder<SceneObject>& type);
    /// Set once destruction has begun; such an object is no longer found by lookups.
    bool IsBeingDestroyed() const { return _destroying; }

    /// Whether saving its scene writes this object. A component that makes objects for its
    /// own use at run time, and makes them again each time it is created, clears this on
    /// them: a saved scene then loads back with one set of them, not the saved ones plus new
    /// ones. The save leaves such an object out with its whole subtree, and references to
    /// anything in it save as none, like references outside the scene. Copies made by
    /// Instantiate start saved: whoever makes a copy decides for it.
    bool SavedWithScene() const { return _savedWithScene; }
    void SetSavedWithScene(bool saved) { _savedWithScene = saved; }

private:
    friend class World;
    friend class Transform;
    friend class SceneManager;
    friend class Scene;

    World* _world;
    Scene* _scene;
    size_t _slot = 0;  // place in its scene's object list
    Transform* _transform;
    std::string _tag = "Untagged";
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroying = false;
    bool _freed = false;  // released from its scene; its memory waits for the safe point
    bool _savedWithScene = true;
    std::vector<std::unique_ptr<Component>> _components;
    uint64_t _componentChanges = 0;
    inline static uint64_t _anyComponentChanges = 0;
};

template <class T>
T* Component::GetComponent() const {
    return _owner->GetComponent<T>();
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (Transform* t = _transform; t; t = t->Parent())
        if (T* found = t->sceneObject().GetComponent<T>()) return found;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    GetComponentsInChildren(found, includeInactive);
    return found;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& found, bool includeInactive) const {
    found.clear();
    // Depth first by recursion rather than a stack of its own, which would be allocated at
    // every call; hierarchies are shallow.
    auto visit = [&](const SceneObject& object, auto& self) -> void {
        if (!includeInactive && !object.ActiveInHierarchy()) return;
        for (auto& component : object._components)
            if (auto* match = dynamic_cast<T*>(component.get())) found.push_back(match);
        for (const Transform* child : object.transform().Children())
            self(child->sceneObject(), self);
    };
    visit(*this, visit);
}

}  // namespace engine
