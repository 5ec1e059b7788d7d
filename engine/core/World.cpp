/*
 * Runs a game world: creates, copies and destroys scene objects, calls the handlers of their
 * components, and drives frames and coroutine routines. Creation, copying and reactivation all
 * lead to Activate, which calls OnCreation and OnEnabled; StartRunning then queues a behaviour for
 * OnFirstFrame, and only after that does it enter the tick lists that Frame walks. Destroy only
 * queues handles that EndOfFrame carries out, while DestroyImmediate acts at once. Handlers can
 * create, disable or destroy anything, so the code holds Ref or handles across calls and checks
 * them again, and sets its state flags before calling out. Lists being walked are altered only in
 * ways the walk tolerates: holes, appended entries or swapped batches.
 */
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <exception>

namespace engine {

namespace {
// Set by the World constructor and cleared as the last step of its destructor, so World::Current()
// still answers while scenes, routines and services are torn down.
World* g_current = nullptr;
// Delays arrive as floats and times add up in steps: within a microsecond counts as due.
constexpr double TIME_EPSILON = 1e-6;

// Names a component for log messages: a type named Door on an object named Gate reads Door on
// "Gate".
std::string Describe(const Component& component) {
    return component.Type().name + " on \"" + component.sceneObject().Name() + "\"";
}

// Objects are destroyed many times a second (used-up cable fragments): the lists of a
// destruction take their storage from the block pool.
using ObjectList = std::vector<SceneObject*, block_pool::Allocator<SceneObject*>>;

// Collects `root` and its descendants, parents before children.
void CollectSubtree(SceneObject& root, ObjectList& out) {
    // Pushing the object before its children gives two usable orders: forwards, CopyInto finds a
    // parent's active flag settled before its children need it; backwards, DestroyObject reaches
    // children before their parents.
    out.push_back(&root);
    for (Transform* child : root.transform().Children())
        CollectSubtree(child->sceneObject(), out);
}
}  // namespace

// Handlers run game code; a failing one is logged and the frame goes on with the rest.
template <class F>
static void Guarded(World& world, const Component& component, const char* handler, F&& call) {
    // Only exceptions derived from std::exception are caught and logged; others pass on to the
    // caller. The handler name is used only for the message.
    try {
        call();
    } catch (const std::exception& e) {
        world.log().Error(std::string(handler) + " of " + Describe(component) +
                          " failed: " + e.what());
    }
}

// The scene set receives this world while the world is still being constructed, and g_current is
// not set until the body runs.
World::World() : _time(_log), _prefs(_log), _scenes(*this) {
    assert(!g_current && "one world at a time");
    g_current = this;
}

World::~World() {
    // Quit has already unloaded the scenes when _quit is set, so this covers a world that is
    // destroyed without having quit.
    if (!_quit) _scenes.UnloadAllForQuit();
    // Routine frames are owned by this list. Destroying a suspended frame runs the destructors of
    // its locals, so this is done while the services still exist. A null frame belongs to a
    // routine that has already ended.
    for (RoutineState& state : _routines)
        if (state.frame) state.frame.destroy();
    _routines.clear();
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
    // With no scene given, the scene manager chooses the one that new objects go to.
    return CreateObjectIn(_scenes.SceneForNewObjects(), std::move(name));
}

SceneObject& World::CreateObject(std::string name, Scene& scene) {
    return CreateObjectIn(scene, std::move(name));
}

SceneObject& World::CreateObjectIn(Scene& scene, std::string name) {
    // The reference is taken before ownership moves to the scene. It stays good because the move
    // hands over the pointer, not the object itself.
    auto object = std::make_unique<SceneObject>(*this, scene, std::move(name));
    SceneObject& ref = *object;
    scene.Adopt(std::move(object));
    return ref;
}

// Attaches a new component of the given type and, on an active object, runs its handlers before
// returning. On an inactive object the handlers wait until it becomes active. The returned Ref can
// therefore already be empty, when OnCreation or OnEnabled destroyed the component.
Ref<Component> World::AddComponentTo(SceneObject& object, const TypeInfo& type) {
    assert(type.createComponent && "the type has no default constructor or is abstract");
    std::unique_ptr<Component> created = type.createComponent();
    Component& component = *created;
    component._owner = &object;
    component._type = &type;
    // The sequence number breaks ties between components of equal execution order, so those added
    // earlier run earlier.
    component._sequence = _nextSequence++;
    object._components.push_back(std::move(created));
    // Raised on each addition here and each removal in DestroyComponent, so a changed count means
    // a changed component list.
    ++object._componentChanges;
    // Taken before the handlers run: they may destroy it.
    Ref<Component> ref(&component);
    if (object.ActiveInHierarchy() && !object._destroying) Activate({ref});
    return ref;
}

// Builds the key that orders ticks and first-frame and quit handlers: execution order, then
// creation sequence. TickList::Remove rebuilds the same key to find an entry, so neither value may
// change while a behaviour is listed.
World::PhaseEntry World::EntryOf(Behaviour& behaviour) {
    return {behaviour.Type().executionOrder, behaviour._sequence, &behaviour};
}

// Answers from the enabled and active flags, not from _running. A component that is not a
// behaviour has no enabled flag and counts as running whenever its object is active and neither is
// being destroyed.
bool World::IsRunningComponent(const Component& component) {
    const SceneObject& object = component.sceneObject();
    if (object._destroying || component._destroying || !object.ActiveInHierarchy()) return false;
    auto* behaviour = dynamic_cast<const Behaviour*>(&component);
    return !behaviour || behaviour->IsEnabled();
}

// Brings a batch of components to life in execution order. Each one gets OnCreation, if it has not
// had it, and then OnEnabled before the next one gets either: for A and B the calls are
// A.OnCreation, A.OnEnabled, B.OnCreation, B.OnEnabled.
void World::Activate(const std::vector<Ref<Component>>& batch) {
    // During construction the handlers would see half-built objects, so the batch is kept until
    // the outermost ConstructionScope closes and passes it back here.
    if (IsBuilding()) {
        _constructed.insert(_constructed.end(), batch.begin(), batch.end());
        return;
    }
    std::vector<Ref<Component>> ordered;
    ordered.reserve(batch.size());
    // Dead references must go before the sort, whose comparison dereferences every element.
    for (const Ref<Component>& ref : batch)
        if (ref) ordered.push_back(ref);
    std::sort(ordered.begin(), ordered.end(), [](const Ref<Component>& a, const Ref<Component>& b) {
        int orderA = a->Type().executionOrder, orderB = b->Type().executionOrder;
        // Lower execution order first: -10 runs before 0, and two components at 0 run by sequence.
        return orderA != orderB ? orderA < orderB : a->_sequence < b->_sequence;
    });
    for (const Ref<Component>& ref : ordered) {
        // Earlier handlers may have destroyed or deactivated later components.
        Component* component = ref.Get();
        // Skipped components keep _created as it was, so one passed over because its object is
        // inactive still gets OnCreation when a later activation reaches it.
        if (!component) continue;
        SceneObject& object = component->sceneObject();
        if (object._destroying || component->_destroying || !object.ActiveInHierarchy() ||
            object.scene().IsDormant())
            continue;
        auto* behaviour = dynamic_cast<Behaviour*>(component);
        if (!component->_created) {
            // Set before the call, so an activation nested inside OnCreation cannot run it a
            // second time.
            component->_created = true;
            if (behaviour)
                Guarded(*this, *behaviour, "OnCreation", [&] { behaviour->OnCreation(); });
        }
        // OnCreation may have destroyed the component, and its object with it, so the reference is
        // checked before either is touched again.
        if (!behaviour || !ref) continue;
        // OnCreation may also have disabled the behaviour, deactivated its object or already
        // started it running, so all of these are read afresh.
        if (behaviour->_enabled && !behaviour->_running && object.ActiveInHierarchy() &&
            !object._destroying)
            StartRunning(*behaviour);
    }
}

void World::StartRunning(Behaviour& behaviour) {
    // A component on its way out never runs again, whatever its last handlers ask for.
    if (behaviour._running || behaviour._destroying) return;
    // Held because OnEnabled may destroy the behaviour, which leaves the reference parameter
    // unusable.
    Ref<Behaviour> ref(&behaviour);
    // Set before OnEnabled, so a handler that disables its own behaviour gets a matching
    // OnDisabled from StopRunning.
    behaviour._running = true;
    Guarded(*this, behaviour, "OnEnabled", [&] { behaviour.OnEnabled(); });
    if (!ref || !behaviour._running) return;  // the handler destroyed or disabled it
    // One that has had OnFirstFrame goes straight back to ticking. Otherwise it is queued, and the
    // flag keeps it from being queued twice when it is disabled and enabled again before that
    // phase comes.
    if (behaviour._started) {
        SetTickLists(behaviour, true);
    } else if (!behaviour._waitingFirstFrame) {
        behaviour._waitingFirstFrame = true;
        _waitingFirstFrame.push_back(ref);
    }
}

// Stops ticking before OnDisabled runs, and touches nothing after the call, since the handler may
// destroy the behaviour. A queued first-frame entry stays in its list; RunFirstFrameHandlers
// passes over it if the behaviour is still stopped. Routines are not stopped here; callers do that
// where it is wanted.
void World::StopRunning(Behaviour& behaviour) {
    if (!behaviour._running) return;
    behaviour._running = false;
    SetTickLists(behaviour, false);
    Guarded(*this, behaviour, "OnDisabled", [&] { behaviour.OnDisabled(); });
}

void World::SetTickLists(Behaviour& behaviour, bool on) {
    // Makes repeated calls harmless: a behaviour can be switched on by both StartRunning and
    // RunFirstFrameHandlers without being listed twice.
    if (behaviour._ticking == on) return;
    behaviour._ticking = on;
    uint8_t ticks = behaviour.Type().ticks;
    // Only the lists named in the type's tick bits are touched, the same ones for adding and
    // removing.
    auto apply = [&](TickList& list, uint8_t bit) {
        if (!(ticks & bit)) return;
        if (on)
            list.Add(behaviour);
        else
            list.Remove(behaviour);
    };
    apply(_frameTicks, detail::TICK_FRAME);
    apply(_fixedTicks, detail::TICK_FIXED);
    apply(_lateTicks, detail::TICK_LATE);
}

void World::RefreshActiveInHierarchy(SceneObject& object, bool parentActive,
                                     std::vector<SceneObject*>& changed) {
    // An object is active only if its own flag and all its ancestors' flags are on. The walk stops
    // where the result is unchanged: when a parent is switched off, a child that was already off
    // keeps its whole branch out of the changed list.
    bool active = parentActive && object._activeSelf;
    if (active == object._activeInHierarchy) return;
    object._activeInHierarchy = active;
    // Only flags are set here and no handler runs, so by the time ApplyActivityChange calls any,
    // the whole hierarchy is consistent.
    changed.push_back(&object);
    for (Transform* child : object.transform().Children())
        RefreshActiveInHierarchy(child->sceneObject(), active, changed);
}

// Expects the list from one RefreshActiveInHierarchy pass, where every object changed in the same
// direction; that is why the first one's flag can decide for all.
void World::ApplyActivityChange(const std::vector<SceneObject*>& changed) {
    if (changed.empty()) return;
    // References to all components are gathered before the first handler runs, since handlers may
    // destroy objects in the list.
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
        // Deactivating an object ends its behaviours' routines, provided OnDisabled has not
        // destroyed the behaviour.
        if (ref) StopAllRoutines(*behaviour);
    }
}

World::ConstructionScope::ConstructionScope(World& world) : _world(world) {
    // Scopes nest: the overload of Instantiate that takes a position opens one, and the overload
    // it calls opens another, taking the depth from 1 to 2 and back. Handlers run only when it
    // returns to 0.
    ++_world._constructionDepth;
}

World::ConstructionScope::~ConstructionScope() noexcept(false) {
    if (--_world._constructionDepth > 0) return;
    // Swapped out first, because the handlers run below may open scopes of their own and fill
    // _constructed again.
    std::vector<Ref<Component>> batch;
    batch.swap(_world._constructed);
    // When the scope is left by an exception the batch is dropped, so no handlers run on a partly
    // built hierarchy. The destructor is noexcept(false) since Activate may throw.
    if (std::uncaught_exceptions() == 0) _world.Activate(batch);
}

// Forgets the queued components, so closing the scope runs no handlers for them. The list is
// shared by nested scopes, so this drops what outer scopes queued as well.
void World::ConstructionScope::Abandon() {
    _world._constructed.clear();
}

// Creates the objects and components of the copy and links them, but copies no component fields:
// CopyInto does that once remap knows every pair, so a reference to an object met later in the
// walk can still be redirected. It must run inside a ConstructionScope, or handlers would start on
// unfilled components.
SceneObject& World::CopyHierarchy(const SceneObject& original, Scene& scene, RefRemap& remap,
                                  std::vector<std::pair<const Component*, Component*>>& copies) {
    SceneObject& copy = CreateObjectIn(scene, original.Name());
    copy._tag = original._tag;
    copy._activeSelf = original._activeSelf;
    remap.Add(&original, &copy);
    remap.Add(original._transform, copy._transform);
    copies.emplace_back(original._transform, copy._transform);
    // Starts at 1 because the transform comes with the object and was paired above.
    for (size_t i = 1; i < original._components.size(); ++i) {
        const Component& from = *original._components[i];
        if (!from.Type().createComponent) {
            _log.Warning("Instantiate: " + Describe(from) +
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
        // Parent and child links are set directly, with both sides written together and children
        // kept in the original's order.
        childCopy._transform->_parent = copy._transform;
        copy._transform->_children.push_back(childCopy._transform);
    }
    return copy;
}

Ref<SceneObject> World::Instantiate(const SceneObject& original, Transform* parent,
                                    RefRemap* remapOut) {
    // An object placed under a dying parent would miss the destruction already in progress, so the
    // copy is refused and the result is empty.
    if (parent && parent->sceneObject()._destroying) {
        _log.Warning("Instantiate: \"" + original.Name() + "\" cannot be placed under \"" +
                     parent->sceneObject().Name() + "\", which is being destroyed");
        return {};
    }
    Scene& scene = parent ? parent->sceneObject().scene() : _scenes.SceneForNewObjects();
    ConstructionScope scope(*this);
    // The result is built before the scope closes, so a handler that destroys the copy leaves the
    // caller an empty Ref.
    return Ref<SceneObject>(&CopyInto(original, scene, parent, remapOut));
}  // the copy's handlers run here, as the scope closes

Ref<SceneObject> World::Instantiate(const SceneObject& original, Scene& scene, RefRemap* remapOut) {
    ConstructionScope scope(*this);
    return Ref<SceneObject>(&CopyInto(original, scene, nullptr, remapOut));
}

SceneObject& World::CopyInto(const SceneObject& original, Scene& scene, Transform* parent,
                             RefRemap* remapOut) {
    RefRemap localRemap;
    // A caller's map receives the pairs of originals and copies, so it can find the copy of a
    // particular component afterwards.
    RefRemap& remap = remapOut ? *remapOut : localRemap;
    std::vector<std::pair<const Component*, Component*>> copies;
    // The copy is attached to the parent only after this walk, so copying an object under itself
    // does not meet the new copy among the children.
    SceneObject& root = CopyHierarchy(original, scene, remap, copies);
    for (auto& [from, to] : copies)
        from->Type().CopyFields(*from, *to, remap);

    Transform& transform = *root._transform;
    // Done after CopyFields, so these values win. Under a parent the copied local values stand;
    // without one, the original's Position() and Rotation() become the local ones, so a copy of a
    // nested object does not jump.
    if (parent) {
        transform._parent = parent;
        parent->_children.push_back(&transform);
    } else {
        transform._localPosition = original.transform().Position();
        transform._localRotation = original.transform().Rotation();
    }
    // Fresh objects start active; settle the flags from the copied active-self values.
    ObjectList subtree;
    CollectSubtree(root, subtree);
    // Parents come first in the list, so each parent's flag is final when its children read it. An
    // inactive result makes Activate skip the components when the scope closes.
    for (SceneObject* object : subtree) {
        Transform* p = object->_transform->Parent();
        object->_activeInHierarchy =
            object->_activeSelf && (!p || p->sceneObject().ActiveInHierarchy());
    }
    return root;
}

Ref<SceneObject> World::Instantiate(const SceneObject& original, const Vector3& position,
                                    const Quaternion& rotation, Transform* parent) {
    ConstructionScope scope(*this);  // placed before any handler runs
    Ref<SceneObject> copy = Instantiate(original, parent);
    // The copy is empty when the parent was refused.
    if (copy) copy->transform().SetPositionAndRotation(position, rotation);
    return copy;
}

// Queues the destruction for the end of a frame. Zero and negative delays take effect at the end
// of the current one; a delay is counted in game time, so at 2.0 s a delay of 0.5 gives a due time
// of 2.5. Handles are stored, not pointers, because the object may be gone by then.
void World::Destroy(Object* object, float delaySeconds) {
    if (!object) return;
    if (dynamic_cast<Transform*>(object)) {
        _log.Error("A transform cannot be destroyed on its own; destroy its scene object");
        return;
    }
    if (delaySeconds > 0.0f)
        _delayedDestroy.push_back({object->Handle(), _time.FrameGameTime() + delaySeconds});
    else
        _pendingDestroy.push_back(object->Handle());
}

// Destroys at once, running the handlers inside this call. The transform test must precede the
// component test, as a transform is a component too.
void World::DestroyImmediate(Object* object) {
    if (!object) return;
    if (auto* sceneObject = dynamic_cast<SceneObject*>(object)) {
        DestroyObject(*sceneObject);
    } else if (dynamic_cast<Transform*>(object)) {
        _log.Error("A transform cannot be destroyed on its own; destroy its scene object");
    } else if (auto* component = dynamic_cast<Component*>(object)) {
        DestroyComponent(*component);
    } else {
        // Objects that are neither scene objects nor components are offered to each system until
        // one reports that it owned and destroyed it.
        for (size_t i = 0; i < _systems.size(); ++i)
            if (_systems[i]->DestroyOwned(*this, *object)) return;
        _log.Error("\"" + object->Name() +
                   "\" is not owned by a scene and cannot be destroyed here");
    }
}

void World::RunDestructionHandler(Behaviour& behaviour) {
    // A behaviour that never had OnCreation gets no OnDestruction. The second flag, set before the
    // call, keeps it to one call even when component and object destruction overlap.
    if (!behaviour._created || behaviour._destructionHandled) return;
    behaviour._destructionHandled = true;
    Guarded(*this, behaviour, "OnDestruction", [&] { behaviour.OnDestruction(); });
}

void World::DestroyComponent(Component& component) {
    SceneObject& object = component.sceneObject();
    // Goes with its object, or its destruction is under way further up the stack.
    if (object._destroying || component._destroying) return;
    component._destroying = true;
    // Each handler below may destroy the whole object, and this component with it, so the
    // reference is tested after each.
    Ref<Component> ref(&component);
    if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
        StopRunning(*behaviour);
        if (!ref) return;  // its handler destroyed the object, which ran the rest
        StopAllRoutines(*behaviour);
        RunDestructionHandler(*behaviour);
        if (!ref || object._destroying) return;
    }
    // Systems are told while the component is still whole, before it is erased and freed.
    for (FrameSystem* system : _systems)
        system->ObjectDestroyed(*this, component);
    auto& list = object._components;
    auto it =
        std::find_if(list.begin(), list.end(), [&](auto& c) { return c.get() == &component; });
    // The list is searched only now, because handlers may have added or removed components and
    // shifted its position.
    if (it != list.end()) {
        list.erase(it);
        ++object._componentChanges;
    }
}

void World::DestroyObject(SceneObject& root) {
    // A nested request from one of the handlers below ends here. The same flag, set on the whole
    // subtree before any handler runs, stops separate destruction of its objects and components.
    if (root._destroying) return;
    ObjectList subtree;
    CollectSubtree(root, subtree);
    for (SceneObject* object : subtree)
        object->_destroying = true;

    // Children before parents; each object's disabled handlers before its destruction handlers.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject& object = **it;
        // By index with the size read again each time, since a handler may add components to the
        // object. For a root A with child B, the calls run B.OnDisabled, B.OnDestruction,
        // A.OnDisabled, A.OnDestruction, and only then is anything freed.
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

// Frees a subtree without running behaviour handlers; DestroyObject has run them by the time it
// calls this. The subtree is collected here again, so it is the hierarchy as it stands now that is
// released.
void World::FreeObject(SceneObject& root) {
    ObjectList subtree;
    CollectSubtree(root, subtree);
    for (SceneObject* object : subtree) {
        for (FrameSystem* system : _systems) {
            for (auto& component : object->_components)
                system->ObjectDestroyed(*this, *component);
            system->ObjectDestroyed(*this, *object);
        }
    }
    // Only the root needs unlinking from its parent: links inside the subtree disappear with it.
    if (Transform* parent = root._transform->_parent) {
        auto& siblings = parent->_children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), root._transform));
        root._transform->_parent = nullptr;
    }
    // Taken out first, freed together: no destructor sees a half-freed hierarchy.
    std::vector<std::unique_ptr<SceneObject>, block_pool::Allocator<std::unique_ptr<SceneObject>>>
        freed;
    freed.reserve(subtree.size());
    for (SceneObject* object : subtree)
        freed.push_back(object->_scene->Release(*object));
}

// Moves ownership of the whole subtree from one scene to the other. The objects stay at the same
// addresses, so pointers and links between them hold. The parent link of the root is left alone.
void World::MoveToScene(SceneObject& root, Scene& scene) {
    Scene& from = *root._scene;
    if (&from == &scene) return;
    ObjectList subtree;
    CollectSubtree(root, subtree);
    for (SceneObject* object : subtree)
        scene.Adopt(from.Release(*object));
}

void World::KeepAcrossLoads(SceneObject& object) {
    // Moving a child alone would leave it owned by a different scene than its parent.
    if (object.transform().Parent()) {
        _log.Warning("Only root objects can be kept across scene loads: \"" + object.Name() + "\"");
        return;
    }
    MoveToScene(object, _scenes.PersistentScene());
}

void World::VisitLiveComponents(const std::function<bool(Component&)>& visit) const {
    // Visits components of inactive objects too, and stops as soon as visit returns true. The
    // lists are walked in place, so visit must not add or remove objects or components.
    for (Scene* scene : _scenes.ScenesForLookup())
        for (auto& object : scene->_objects) {
            if (!object || object->_destroying) continue;
            for (auto& component : object->_components)
                if (visit(*component)) return;
        }
}

SceneObject* World::FindWithTag(std::string_view tag) const {
    // Returns the first match in scene lookup order. Inactive objects and those being destroyed
    // are not found, and no match gives null.
    for (Scene* scene : _scenes.ScenesForLookup())
        for (auto& object : scene->_objects)
            if (object && !object->_destroying && object->ActiveInHierarchy() &&
                object->CompareTag(tag))
                return object.get();
    return nullptr;
}

void World::RemoveSystem(FrameSystem& system) {
    _systems.erase(std::remove(_systems.begin(), _systems.end(), &system), _systems.end());
}

// Tick lists ----------------------------------------------------------------------------

void World::TickList::Add(Behaviour& behaviour) {
    PhaseEntry entry = EntryOf(behaviour);
    // Inserting now would shift entries under the walk's index, so the newcomer waits in _added
    // and is first called in the next walk.
    if (_walking > 0) {
        _added.push_back(entry);
        return;
    }
    _entries.insert(std::upper_bound(_entries.begin(), _entries.end(), entry), entry);
}

void World::TickList::Remove(Behaviour& behaviour) {
    PhaseEntry entry = EntryOf(behaviour);
    // An entry added during this walk is still in _added and can simply be dropped. A behaviour
    // switched off and on again has a hole in _entries and its live entry here, so this list is
    // searched first.
    auto added = std::find_if(_added.begin(), _added.end(),
                              [&](const PhaseEntry& e) { return e.behaviour == &behaviour; });
    if (added != _added.end()) {
        _added.erase(added);
        return;
    }
    auto it = std::lower_bound(_entries.begin(), _entries.end(), entry);
    if (it == _entries.end() || it->behaviour != &behaviour) return;
    if (_walking > 0) {
        // Only the pointer is cleared; the order and sequence stay, so the list remains sorted for
        // later binary searches during the walk.
        it->behaviour = nullptr;  // a hole, compacted when the walk ends
        _holes = true;
    } else {
        _entries.erase(it);
    }
}

void World::TickList::Settle() {
    // Holes go before additions come in, because a behaviour removed and added again in one walk
    // has the same key in both.
    if (_holes) {
        _entries.erase(std::remove_if(_entries.begin(), _entries.end(),
                                      [](const PhaseEntry& e) { return e.behaviour == nullptr; }),
                       _entries.end());
        _holes = false;
    }
    // Each entry is put at its sorted place, so the order in which handlers added them does not
    // matter.
    for (const PhaseEntry& entry : _added)
        _entries.insert(std::upper_bound(_entries.begin(), _entries.end(), entry), entry);
    _added.clear();
}

template <class F>
void World::TickList::Run(F&& call) {
    // Counts nested walks, so only the outermost one settles the list. Being a destructor, it does
    // so even when a handler's exception leaves the loop.
    struct Walk {
        TickList& list;
        explicit Walk(TickList& l) : list(l) { ++list._walking; }
        ~Walk() {
            if (--list._walking == 0) list.Settle();
        }
    } walk(*this);
    // By index: entries that handlers add wait in _added, removals only leave holes.
    for (size_t i = 0; i < _entries.size(); ++i)
        if (Behaviour* behaviour = _entries[i].behaviour) call(*behaviour);
}

// The frame -----------------------------------------------------------------------------

void World::Frame(double realDelta) {
    // After Quit the scenes are unloaded, and further frames do nothing.
    if (_quit) return;
    _time.BeginFrameCount();
    _scenes.DoSceneWork();            // 1 finish due loads and unloads
    _pointer.Sample();                // 2 input
    _time.BeginFrame(realDelta);      // 3 time
    // Comes before the ticks, so a behaviour has had OnFirstFrame before its first tick and can
    // tick in the same frame. One created during Tick of frame 10 gets both in frame 11.
    RunFirstFrameHandlers();          // 4
    // Runs no, one or several steps per frame, as the clock decides; each finishes its fixed ticks
    // before the systems step physics.
    while (_time.BeginFixedStep()) {  // 5
        _fixedTicks.Run(
            [&](Behaviour& b) { Guarded(*this, b, "FixedTick", [&] { b.FixedTick(); }); });
        // The size is read again on each pass, so systems appended during a step are reached too.
        for (size_t i = 0; i < _systems.size(); ++i)
            _systems[i]->PhysicsStep(*this);
    }
    _time.EndFixedSteps();
    _frameTicks.Run([&](Behaviour& b) { Guarded(*this, b, "Tick", [&] { b.Tick(); }); });  // 6
    ResumeRoutines();                                                                      // 7
    for (size_t i = 0; i < _systems.size(); ++i)
        _systems[i]->AdvanceTweens(*this);  // 8
    _lateTicks.Run(
        [&](Behaviour& b) { Guarded(*this, b, "LateTick", [&] { b.LateTick(); }); });  // 9
    for (size_t i = 0; i < _systems.size(); ++i)
        _systems[i]->Render(*this);  // 10
    // Destruction comes after rendering, so an object queued during the frame is still drawn in
    // it.
    EndOfFrame();                    // 11
}

void World::RunFirstFrameHandlers() {
    if (_waitingFirstFrame.empty()) return;
    // Behaviours that start running during this phase wait for the next frame's.
    _firstFrameBatch.swap(_waitingFirstFrame);
    // The sort dereferences every entry, so those whose behaviour is gone are removed first.
    std::erase_if(_firstFrameBatch, [](const Ref<Behaviour>& ref) { return !ref; });
    std::sort(
        _firstFrameBatch.begin(), _firstFrameBatch.end(),
        [](const Ref<Behaviour>& a, const Ref<Behaviour>& b) { return EntryOf(*a) < EntryOf(*b); });
    for (const Ref<Behaviour>& ref : _firstFrameBatch) {
        Behaviour* behaviour = ref.Get();
        if (!behaviour) continue;
        // Cleared even when the behaviour is skipped as not running, so that enabling it later can
        // queue it again.
        behaviour->_waitingFirstFrame = false;
        if (!behaviour->_running || behaviour->_started) continue;
        // Set before the handler: if OnFirstFrame disables and enables its own behaviour,
        // StartRunning takes the ticking path instead of queueing a second first frame.
        behaviour->_started = true;
        Guarded(*this, *behaviour, "OnFirstFrame", [&] { behaviour->OnFirstFrame(); });
        // The handler may have destroyed or disabled the behaviour, in which case it must not
        // start ticking.
        if (ref && behaviour->_running) SetTickLists(*behaviour, true);
    }
    _firstFrameBatch.clear();
}

void World::EndOfFrame() {
    if (!_delayedDestroy.empty()) {
        // The same tolerance is used for choosing and for erasing, so each entry is either queued
        // or kept, never both. With a due time of 2.5, a frame at 2.4999995 already counts.
        double now = _time.GameTime();
        for (const DelayedDestroy& delayed : _delayedDestroy)
            if (delayed.due <= now + TIME_EPSILON) _pendingDestroy.push_back(delayed.object);
        std::erase_if(_delayedDestroy,
                      [&](const DelayedDestroy& d) { return d.due <= now + TIME_EPSILON; });
    }
    // Destruction handlers may ask for more destructions; they are carried out too.
    while (!_pendingDestroy.empty()) {
        // Swapping keeps the walked batch fixed while handlers push into the empty
        // _pendingDestroy. The loop ends when a round adds nothing more.
        _destroyBatch.swap(_pendingDestroy);
        for (ObjectHandle handle : _destroyBatch)
            DestroyImmediate(detail::ResolveHandle(handle));
        _destroyBatch.clear();
    }
    // After the destructions, so preferences changed by their handlers are saved in the same
    // frame.
    _prefs.SaveIfChanged();
}

void World::Quit() {
    // Set on entry: a quit handler that asks to quit again must not start a second quit.
    if (_quit) return;
    _quit = true;
    // References are collected before any handler runs, since quit handlers may destroy objects.
    // Behaviours that never had OnCreation are left out.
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
            Guarded(*this, *behaviour, "OnApplicationQuit",
                    [&] { behaviour->OnApplicationQuit(); });
    _scenes.UnloadAllForQuit();
    // Unloading may have queued more destructions; no later frame will carry them out, so they are
    // dropped. Preferences are saved last to include changes made by the unloading handlers.
    _pendingDestroy.clear();
    _delayedDestroy.clear();
    _prefs.Save();
}

// Routines ------------------------------------------------------------------------------

RoutineHandle World::StartRoutine(Behaviour& owner, Routine routine) {
    // A component being destroyed has had its routines stopped; a new one would outlive it.
    if (owner._destroying || owner.sceneObject()._destroying) {
        _log.Warning("A routine cannot start on a component being destroyed: " + Describe(owner));
        return {};
    }
    // Matches ApplyActivityChange, which stops the routines of an object that becomes inactive.
    if (!owner.sceneObject().ActiveInHierarchy()) {
        _log.Warning("A routine cannot start on an inactive object: " + Describe(owner));
        return {};
    }
    // From here the world owns the coroutine frame and must destroy it when the routine ends. An
    // empty routine gives an empty handle.
    Routine::Handle frame = routine.Release();
    if (!frame) return {};
    uint64_t id = _nextRoutineId++;
    _routines.push_back(RoutineState{id, &owner, owner.Handle(), frame, {}, 0, 0.0});
    // The first step runs at once, up to the first suspension. A routine that finishes in it still
    // returns a valid handle, for which IsRoutineRunning says false.
    Resume(_routines.back());
    return {id};
}

bool World::Resume(RoutineState& stateAtStart) {
    // The vector may grow while the routine runs (it can start routines): find it again after.
    uint64_t id = stateAtStart.id;
    // The frame handle is copied out because the passed reference may dangle once the list grows.
    Routine::Handle frame = stateAtStart.frame;
    // Tells StopRoutine that this frame is executing and may only be marked for stopping.
    stateAtStart.resuming = true;
    frame.resume();

    // The entry is still there: ended routines keep their place until ResumeRoutines removes them
    // after its walk.
    auto it = std::find_if(_routines.begin(), _routines.end(),
                           [&](const RoutineState& s) { return s.id == id; });
    RoutineState& state = *it;
    state.resuming = false;
    // A routine asked to stop during its own step is ended here, at its suspension, just like one
    // that ran to its end.
    if (frame.done() || state.stopRequested) {
        if (frame.promise().failure) {
            try {
                std::rethrow_exception(frame.promise().failure);
            } catch (const std::exception& e) {
                // The owner may have been destroyed during the step, so it is looked up by handle
                // and not through the stored pointer.
                if (Object* owner = detail::ResolveHandle(state.ownerHandle))
                    _log.Error("Routine of " + Describe(static_cast<Behaviour&>(*owner)) +
                               " failed: " + e.what());
                else
                    _log.Error(std::string("Routine failed: ") + e.what());
            } catch (...) {
                _log.Error("Routine failed");
            }
        }
        frame.destroy();
        // A null frame marks the entry as ended and leaves removal to the end of ResumeRoutines.
        state.frame = nullptr;
        return false;
    }
    // The wait is measured from this suspension, on the real clock for RealSeconds and on game
    // time otherwise. A one-second scaled wait begun at 5.0 is due once game time reaches 6.0,
    // less the tolerance.
    state.wait = frame.promise().wait;
    state.waitFrame = _time.FrameCount();
    state.waitStart =
        state.wait.kind == RoutineWaitKind::RealSeconds ? _time.RealTime() : _time.FrameGameTime();
    return true;
}

void World::ResumeRoutines() {
    if (_routines.empty()) return;
    _walkingRoutines = true;
    int64_t frame = _time.FrameCount();
    // By index: routines started meanwhile are appended and wait at least for the next frame.
    for (size_t i = 0; i < _routines.size(); ++i) {
        RoutineState& state = _routines[i];
        // An entry that suspended in this same frame is passed over, so even a wait of None
        // resumes in the next frame at the earliest.
        if (!state.frame || state.stopRequested || state.waitFrame >= frame) continue;
        bool due = false;
        switch (state.wait.kind) {
            case RoutineWaitKind::None:
            case RoutineWaitKind::Frame:
                due = true;
                break;
            case RoutineWaitKind::ScaledSeconds:
                due = _time.GameTime() - state.waitStart >= state.wait.seconds - TIME_EPSILON;
                break;
            case RoutineWaitKind::RealSeconds:
                due = _time.RealTime() - state.waitStart >= state.wait.seconds - TIME_EPSILON;
                break;
            case RoutineWaitKind::Routine:
                // A waited routine that ends earlier in this walk releases its waiter in the same
                // frame; one placed later in the list releases it in the next.
                due = !IsRoutineRunning(state.wait.routine);
                break;
        }
        // The state reference must not be used after this call, as the resumed routine may start
        // others and make the list reallocate.
        if (due) Resume(state);
    }
    _walkingRoutines = false;
    // Removal waits until the walk is over, so indices stay valid and Resume can find its entry.
    std::erase_if(_routines, [](const RoutineState& s) { return !s.frame; });
}

void World::StopRoutine(RoutineHandle handle) {
    // An empty handle, or one whose routine has already ended, does nothing.
    if (!handle) return;
    for (RoutineState& state : _routines) {
        if (state.id != handle.id || !state.frame) continue;
        // A routine whose step is running (perhaps with others nested inside it) ends when it
        // next suspends: its frame cannot be destroyed under it.
        if (state.resuming) {
            state.stopRequested = true;
        } else {
            // Destroying a suspended frame runs the destructors of its locals at once. The entry
            // stays, with no frame, so a caller walking the list is not disturbed.
            state.frame.destroy();
            state.frame = nullptr;
        }
        return;
    }
}

void World::StopAllRoutines(const Behaviour& owner) {
    // Both pointer and handle must match: a new behaviour may be given the address of a freed one,
    // and only the handle tells them apart.
    for (RoutineState& state : _routines)
        if (state.frame && state.owner == &owner && state.ownerHandle == owner.Handle())
            StopRoutine({state.id});
}

bool World::IsRoutineRunning(RoutineHandle handle) const {
    if (!handle) return false;
    // A routine asked to stop counts as ended even while its last step is still running. An id no
    // longer in the list has ended and been removed.
    for (const RoutineState& state : _routines)
        if (state.id == handle.id) return state.frame && !state.stopRequested;
    return false;
}

}  // namespace engine
