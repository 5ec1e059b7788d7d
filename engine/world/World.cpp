#include "engine/world/World.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <exception>

#include "engine/core/SafePoint.h"
#include "engine/world/HandlerCall.h"

namespace engine {

namespace {
World* g_current = nullptr;

// Objects are destroyed many times a second (used-up cable fragments): the lists of a
// destruction take their storage from the block pool.
using ObjectList = std::vector<SceneObject*, block_pool::Allocator<SceneObject*>>;

// Collects `root` and its descendants, parents before children.
void CollectSubtree(SceneObject& root, ObjectList& out) {
    // Parents come first, which CopyInto needs to settle activity downwards; DestroyObject walks
    // the same list backwards to reach children first.
    out.push_back(&root);
    for (Transform* child : root.transform().Children())
        CollectSubtree(child->sceneObject(), out);
}
}  // namespace

World::World() : _time(_log), _prefs(_log), _scenes(*this), _routines(_log, _time) {
    assert(!g_current && "one world at a time");
    g_current = this;
}

World::~World() {
    if (!_quit) {
        _quit = true;  // nothing new starts while the last objects go
        _scenes.UnloadAllForQuit();
    }
    _routines.Clear();
    _systems.clear();
    // Newest first: a later service may rely on an earlier one while it shuts down.
    while (!_services.empty())
        _services.pop_back();
    g_current = nullptr;
}

World* World::Current() {
    return g_current;
}

// Objects -------------------------------------------------------------------------------

SceneObject& World::CreateObject(std::string name) {
    return CreateObjectIn(_scenes.SceneForNewObjects(), std::move(name));
}

SceneObject& World::CreateObject(std::string name, Scene& scene) {
    return CreateObjectIn(scene, std::move(name));
}

SceneObject& World::CreateObjectIn(Scene& scene, std::string name) {
    auto object = std::make_unique<SceneObject>(*this, scene, std::move(name));
    SceneObject& ref = *object;
    scene.Adopt(std::move(object));
    return ref;
}

// Handlers run before this returns only if the object is active and no ConstructionScope is open.
// On an inactive object they wait until ApplyActivityChange passes the component to Activate.
Ref<Component> World::AddComponentTo(SceneObject& object, const TypeInfo& type) {
    assert(type.createComponent && "the type has no default constructor or is abstract");
    std::unique_ptr<Component> created = type.createComponent();
    Component& component = *created;
    component._owner = &object;
    component._type = &type;
    // The sequence breaks ties between equal execution orders, so it must be set before Activate
    // or EntryOf reads it.
    component._sequence = _nextSequence++;
    object._components.push_back(std::move(created));
    ++object._componentChanges;
    ++SceneObject::_anyComponentChanges;
    // Taken before the handlers run: they may destroy it.
    Ref<Component> ref(&component);
    if (object.ActiveInHierarchy() && !object._destroying) Activate({ref});
    return ref;
}

PhaseEntry World::EntryOf(Behaviour& behaviour) {
    return {behaviour.Type().executionOrder, behaviour._sequence, &behaviour};
}

// A component that is not a Behaviour has no enabled flag, so it counts as running whenever its
// object is active and neither is being destroyed.
bool World::IsRunningComponent(const Component& component) {
    const SceneObject& object = component.sceneObject();
    if (object._destroying || component._destroying || !object.ActiveInHierarchy()) return false;
    auto* behaviour = dynamic_cast<const Behaviour*>(&component);
    return !behaviour || behaviour->IsEnabled();
}

void World::Activate(const std::vector<Ref<Component>>& batch) {
    if (IsBuilding()) {
        _constructed.insert(_constructed.end(), batch.begin(), batch.end());
        return;
    }
    // Once quitting, nothing new starts: what quit handlers or destructions make has no
    // handlers to run, so the last unload cannot be kept going by objects it spawns.
    if (_quit) return;
    DispatchScope dispatch;
    std::vector<Ref<Component>> ordered;
    ordered.reserve(batch.size());
    for (const Ref<Component>& ref : batch)
        if (ref) ordered.push_back(ref);
    std::sort(ordered.begin(), ordered.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
        int orderA = a->Type().executionOrder, orderB = b->Type().executionOrder;
        return orderA != orderB ? orderA < orderB : a->_sequence < b->_sequence;
    });
    for (const Ref<Component>& ref : ordered) {
        // Earlier handlers may have destroyed or deactivated later components.
        Component* component = ref.Get();
        if (!component) continue;
        SceneObject& object = component->sceneObject();
        if (object._destroying || component->_destroying || !object.ActiveInHierarchy() ||
            object.scene().IsDormant())
            continue;
        auto* behaviour = dynamic_cast<Behaviour*>(component);
        if (!component->_created) {
            component->_created = true;
            if (behaviour)
                CallHandler(_log, *behaviour, "OnCreation", [&] { behaviour->OnCreation(); });
        }
        if (!behaviour || !ref) continue;
        if (behaviour->_enabled && !behaviour->_running && object.ActiveInHierarchy() &&
            !object._destroying)
            StartRunning(*behaviour);
    }
}

void World::StartRunning(Behaviour& behaviour) {
    // A component on its way out never runs again, whatever its last handlers ask for.
    if (behaviour._running || behaviour._destroying) return;
    // _running is set before OnEnabled, so a nested request to start the same behaviour returns at
    // the check above.
    Ref<Behaviour> ref(&behaviour);
    behaviour._running = true;
    CallHandler(_log, behaviour, "OnEnabled", [&] { behaviour.OnEnabled(); });
    if (!ref || !behaviour._running) return;  // the handler destroyed or disabled it
    // One that has had OnFirstFrame goes straight back to its tick lists. A new one is queued, and
    // RunFirstFrameHandlers adds it to them later. The _waitingFirstFrame flag keeps it from being
    // queued twice when it is disabled and enabled again before that phase.
    if (behaviour._started) {
        SetTickLists(behaviour, true);
    } else if (!behaviour._waitingFirstFrame) {
        behaviour._waitingFirstFrame = true;
        _waitingFirstFrame.push_back(ref);
    }
}

// The behaviour is off the tick lists before OnDisabled runs, so a handler that enables it again
// is not undone by a later step. The handler may also destroy it, so nothing touches it
// afterwards.
void World::StopRunning(Behaviour& behaviour) {
    if (!behaviour._running) return;
    behaviour._running = false;
    SetTickLists(behaviour, false);
    CallHandler(_log, behaviour, "OnDisabled", [&] { behaviour.OnDisabled(); });
}

// _ticking records which side the behaviour is on, so repeated calls neither add an entry twice
// nor remove one that is absent. Only the lists named in the type's tick bits are changed.
void World::SetTickLists(Behaviour& behaviour, bool on) {
    if (behaviour._ticking == on) return;
    behaviour._ticking = on;
    uint8_t ticks = behaviour.Type().ticks;
    auto apply = [&](TickList& list, uint8_t bit) {
        if (!(ticks & bit)) return;
        if (on)
            list.Add(EntryOf(behaviour));
        else
            list.Remove(EntryOf(behaviour));
    };
    apply(_frameTicks, detail::TICK_FRAME);
    apply(_fixedTicks, detail::TICK_FIXED);
    apply(_lateTicks, detail::TICK_LATE);
}

// Descends only where the flag really changes. When a parent is switched on, a child whose own
// flag is off works out as false, equal to its old value, so its whole subtree is skipped.
void World::RefreshActiveInHierarchy(SceneObject& object, bool parentActive,
                                     std::vector<SceneObject*>& changed) {
    bool active = parentActive && object._activeSelf;
    if (active == object._activeInHierarchy) return;
    object._activeInHierarchy = active;
    changed.push_back(&object);
    for (Transform* child : object.transform().Children())
        RefreshActiveInHierarchy(child->sceneObject(), active, changed);
}

void World::ApplyActivityChange(const std::vector<SceneObject*>& changed) {
    if (changed.empty()) return;
    DispatchScope dispatch;
    std::vector<Ref<Component>> components;
    for (SceneObject* object : changed)
        for (auto& component : object->_components)
            components.emplace_back(component.get());
    if (changed.front()->ActiveInHierarchy()) {
        Activate(components);
        return;
    }
    for (const Ref<Component>& ref : components) {
        auto* behaviour = dynamic_cast<Behaviour*>(ref.Get());
        if (!behaviour) continue;
        StopRunning(*behaviour);
        if (ref) StopAllRoutines(*behaviour);
    }
}

World::ConstructionScope::ConstructionScope(World& world) : _world(world) {
    ++_world._constructionDepth;
}

// Nested scopes only lower the depth; the one that brings it to zero passes on the batch. The list
// is swapped out first, so components that handlers add do not mix with it. While an exception is
// unwinding, the batch is dropped and its handlers do not run.
World::ConstructionScope::~ConstructionScope() noexcept(false) {
    if (--_world._constructionDepth > 0) return;
    std::vector<Ref<Component>> batch;
    batch.swap(_world._constructed);
    if (std::uncaught_exceptions() == 0) _world.Activate(batch);
}

// All nested scopes share one list, so this also drops what the enclosing scopes have gathered.
void World::ConstructionScope::Abandon() {
    _world._constructed.clear();
}

// Builds objects and components without their field values, and records each pair in `remap` and
// `copies`. CopyInto fills in the fields afterwards. Must run inside a ConstructionScope, since it
// dereferences new components that handlers could otherwise have destroyed.
SceneObject& World::CopyHierarchy(const SceneObject& original, Scene& scene, RefRemap& remap,
                                  std::vector<std::pair<const Component*, Component*>>& copies) {
    SceneObject& copy = CreateObjectIn(scene, original.Name());
    copy._tag = original._tag;
    copy._activeSelf = original._activeSelf;
    remap.Add(&original, &copy);
    remap.Add(original._transform, copy._transform);
    copies.emplace_back(original._transform, copy._transform);
    // Starts at 1 because component 0 is the transform, which the new object already has and which
    // was paired above.
    for (size_t i = 1; i < original._components.size(); ++i) {
        const Component& from = *original._components[i];
        if (!from.Type().createComponent) {
            _log.Warning("Instantiate: " + ComponentLabel(from) +
                         " cannot be copied (no default constructor)");
            continue;
        }
        Component& to = *AddComponentTo(copy, from.Type());  // handlers wait for the scope
        if (auto* behaviour = dynamic_cast<const Behaviour*>(&from))
            static_cast<Behaviour&>(to)._enabled = behaviour->_enabled;
        remap.Add(&from, &to);
        copies.emplace_back(&from, &to);
    }
    for (Transform* child : original.transform().Children()) {
        SceneObject& childCopy = CopyHierarchy(child->sceneObject(), scene, remap, copies);
        // Linked by hand: SetParent would recompute local values and apply activity, while
        // CopyInto overwrites the first and settles the second itself.
        childCopy._transform->_parent = copy._transform;
        copy._transform->_children.push_back(childCopy._transform);
    }
    return copy;
}

Ref<SceneObject> World::Instantiate(const SceneObject& original, Transform* parent,
                                    RefRemap* remapOut) {
    if (parent && parent->sceneObject()._destroying) {
        _log.Warning("Instantiate: \"" + original.Name() + "\" cannot be placed under \"" +
                     parent->sceneObject().Name() + "\", which is being destroyed");
        return {};
    }
    Scene& scene = parent ? parent->sceneObject().scene() : _scenes.SceneForNewObjects();
    // The returned Ref is made before this scope closes. If the copy's own handlers destroy it,
    // the caller gets a Ref that tests as absent.
    ConstructionScope scope(*this);
    return Ref<SceneObject>(&CopyInto(original, scene, parent, remapOut));
}  // the copy's handlers run here, as the scope closes

Ref<SceneObject> World::Instantiate(const SceneObject& original, Scene& scene, RefRemap* remapOut) {
    ConstructionScope scope(*this);
    return Ref<SceneObject>(&CopyInto(original, scene, nullptr, remapOut));
}

SceneObject& World::CopyInto(const SceneObject& original, Scene& scene, Transform* parent,
                             RefRemap* remapOut) {
    RefRemap localRemap;
    RefRemap& remap = remapOut ? *remapOut : localRemap;
    std::vector<std::pair<const Component*, Component*>> copies;
    SceneObject& root = CopyHierarchy(original, scene, remap, copies);
    // A second pass, so that `remap` already knows the whole copied hierarchy, including objects
    // that come later in the walk than the field that refers to them.
    for (auto& [from, to] : copies)
        from->Type().CopyFields(*from, *to, remap);

    Transform& transform = *root._transform;
    if (parent) {
        // Linked only after copying has finished, so a parent inside `original` does not add the
        // copy to the children being walked.
        transform._parent = parent;
        parent->_children.push_back(&transform);
    } else {
        // Without a parent the copy takes over the original's world position and rotation. An
        // original at local x = 1 under a plain parent at x = 10 gives a root at x = 11. With a
        // parent, the copied local values apply under the new one.
        transform._localPosition = original.transform().Position();
        transform._localRotation = original.transform().Rotation();
    }
    // Fresh objects start active; settle the flags from the copied active-self values.
    ObjectList subtree;
    CollectSubtree(root, subtree);
    // Depends on the parents-first order: each object reads the flag just settled on its parent.
    // No handlers are called, as the components are still waiting in the scope.
    for (SceneObject* object : subtree) {
        Transform* p = object->_transform->Parent();
        object->_activeInHierarchy =
            object->_activeSelf && (!p || p->sceneObject().ActiveInHierarchy());
    }
    return root;
}

Ref<SceneObject> World::Instantiate(const SceneObject& original, const Vector3& position,
                                    const Quaternion& rotation, Transform* parent) {
    // Called outside any scope, the depth goes to 1 here, to 2 in the inner Instantiate and back
    // to 1, which runs nothing. Handlers start when this scope takes it to 0.
    ConstructionScope scope(*this);  // placed before any handler runs
    Ref<SceneObject> copy = Instantiate(original, parent);
    if (copy) copy->transform().SetPositionAndRotation(position, rotation);
    return copy;
}

// Only queues a handle; the object stays usable until EndOfFrame. An object queued twice is no
// problem, as DestroyImmediate ignores null and objects whose destruction has begun.
void World::Destroy(Object* object, float delaySeconds) {
    if (!object) return;
    if (dynamic_cast<Transform*>(object)) {
        _log.Error("A transform cannot be destroyed on its own; destroy its scene object");
        return;
    }
    // With a frame time of 10 and a delay of 0.5 the due time is 10.5, and the first EndOfFrame to
    // reach it destroys the object. A zero or negative delay means the next EndOfFrame.
    if (delaySeconds > 0.0f)
        _delayedDestroy.push_back({object->Handle(), _time.FrameGameTime() + delaySeconds});
    else
        _pendingDestroy.push_back(object->Handle());
}

void World::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* sceneObject = dynamic_cast<SceneObject*>(object)) {
        DestroyObject(*sceneObject);
    } else if (dynamic_cast<Transform*>(object)) {
        // Tested before Component, because a transform is one too and would otherwise be removed
        // from its object.
        _log.Error("A transform cannot be destroyed on its own; destroy its scene object");
    } else if (auto* component = dynamic_cast<Component*>(object)) {
        DestroyComponent(*component);
    } else {
        // Other kinds of object are offered to the systems in turn, until one reports that it
        // owned and destroyed it.
        for (size_t i = 0; i < _systems.size(); ++i)
            if (_systems[i]->DestroyOwned(*this, *object)) return;
        _log.Error("\"" + object->Name() +
                   "\" is not owned by a scene and cannot be destroyed here");
    }
}

// A behaviour whose OnCreation never ran gets no OnDestruction. The second flag keeps it to one
// call, since DestroyComponent and DestroyObject can both reach the same behaviour.
void World::RunDestructionHandler(Behaviour& behaviour) {
    if (!behaviour._created || behaviour._destructionHandled) return;
    behaviour._destructionHandled = true;
    CallHandler(_log, behaviour, "OnDestruction", [&] { behaviour.OnDestruction(); });
}

void World::DestroyComponent(Component& component) {
    SceneObject& object = component.sceneObject();
    // Goes with its object, or its destruction is under way further up the stack.
    if (object._destroying || component._destroying) return;
    DispatchScope dispatch;  // the component and its object stay readable until it closes
    component._destroying = true;
    if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
        StopRunning(*behaviour);
        // Its handler destroyed the object, which ran the rest.
        if (object._destroying) return;
        StopAllRoutines(*behaviour);
        RunDestructionHandler(*behaviour);
        if (object._destroying) return;
    }
    // By index: a system's handlers (a collider's exits) may start another system.
    for (size_t i = 0; i < _systems.size() && !object._destroying; ++i)
        _systems[i]->ObjectDestroyed(*this, component);
    if (object._destroying) return;  // an exit handler destroyed the object: it goes with it
    auto& list = object._components;
    auto it =
        std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == &component; });
    if (it == list.end()) return;
    std::unique_ptr<Component> owned = std::move(*it);
    list.erase(it);
    ++object._componentChanges;
    ++SceneObject::_anyComponentChanges;
    detail::RetireObject(component);
    FreeAtSafePoint(std::move(owned));
}

void World::DestroyObject(SceneObject& root) {
    if (root._destroying) return;
    // Handlers may destroy the parent or root of what is being destroyed, which frees this
    // subtree with it: the walk below still reads it, so its memory waits for the scope.
    DispatchScope dispatch;
    ObjectList subtree;
    CollectSubtree(root, subtree);
    for (SceneObject* object : subtree)
        object->_destroying = true;

    // Children before parents; each object's disabled handlers before its destruction handlers.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject& object = **it;
        for (size_t i = 0; i < object._components.size(); ++i) {
            Component& component = *object._components[i];
            // A component whose own removal is under way has had its disabled handler.
            if (component._destroying) continue;
            component._destroying = true;
            auto* behaviour = dynamic_cast<Behaviour*>(&component);
            if (!behaviour) continue;
            StopRunning(*behaviour);
            StopAllRoutines(*behaviour);
        }
        for (size_t i = 0; i < object._components.size(); ++i)
            if (auto* behaviour = dynamic_cast<Behaviour*>(object._components[i].get()))
                RunDestructionHandler(*behaviour);
    }
    FreeObject(root);
}

void World::FreeObject(SceneObject& root) {
    // A handler of this destruction destroyed an ancestor, which took this subtree with it.
    if (root._freed) return;
    ObjectList subtree;
    CollectSubtree(root, subtree);
    // By index: exit handlers that run from here (a collider's partners) may add components
    // to these objects or start a new system.
    for (SceneObject* object : subtree)
        for (size_t s = 0; s < _systems.size(); ++s) {
            for (size_t c = 0; c < object->_components.size(); ++c)
                _systems[s]->ObjectDestroyed(*this, *object->_components[c]);
            _systems[s]->ObjectDestroyed(*this, *object);
        }
    if (root._freed) return;  // those handlers destroyed an ancestor meanwhile
    if (Transform* parent = root._transform->_parent) {
        auto& siblings = parent->_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), root._transform));
        root._transform->_parent = nullptr;
    }
    // Taken out first, freed together: no destructor sees a half-freed hierarchy. Gone for
    // game code now; the memory goes at the safe point.
    std::vector<std::unique_ptr<SceneObject>, block_pool::Allocator<std::unique_ptr<SceneObject>>>
        freed;
    freed.reserve(subtree.size());
    for (SceneObject* object : subtree) {
        object->_freed = true;
        for (auto& component : object->_components)
            detail::RetireObject(*component);
        detail::RetireObject(*object);
        freed.push_back(object->_scene->Release(*object));
    }
    FreeBatchAtSafePoint(std::move(freed));
}

// Ownership passes object by object from one scene to the other, so addresses, components and
// parent links stay as they are and no handlers run. The link to the root's own parent is left to
// the caller.
void World::MoveToScene(SceneObject& root, Scene& scene) {
    Scene& from = *root._scene;
    if (&from == &scene) return;
    ObjectList subtree;
    CollectSubtree(root, subtree);
    for (SceneObject* object : subtree)
        scene.Adopt(from.Release(*object));
}

void World::KeepAcrossLoads(SceneObject& object) {
    // Moving takes only the object and its descendants, so a child would end up in a different
    // scene from its parent.
    if (object.transform().Parent()) {
        _log.Warning("Only root objects can be kept across scene loads: \"" + object.Name() + "\"");
        return;
    }
    MoveToScene(object, _scenes.PersistentScene());
}

// Stops at the first `visit` that returns true. Inactive objects are included. The callback must
// not add or remove objects or components, as both lists are being iterated.
void World::VisitLiveComponents(const std::function<bool(Component&)>& visit) const {
    for (Scene* scene : _scenes.ScenesForLookup())
        for (auto& object : scene->_objects) {
            if (!object || object->_destroying) continue;
            for (auto& component : object->_components)
                if (visit(*component)) return;
        }
}

// Takes the first match in scene order, then in the order of the scene's list; inactive objects do
// not count, and no match gives null.
SceneObject* World::FindWithTag(std::string_view tag) const {
    for (Scene* scene : _scenes.ScenesForLookup())
        for (auto& object : scene->_objects)
            if (object && !object->_destroying && object->ActiveInHierarchy() &&
                object->CompareTag(tag))
                return object.get();
    return nullptr;
}

void World::RemoveSystem(FrameSystem& system) {
    // Only the pointer is taken out; the list does not own the systems.
    _systems.erase(std::remove(_systems.begin(), _systems.end(), &system), _systems.end());
}

// The frame -----------------------------------------------------------------------------

void World::Frame(double realDelta) {
    if (_quit) return;
    // The frame is one dispatch: what its handlers destroy is freed, and a quit they ask for
    // is carried out, as it ends.
    DispatchScope dispatch;
    using Clock = std::chrono::steady_clock;
    auto Seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    auto frameStart = Clock::now();
    // The frame number moves first, so everything the frame does sees it.
    _time.BeginFrameCount();
    _scenes.DoSceneWork();                                   // 1. scene work: due loads, unloads
    _pointer.Sample();                                       // 2. input
    _time.BeginFrame(realDelta);                             // 3. time
    RunFirstFrameHandlers();                                 // 4. first-frame handlers
    RunFixedSteps();                                         // 5. fixed steps, physics, contacts
    RunTicks(_frameTicks, &Behaviour::Tick, "Tick");         // 6. frame ticks
    _routines.ResumeDue();                                   // 7. timed routines
    RunSystems(&FrameSystem::AdvanceTweens);                 // 8. tweens
    RunTicks(_lateTicks, &Behaviour::LateTick, "LateTick");  // 9. late ticks
    auto renderStart = Clock::now();
    RunSystems(&FrameSystem::Render);  // 10. rendering
    auto renderEnd = Clock::now();
    EndOfFrame();  // 11. destructions, prefs saved
    _lastTiming.render = Seconds(renderEnd - renderStart);
    _lastTiming.simulation = Seconds(Clock::now() - frameStart) - _lastTiming.render;
}

void World::RunFixedSteps() {
    // Each step: fixed ticks, then the physics step, which ends with its contact reports.
    while (_time.BeginFixedStep()) {
        // Each step is a walk of its own, so behaviours added or removed in one step are settled
        // in the list before the next.
        RunTicks(_fixedTicks, &Behaviour::FixedTick, "FixedTick");
        RunSystems(&FrameSystem::PhysicsStep);
    }
    _time.EndFixedSteps();
}

void World::RunTicks(TickList& list, void (Behaviour::*tick)(), const char* handler) {
    list.Run([&](Behaviour& b) { CallHandler(_log, b, handler, [&] { (b.*tick)(); }); });
}

void World::RunSystems(void (FrameSystem::*phase)(World&)) {
    // By index: a system may add another while it runs.
    for (size_t i = 0; i < _systems.size(); ++i)
        (_systems[i]->*phase)(*this);
}

void World::RunFirstFrameHandlers() {
    if (_waitingFirstFrame.empty()) return;
    // Behaviours that start running during this phase wait for the next frame's.
    _firstFrameBatch.swap(_waitingFirstFrame);
    // Dead references must go before the sort, whose comparison dereferences them.
    std::erase_if(_firstFrameBatch, [](const Ref<Behaviour>& ref) { return !ref; });
    std::sort(
        _firstFrameBatch.begin(), _firstFrameBatch.end(),
        [](const Ref<Behaviour>& a, const Ref<Behaviour>& b) { return EntryOf(*a) < EntryOf(*b); });
    for (const Ref<Behaviour>& ref : _firstFrameBatch) {
        Behaviour* behaviour = ref.Get();
        if (!behaviour) continue;
        // Cleared even when the behaviour is no longer running. It then loses its place here with
        // _started still false, and StartRunning queues it again when it is next enabled.
        behaviour->_waitingFirstFrame = false;
        if (!behaviour->_running || behaviour->_started) continue;
        behaviour->_started = true;
        CallHandler(_log, *behaviour, "OnFirstFrame", [&] { behaviour->OnFirstFrame(); });
        // If OnFirstFrame disabled the behaviour, it stays off the lists, and StartRunning adds it
        // directly later because _started is set. If it was disabled and enabled again, it is
        // already listed and this does nothing.
        if (ref && behaviour->_running) SetTickLists(*behaviour, true);
    }
    // Emptied so that the next swap gives _waitingFirstFrame an empty list.
    _firstFrameBatch.clear();
}

void World::EndOfFrame() {
    if (!_delayedDestroy.empty()) {
        double now = _time.GameTime();
        // Both passes compare with the same `now`, so exactly the entries moved to the pending
        // list are erased from this one.
        for (const DelayedDestroy& delayed : _delayedDestroy)
            if (delayed.due <= now + TIME_EPSILON) _pendingDestroy.push_back(delayed.object);
        std::erase_if(_delayedDestroy,
                      [&](const DelayedDestroy& d) { return d.due <= now + TIME_EPSILON; });
    }
    // Destruction handlers may ask for more destructions; they are carried out too.
    while (!_pendingDestroy.empty()) {
        // Swapped out so that handlers can add to _pendingDestroy while the batch is walked.
        // Rounds repeat until one asks for nothing more.
        _destroyBatch.swap(_pendingDestroy);
        for (ObjectHandle handle : _destroyBatch)
            DestroyImmediate(detail::ResolveHandle(handle));
        _destroyBatch.clear();
    }
    _prefs.SaveIfChanged();
}

void World::Quit() {
    // Set on entry: a quit handler that asks to quit again must not start a second quit.
    if (_quit || _quitQueued) return;
    if (IsDispatching()) {
        // Asked for by a handler: the walks in progress still read the scenes quit frees.
        _quitQueued = true;
        RunAtSafePoint([this] {
            _quitQueued = false;
            Quit();
        });
        return;
    }
    _quit = true;
    DispatchScope dispatch;
    std::vector<Ref<Behaviour>> behaviours;
    for (Scene* scene : _scenes.ScenesForLookup())
        for (SceneObject* object : scene->Objects())
            for (auto& component : object->_components)
                if (auto* behaviour = dynamic_cast<Behaviour*>(component.get());
                    behaviour && behaviour->_created)
                    behaviours.emplace_back(behaviour);
    std::sort(
        behaviours.begin(), behaviours.end(),
        [](const Ref<Behaviour>& a, const Ref<Behaviour>& b) { return EntryOf(*a) < EntryOf(*b); });
    for (const Ref<Behaviour>& ref : behaviours)
        if (Behaviour* behaviour = ref.Get())
            CallHandler(_log, *behaviour, "OnApplicationQuit",
                        [&] { behaviour->OnApplicationQuit(); });
    _scenes.UnloadAllForQuit();
    _pendingDestroy.clear();
    _delayedDestroy.clear();
    _prefs.Save();
}

// Routines ------------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Behaviour& owner, Routine routine) {
    // A component being destroyed has had its routines stopped; a new one would outlive it.
    if (owner._destroying || owner.sceneObject()._destroying) {
        _log.Warning("A routine cannot start on a component being destroyed: " +
                     ComponentLabel(owner));
        return {};
    }
    // Only the object's activity counts: a disabled behaviour on an active object may start a
    // routine. In the same way StopRunning alone leaves routines going, while deactivating the
    // object ends them.
    if (!owner.sceneObject().ActiveInHierarchy()) {
        _log.Warning("A routine cannot start on an inactive object: " + ComponentLabel(owner));
        return {};
    }
    return _routines.Start(owner, std::move(routine));
}

void World::StopRoutine(RoutineHandle handle) {
    _routines.Stop(handle);
}

void World::StopAllRoutines(const Behaviour& owner) {
    _routines.StopAll(owner);
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
    return _routines.IsRunning(handle);
}

}  // namespace engine
