// The running components of one type, kept as they start and stop running, for systems that
// visit them every frame (the renderer's meshes, lights and cameras, the UI's canvases)
// instead of walking every component of every object. A type joins the list from its
// enabled and disabled handlers:
//   void OnEnabled() override { RunningList<Light>::Joined(*this); }
//   void OnDisabled() override { RunningList<Light>::Left(*this); }
#pragma once

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/world/World.h"

namespace engine {

template <class T>
class RunningList final : public FrameSystem {
public:
    explicit RunningList(World&) {}

    static void Joined(T& component) {
        component.world().template Service<RunningList>().Add(component);
    }
    static void Left(T& component) {
        if (auto* list = component.world().template FindService<RunningList>())
            list->Remove(component);
    }

    /// The world's list; empty when no T has ever run.
    static const std::vector<T*>& InLookupOrder(World& world) {
        static const std::vector<T*> none;
        auto* list = world.FindService<RunningList>();
        return list ? list->Sorted(world.scenes()) : none;
    }

private:
    void Add(T& component) {
        if (!_places.try_emplace(&component, _items.size()).second) return;
        _items.push_back(&component);
    }
    void Remove(T& component) {
        auto found = _places.find(&component);
        if (found == _places.end()) return;
        size_t place = found->second;
        _places.erase(found);
        if (place + 1 != _items.size()) {
            _items[place] = _items.back();
            _places[_items[place]] = place;
        }
        _items.pop_back();
    }

    // The order a walk of the scenes finds them in: open scenes in order, then the persistent
    // one; objects in creation order; components in their object's order. Components in
    // scenes that lookups do not see are left out. Worked out on every call: objects move
    // between scenes and scenes open and close without their components stopping.
    const std::vector<T*>& Sorted(const SceneManager& scenes) {
        _keyed.clear();
        for (T* component : _items) {
            const SceneObject& object = component->sceneObject();
            int scene = scenes.LookupIndexOf(object.scene());
            if (scene < 0) continue;
            size_t index = 0;
            const auto& all = object.Components();
            while (index < all.size() && all[index].get() != component)
                ++index;
            _keyed.push_back({scene, object.PlaceInScene(), index, component});
        }
        std::sort(_keyed.begin(), _keyed.end(), [](const Keyed& a, const Keyed& b) {
            return std::tie(a.scene, a.object, a.component) <
                   std::tie(b.scene, b.object, b.component);
        });
        _sorted.clear();
        for (const Keyed& keyed : _keyed)
            _sorted.push_back(keyed.item);
        return _sorted;
    }

    struct Keyed {
        int scene;
        size_t object, component;
        T* item;
    };
    std::vector<T*> _items;
    std::unordered_map<const T*, size_t> _places;
    std::vector<Keyed> _keyed;  // reused storage
    std::vector<T*> _sorted;    // reused storage
};

}  // namespace engine
