// The world: owns the scenes (through its scene manager), the clock, the pointer, the
// preferences store, the random source and the log, and runs the frame. One world exists at
// a time; code without a component to ask (class-level services) reaches it through
// World::Current().
//
// The frame (Frame), in order:
//   1 scene work   2 input   3 time   4 first-frame handlers
//   5 fixed steps (fixed ticks, physics step, contact reports)   6 frame ticks
//   7 routines     8 tweens  9 late ticks   10 rendering   11 end of frame (destructions, prefs)
//
// The tick lists (TickList) and the timed routines (RoutineScheduler) live in their own
// classes; the world keeps the objects and the frame. Lists walked while handlers may change
// them (tick lists, routines, destruction queues) are guarded: removals leave holes that are
// compacted after the walk, additions wait in a side list until the walk ends.
//
// Changes made from inside handlers follow one rule (engine/core/SafePoint.h): the frame,
// every handler call, destruction, scene work and quit each hold a dispatch scope. What a
// handler destroys is gone for game code at once, but its memory is freed at the safe point,
// when the outermost scope closes (the end of the frame, or of the outside call that started
// the dispatch); a quit that a handler asks for runs there too. Creations take effect at once,
// and walks over lists they append to go by index. After each handler a walk re-checks what
// it goes on using.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/input/Pointer.h"
#include "engine/prefs/Preferences.h"
#include "engine/world/Component.h"
#include "engine/world/FrameSystem.h"
#include "engine/world/RoutineScheduler.h"
#include "engine/world/SceneManager.h"
#include "engine/world/SceneObject.h"
#include "engine/world/TickList.h"

namespace engine {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world that exists now, or nullptr.
    static World* Current();

    Log& log() { return _log; }
    Time& time() { return _time; }
    Random& random() { return _random; }
    Pointer& pointer() { return _pointer; }
    Preferences& prefs() { return _prefs; }
    SceneManager& scenes() { return _scenes; }

    // Objects ---------------------------------------------------------------------------

    /// An empty active object in the scene being built, else the active scene.
    SceneObject& CreateObject(std::string name = "Object");
    SceneObject& CreateObject(std::string name, Scene& scene);

    /// A deep copy of `original` and its children: components and their described fields,
    /// with references into the copied hierarchy pointing at the copies. Handlers run as for
    /// a scene load, once the whole copy exists. With no parent the copy is a root object of
    /// the active scene placed where the original is in the world; with a parent it keeps
    /// the original's local placement under that parent. The copy's own handlers may destroy
    /// it (a duplicate single instance), so the result is a reference that then tests as
    /// absent. A parent being destroyed is refused with a warning (an absent result).
    Ref<SceneObject> Instantiate(const SceneObject& original, Transform* parent = nullptr,
                                 RefRemap* remapOut = nullptr);
    Ref<SceneObject> Instantiate(const SceneObject& original, const Vector3& position,
                                 const Quaternion& rotation, Transform* parent = nullptr);
    /// A root copy in `scene` (a template holder, a scene being built), placed where the
    /// original is in the world.
    Ref<SceneObject> Instantiate(const SceneObject& original, Scene& scene,
                                 RefRemap* remapOut = nullptr);

    /// Destroys a scene object or a component at the end of this frame (delay 0) or after
    /// `delaySeconds` of scaled game time. Until then it exists and keeps ticking.
    void Destroy(Object* object, float delaySeconds = 0.0f);
    /// Destroys now. A scene object takes its children and components with it: handlers run
    /// children before parents, each object's disabled handlers before its destruction
    /// handlers. Once the last handler has run, references to them test as absent; their
    /// memory is freed at the safe point (at once when no dispatch is under way). A handler of
    /// a child may destroy the parent or the root: they go too, each handler running once.
    void DestroyImmediate(Object* object);

    /// Keeps a root object (and its children) across scene loads, in the persistent scene.
    /// A child object is refused with a warning.
    void KeepAcrossLoads(SceneObject& object);

    /// The first running component that is a T, across the open scenes in order and then the
    /// persistent scene. Components of objects being built count although their on-creation
    /// handler has not run yet (the single-instance lookup relies on finding them); objects
    /// and components being destroyed do not.
    template <class T>
    T* FindFirstOfType() const {
        T* found = nullptr;
        VisitLiveComponents([&](Component& component) {
            auto* match = dynamic_cast<T*>(&component);
            if (!match || !IsRunningComponent(component)) return false;
            found = match;
            return true;
        });
        return found;
    }
    /// Calls `visit` with every running component that is a T, in the order FindFirstOfType
    /// looks (open scenes in order, then the persistent scene). The components are gathered
    /// first, so `visit` may create or destroy anything: one destroyed or stopped before its
    /// turn is passed over.
    template <class T, class F>
    void ForEachRunning(F&& visit) const {
        std::vector<Ref<T>> running;
        VisitLiveComponents([&](Component& component) {
            if (auto* match = dynamic_cast<T*>(&component); match && IsRunningComponent(component))
                running.emplace_back(match);
            return false;
        });
        for (const Ref<T>& ref : running)
            if (T* component = ref.Get(); component && IsRunningComponent(*component))
                visit(*component);
    }
    /// The first object active in the hierarchy with `tag`.
    SceneObject* FindWithTag(std::string_view tag) const;

    // The frame -------------------------------------------------------------------------

    /// Runs one frame of `realDelta` seconds (measured, or chosen by a headless driver).
    void Frame(double realDelta);
    /// Wall-clock seconds the last Frame spent simulating (every phase but rendering) and
    /// rendering (phase 10), for the debug overlay's graph.
    struct FrameTiming {
        double simulation = 0.0;
        double render = 0.0;
    };
    const FrameTiming& LastFrameTiming() const { return _lastTiming; }
    /// Runs the application-quit handlers, destroys every object (each through its
    /// handlers; nothing new starts once quitting) and saves preferences. Called once; the
    /// world is empty afterwards. Asked for from inside a handler, it runs at the safe point.
    void Quit();
    bool HasQuit() const { return _quit; }

    void AddSystem(FrameSystem& system) { _systems.push_back(&system); }
    void RemoveSystem(FrameSystem& system);

    /// The world's one T (physics, tweens, rendering...): made from the world on first use,
    /// owned by the world, called at its points of the frame, and destroyed after the
    /// world's objects. Each world has its own, so worlds share no such state.
    template <class T>
    T& Service() {
        static_assert(std::is_base_of_v<FrameSystem, T>);
        if (T* found = FindService<T>()) return *found;
        auto made = std::make_unique<T>(*this);
        T& service = *made;
        _services.push_back({&typeid(T), std::move(made)});
        AddSystem(service);
        return service;
    }
    /// The world's T if it has been made, else nullptr.
    template <class T>
    T* FindService() const {
        for (auto& [type, service] : _services)
            if (*type == typeid(T)) return static_cast<T*>(service.get());
        return nullptr;
    }

    // Used by the runtime's own parts (scene building, components, routines) ------------

    /// While one is open, created components wait; when the outermost closes, their
    /// handlers run in phase order (execution order, then creation order).
    class ConstructionScope {
    public:
        explicit ConstructionScope(World& world);
        ~ConstructionScope() noexcept(false);
        /// Drops the components collected so far without running their handlers (a failed
        /// build destroys what it made).
        void Abandon();

    private:
        World& _world;
    };

    bool IsBuilding() const { return _constructionDepth > 0; }

    RoutineHandle StartRoutine(Behaviour& owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines(const Behaviour& owner);
    bool IsRoutineRunning(RoutineHandle handle) const;

private:
    friend class SceneObject;
    friend class Behaviour;
    friend class Transform;
    friend class SceneManager;

    static PhaseEntry EntryOf(Behaviour& behaviour);
    static bool IsRunningComponent(const Component& component);

    void VisitLiveComponents(const std::function<bool(Component&)>& visit) const;
    SceneObject& CreateObjectIn(Scene& scene, std::string name);
    Ref<Component> AddComponentTo(SceneObject& object, const TypeInfo& type);
    void Activate(const std::vector<Ref<Component>>& batch);
    void StartRunning(Behaviour& behaviour);
    void StopRunning(Behaviour& behaviour);
    void SetTickLists(Behaviour& behaviour, bool on);
    /// Runs the handlers for objects whose active-in-hierarchy state has just changed.
    void ApplyActivityChange(const std::vector<SceneObject*>& changed);
    void RefreshActiveInHierarchy(SceneObject& object, bool parentActive,
                                  std::vector<SceneObject*>& changed);
    void DestroyObject(SceneObject& object);
    void DestroyComponent(Component& component);
    void RunDestructionHandler(Behaviour& behaviour);
    void FreeObject(SceneObject& object);
    void MoveToScene(SceneObject& root, Scene& scene);
    SceneObject& CopyInto(const SceneObject& original, Scene& scene, Transform* parent,
                          RefRemap* remapOut);
    SceneObject& CopyHierarchy(const SceneObject& original, Scene& scene, RefRemap& remap,
                               std::vector<std::pair<const Component*, Component*>>& copies);

    // The phases of the frame that take more than one call.
    void RunFirstFrameHandlers();
    void RunFixedSteps();
    void RunTicks(TickList& list, void (Behaviour::*tick)(), const char* handler);
    void RunSystems(void (FrameSystem::*phase)(World&));
    void EndOfFrame();

    Log _log;
    Time _time;
    Random _random;
    Pointer _pointer;
    Preferences _prefs;
    SceneManager _scenes;

    TickList _frameTicks, _fixedTicks, _lateTicks;
    std::vector<Ref<Behaviour>> _waitingFirstFrame;
    std::vector<Ref<Behaviour>> _firstFrameBatch;  // reused storage

    RoutineScheduler _routines;

    std::vector<ObjectHandle> _pendingDestroy;
    std::vector<ObjectHandle> _destroyBatch;  // reused storage
    struct DelayedDestroy {
        ObjectHandle object;
        double due;
    };
    std::vector<DelayedDestroy> _delayedDestroy;

    int _constructionDepth = 0;
    std::vector<Ref<Component>> _constructed;
    uint64_t _nextSequence = 1;

    std::vector<FrameSystem*> _systems;
    std::vector<std::pair<const std::type_info*, std::unique_ptr<FrameSystem>>> _services;
    bool _quit = false;
    bool _quitQueued = false;  // asked for by a handler, carried out at the safe point
    FrameTiming _lastTiming;
};

}  // namespace engine
