// Components live on scene objects. `Component` is the plain base (the transform is one);
// `Behaviour` adds the enabled flag, the lifecycle handlers and timed routines. A behaviour
// is *running* when it is enabled and its scene object is active in the hierarchy.
//
// Lifecycle (driven by the world, never called by game code):
//   OnCreation       once, when the component first exists on an object active in the hierarchy
//   OnEnabled        each time it starts running (right after OnCreation when it runs at once)
//   OnFirstFrame     once, in the first-frame phase of the first frame that begins while it runs
//   Tick / FixedTick / LateTick   while running, after OnFirstFrame
//   OnDisabled       each time it stops running (disabled, deactivated, about to be destroyed)
//   OnDestruction    once, when destroyed, if OnCreation ran
//   OnApplicationQuit once, at quit, before the remaining objects are destroyed
// Contact reports (OnCollision*, OnTrigger*) come from the physics step, after each fixed
// step's simulation, and reach disabled behaviours too (engine/physics/PhysicsWorld.h).
// Only the ticks a type overrides cost anything: the world keeps a tick list per phase. The
// same holds for the contact handlers. Both are found from the type's own declarations, so
// declare overrides public, as here.
//
// Accessor names. An accessor is lower-case (`world()`, `transform()`, `sceneObject()`, the
// world's `log()` and `scenes()`) when it hands back, cheaply and without a search, an object
// this one belongs to or holds as a part: it walks the object graph. It returns a reference
// when the part is always there, a pointer when it may be absent (`Collision::rigidBody()`).
// Everything else is PascalCase: the object's own values and lists (`Name()`, `Points()`),
// whatever searches or builds (`GetComponent<T>()`, `Service<T>()`) and every operation.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class Collider;
class Collision;
class Routine;
struct RoutineHandle;
class SceneObject;
class Transform;
class TypeInfo;
template <class T>
class TypeBuilder;
class World;

class Component : public Object {
public:
    SceneObject& sceneObject() const { return *_owner; }
    Transform& transform() const;
    World& world() const;
    const TypeInfo& Type() const { return *_type; }

    template <class T>
    T* GetComponent() const;

    static void Describe(TypeBuilder<Component>&);

protected:
    Component() = default;
    bool Created() const { return _created; }

private:
    friend class SceneObject;
    friend class World;

    SceneObject* _owner = nullptr;
    const TypeInfo* _type = nullptr;
    uint64_t _sequence = 0;  // creation order across the run: orders components within a phase
    bool _created = false;   // OnCreation has run
    // Its destruction has begun: it never runs again (no re-entry into the tick lists, no
    // new routines) and a second request to destroy it is ignored.
    bool _destroying = false;
    bool _destructionHandled = false;  // OnDestruction has been called (it runs at most once)
};

class Behaviour : public Component {
public:
    bool IsEnabled() const { return _enabled; }
    /// On-creation has run.
    bool IsCreated() const { return Created(); }
    void SetEnabled(bool enabled);
    /// Enabled and on an object active in the hierarchy.
    bool IsRunning() const;

    virtual void OnCreation() {}
    virtual void OnEnabled() {}
    virtual void OnFirstFrame() {}
    virtual void Tick() {}
    virtual void FixedTick() {}
    virtual void LateTick() {}
    virtual void OnDisabled() {}
    virtual void OnDestruction() {}
    virtual void OnApplicationQuit() {}

    /// Enter / stay (every physics step while touching) / exit of a contact between solid
    /// colliders, one of them on a non-kinematic body. Sent to the behaviours on each
    /// collider's object and on its body's object, disabled ones included.
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    /// The same for overlaps that involve a trigger; the argument is the other collider.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}

    /// Starts a routine on this component; its first step runs before this returns. A routine
    /// cannot start on an object that is inactive in the hierarchy, nor on a component whose
    /// destruction has begun (its handlers included): a warning, no routine.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    static void Describe(TypeBuilder<Behaviour>& type);

private:
    friend class World;

    bool _enabled = true;
    bool _running = false;  // the state the world last acted on
    bool _started = false;  // OnFirstFrame has run
    bool _waitingFirstFrame = false;
    bool _ticking = false;  // in the tick lists of the ticks its type overrides
};

namespace detail {
/// Which ticks a behaviour type overrides, found from its member function types.
enum TickBits : uint8_t { TICK_FRAME = 1, TICK_FIXED = 2, TICK_LATE = 4 };
template <class T>
constexpr uint8_t TicksOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        uint8_t bits = 0;
        if (!std::is_same_v<decltype(&T::Tick), void (Behaviour::*)()>) bits |= TICK_FRAME;
        if (!std::is_same_v<decltype(&T::FixedTick), void (Behaviour::*)()>) bits |= TICK_FIXED;
        if (!std::is_same_v<decltype(&T::LateTick), void (Behaviour::*)()>) bits |= TICK_LATE;
        return bits;
    }
}

/// Which contact handlers a behaviour type overrides, found the same way: the physics world
/// builds and delivers only the reports some receiver overrides a handler for.
enum ContactBits : uint8_t {
    COLLISION_ENTER = 1,
    COLLISION_STAY = 2,
    COLLISION_EXIT = 4,
    TRIGGER_ENTER = 8,
    TRIGGER_STAY = 16,
    TRIGGER_EXIT = 32,
};
template <class T>
constexpr uint8_t ContactHandlersOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        using CollisionHandler = void (Behaviour::*)(const Collision&);
        using TriggerHandler = void (Behaviour::*)(Collider&);
        uint8_t bits = 0;
        if (!std::is_same_v<decltype(&T::OnCollisionEnter), CollisionHandler>)
            bits |= COLLISION_ENTER;
        if (!std::is_same_v<decltype(&T::OnCollisionStay), CollisionHandler>)
            bits |= COLLISION_STAY;
        if (!std::is_same_v<decltype(&T::OnCollisionExit), CollisionHandler>)
            bits |= COLLISION_EXIT;
        if (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerHandler>) bits |= TRIGGER_ENTER;
        if (!std::is_same_v<decltype(&T::OnTriggerStay), TriggerHandler>) bits |= TRIGGER_STAY;
        if (!std::is_same_v<decltype(&T::OnTriggerExit), TriggerHandler>) bits |= TRIGGER_EXIT;
        return bits;
    }
}
}  // namespace detail

}  // namespace engine
