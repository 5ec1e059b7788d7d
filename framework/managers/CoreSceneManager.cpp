/*
 * Turns the runtime's scene notifications into one-shot callbacks per request. A load or unload
 * raises the loading event, asks the current world and, if the request is accepted and carries a
 * callback, subscribes a listener and puts it on a waiting list. When the matching scene is
 * reported, the listener unsubscribes, leaves the list and runs the callback; a load listener then
 * raises false. Without a current world a request does nothing, not even raise the event.
 */
#include "framework/managers/CoreSceneManager.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/ClassState.h"
#include "engine/world/World.h"

namespace BriskCore::Managers {

namespace {

class LoadListener;
class UnloadListener;

// The waiting listeners, owned here; the runtime's notification lists hold delegates to them
// that are skipped once a listener is freed. The lists are never destroyed: listeners still
// waiting at exit are engine objects and must not outlive the object table.
std::vector<std::unique_ptr<LoadListener>>& WaitingLoads() {
    static auto& listeners = *new std::vector<std::unique_ptr<LoadListener>>();
    return listeners;
}
std::vector<std::unique_ptr<UnloadListener>>& WaitingUnloads() {
    static auto& listeners = *new std::vector<std::unique_ptr<UnloadListener>>();
    return listeners;
}

// Hands ownership of a waiting listener to the caller. The listener must be in the list, since the
// search result is dereferenced directly.
template <class T>
std::unique_ptr<T> TakeWaiting(std::vector<std::unique_ptr<T>>& waiting, T* listener) {
    auto it = std::find_if(waiting.begin(), waiting.end(),
                           [&](const std::unique_ptr<T>& l) { return l.get() == listener; });
    // Moved out before the erase, so the erase destroys an empty pointer and not the listener,
    // whose handler is still running.
    std::unique_ptr<T> taken = std::move(*it);
    waiting.erase(it);
    return taken;
}

// One waiting load: it filters scene-loaded reports by build index and by the ids open before the
// request, and acts once. Say a scene with index 3 and id 10 is open and index 3 is requested
// again as id 11: the report for 10 is ignored, the one for 11 runs the callback.
class LoadListener : public engine::Object {
public:
    LoadListener(engine::World& world, int buildIndex, std::vector<uint64_t> openBefore,
                 CoreSceneManager::Callback callback)
        : _world(&world),
          _buildIndex(buildIndex),
          _openBefore(std::move(openBefore)),
          _callback(std::move(callback)) {}

    void Register() { _world->scenes().sceneLoaded.Subscribe<&LoadListener::OnSceneLoaded>(this); }
    // The stored world is only compared until it proves to be the current one; after a world
    // change the pointer may refer to nothing alive and must not be followed.
    void Unregister() {
        if (engine::World::Current() == _world)
            _world->scenes().sceneLoaded.Unsubscribe<&LoadListener::OnSceneLoaded>(this);
    }

    void OnSceneLoaded(engine::SceneHandle scene, engine::LoadSceneMode) {
        if (scene.BuildIndex() != _buildIndex) return;
        if (std::find(_openBefore.begin(), _openBefore.end(), scene.Id()) != _openBefore.end())
            return;
        // Unsubscribing and leaving the list come before the callback, which may request more
        // scenes and so add listeners to that same list.
        Unregister();
        // Freed when this handler returns; nothing of it is touched after the callback.
        std::unique_ptr<LoadListener> self = TakeWaiting(WaitingLoads(), this);
        CoreSceneManager::Callback callback = std::move(_callback);
        if (callback) callback();
        CoreSceneManager::sceneLoadingEvent.Invoke(false);
    }

private:
    engine::World* _world;
    int _buildIndex;
    std::vector<uint64_t> _openBefore;  // ids of scenes of this build index open at the request
    CoreSceneManager::Callback _callback;
};

// One waiting unload: it completes on the first report of its name, in the same order as a load,
// but raises no loading event afterwards.
class UnloadListener : public engine::Object {
public:
    UnloadListener(engine::World& world, std::string name, CoreSceneManager::Callback callback)
        : _world(&world), _name(std::move(name)), _callback(std::move(callback)) {}

    void Register() {
        _world->scenes().sceneUnloaded.Subscribe<&UnloadListener::OnSceneUnloaded>(this);
    }
    void Unregister() {
        if (engine::World::Current() == _world)
            _world->scenes().sceneUnloaded.Unsubscribe<&UnloadListener::OnSceneUnloaded>(this);
    }

    void OnSceneUnloaded(engine::SceneHandle scene) {
        if (scene.Name() != _name) return;
        Unregister();
        std::unique_ptr<UnloadListener> self = TakeWaiting(WaitingUnloads(), this);
        CoreSceneManager::Callback callback = std::move(_callback);
        if (callback) callback();
    }

private:
    engine::World* _world;
    std::string _name;
    CoreSceneManager::Callback _callback;
};

// Scenes still loading are included, as they are listed from the request on. Of two quick requests
// for one index, the second thus has the first one's scene in its list and does not complete on
// it.
std::vector<uint64_t> OpenScenesWithBuildIndex(engine::World& world, int buildIndex) {
    std::vector<uint64_t> ids;
    engine::SceneManager& scenes = world.scenes();
    for (int i = 0; i < scenes.SceneCount(); ++i) {
        engine::SceneHandle scene = scenes.SceneAt(i);
        if (scene.BuildIndex() == buildIndex) ids.push_back(scene.Id());
    }
    return ids;
}

// Registers the reset during static initialization; the comma expression only gives the variable a
// value.
[[maybe_unused]] const bool g_resetRegistered =
    (engine::ClassState::OnReset(&CoreSceneManager::ResetClassState), true);

}  // namespace

void CoreSceneManager::LoadSceneAsync(int sceneIndex, engine::LoadSceneMode mode,
                                      Callback onLoaded) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    sceneLoadingEvent.Invoke(true);
    // Taken before the request: the requested scene is listed at once, so a later snapshot would
    // hold its id and the listener would ignore the scene it waits for.
    std::vector<uint64_t> openBefore = OpenScenesWithBuildIndex(*world, sceneIndex);
    if (!world->scenes().LoadSceneAsync(sceneIndex, mode)) return;  // refused and logged
    if (onLoaded)
        HandleSceneLoadedDelegation(sceneIndex, std::move(openBefore), std::move(onLoaded));
}

void CoreSceneManager::LoadSceneAsync(const std::string& name, engine::LoadSceneMode mode,
                                      Callback onLoaded) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    sceneLoadingEvent.Invoke(true);
    // The index is looked up by name here because the requested scene is not listed yet.
    std::vector<uint64_t> openBefore =
        OpenScenesWithBuildIndex(*world, world->scenes().BuildIndexOf(name));
    if (!world->scenes().LoadSceneAsync(name, mode)) return;
    // Listed at once, so the open scene of that name gives the build index to wait for.
    engine::SceneHandle listed = world->scenes().SceneByName(name);
    if (onLoaded && listed.IsValid())
        HandleSceneLoadedDelegation(listed.BuildIndex(), std::move(openBefore),
                                    std::move(onLoaded));
}

// The request goes by index but the listener matches by name, so the name is fetched in between.
void CoreSceneManager::UnloadSceneAsync(int index, Callback onUnloaded) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    sceneLoadingEvent.Invoke(true);
    if (!world->scenes().UnloadSceneAsync(index)) return;
    // Still listed right after the request, so its name can be read now.
    engine::SceneHandle unloading = world->scenes().SceneByBuildIndex(index);
    if (onUnloaded && unloading.IsValid())
        HandleSceneUnloadedDelegation(unloading.Name(), std::move(onUnloaded));
}

void CoreSceneManager::UnloadSceneAsync(const std::string& name, Callback onUnloaded) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    sceneLoadingEvent.Invoke(true);
    if (!world->scenes().UnloadSceneAsync(name)) return;
    if (onUnloaded) HandleSceneUnloadedDelegation(name, std::move(onUnloaded));
}

bool CoreSceneManager::IsSceneLoaded(const std::string& name) {
    engine::World* world = engine::World::Current();
    return world && world->scenes().SceneByName(name).IsValid();
}

bool CoreSceneManager::IsSceneExist(int index) {
    engine::World* world = engine::World::Current();
    return world && world->scenes().SceneByBuildIndex(index).IsValid();
}

// The callers have made sure there is a current world. Moving the pointer into the list leaves the
// listener's address, which the subscription uses, unchanged.
void CoreSceneManager::HandleSceneLoadedDelegation(int buildIndex, std::vector<uint64_t> openBefore,
                                                   Callback onLoaded) {
    auto listener = std::make_unique<LoadListener>(*engine::World::Current(), buildIndex,
                                                   std::move(openBefore), std::move(onLoaded));
    listener->Register();
    WaitingLoads().push_back(std::move(listener));
}

void CoreSceneManager::HandleSceneUnloadedDelegation(const std::string& name, Callback onUnloaded) {
    auto listener =
        std::make_unique<UnloadListener>(*engine::World::Current(), name, std::move(onUnloaded));
    listener->Register();
    WaitingUnloads().push_back(std::move(listener));
}

// Listeners unsubscribe before the lists free them, and their callbacks are dropped without being
// called.
void CoreSceneManager::ResetClassState() {
    sceneLoadingEvent.Clear();
    for (auto& listener : WaitingLoads())
        listener->Unregister();
    for (auto& listener : WaitingUnloads())
        listener->Unregister();
    WaitingLoads().clear();
    WaitingUnloads().clear();
}

}  // namespace BriskCore::Managers
