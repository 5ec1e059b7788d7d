// The base of behaviour components of which one instance at a time is wanted and which any
// code reaches by type, in a world it names: `Singleton<T>::Find(world)` returns the current
// T, or the first one in the world's scenes, and reports a missing one; it never makes one,
// because a T made before its scene loads would stay empty and turn the scene's own T away.
// `Singleton<T>::FindOrCreate(world)` is for the few callers that want a T with its defaults
// when no scene holds one: it makes it on a new scene object. A T placed in a scene registers
// itself when it is created; a second one switches itself off and destroys its own scene
// object at the end of the frame. With `dontDestroyOnLoad`
// the instance becomes a root object kept across scene loads. Derived types hook their
// start-up and shut-down work into `OnCreate` and `OnShutDown`.
//
// T is the concrete component type: `class TimeManager : public Singleton<TimeManager>`.
// Every T has its own lock and its own instance reference.
#pragma once

#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>

#include "engine/world/World.h"

namespace BriskCore::Utils {

template <class T>
class Singleton : public engine::Behaviour {
public:
    /// The current instance of T, or the first running T in `world`'s scenes; nullptr, with
    /// an error naming T, when there is none. Never makes one.
    static T* Find(engine::World& world);
    /// The same, but when there is none it makes a T with its default values on a new scene
    /// object named after T (persistent by default), its OnCreate run before this returns.
    static T* FindOrCreate(engine::World& world);

    /// When this component becomes the instance, it detaches itself from its parent and
    /// keeps its scene object across scene loads.
    bool dontDestroyOnLoad = true;

    /// Derived types that override this set their own fields first, then call this version.
    void OnCreation() override;
    void OnDestruction() override;

    static void Describe(engine::TypeBuilder<Singleton>& t) {
        t.template Base<engine::Behaviour>().template Field<&Singleton::dontDestroyOnLoad>(
            "dontDestroyOnLoad");
    }

protected:
    // Protected: only T can be made, never a bare Singleton<T> (the type table then offers
    // no factory for it).
    Singleton() = default;

    /// Called once, on the component that has just become the instance.
    virtual void OnCreate() {}
    /// Called when the instance is destroyed (also when the application quits).
    virtual void OnShutDown() {}

private:
    bool IsInstance() const { return m_Instance.Get() == static_cast<const T*>(this); }
    static T* Lookup(engine::World& world, bool create);

    // Re-entrant: the on-creation handler of a created T may look T up while the lookup
    // below still holds the lock.
    static inline std::recursive_mutex m_Lock;
    // Reads as absent once its component has been destroyed; never cleared.
    static inline engine::Ref<T> m_Instance;
};

template <class T>
T* Singleton<T>::Find(engine::World& world) {
    T* found = Lookup(world, false);
    if (!found)
        world.log().Error("No " + engine::FullTypeName(typeid(T)) +
                          " in the open scenes: the caller goes on without one");
    return found;
}

template <class T>
T* Singleton<T>::FindOrCreate(engine::World& world) {
    return Lookup(world, true);
}

template <class T>
T* Singleton<T>::Lookup(engine::World& world, bool create) {
    static_assert(std::is_base_of_v<Singleton<T>, T>, "T must derive from Singleton<T>");
    std::lock_guard<std::recursive_mutex> guard(m_Lock);
    if (!m_Instance) m_Instance = world.FindFirstOfType<T>();
    if (!m_Instance && create) {
        engine::SceneObject& object = world.CreateObject();
        m_Instance = object.template AddComponent<T>();
        object.SetName(engine::FullTypeName(typeid(T)) + " (Singleton)");
    }
    return m_Instance.Get();
}

template <class T>
void Singleton<T>::OnCreation() {
    if (!m_Instance) {
        m_Instance = static_cast<T*>(this);
        if (dontDestroyOnLoad) {
            transform().SetParent(nullptr);
            world().KeepAcrossLoads(sceneObject());
        }
        OnCreate();
    } else if (!IsInstance()) {
        // Switched off first: a copy on its way out gets no first frame and no ticks.
        SetEnabled(false);
        world().Destroy(&sceneObject());
    }
    // Otherwise a lookup found this component before its handler ran: nothing to do.
}

template <class T>
void Singleton<T>::OnDestruction() {
    if (IsInstance()) OnShutDown();
}

}  // namespace BriskCore::Utils
