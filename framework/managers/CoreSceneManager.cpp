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

// The listeners waiting in one world, owned by that world as one of its services: they go
// with it, so none outlives the world it is subscribed in. The runtime's notification lists
// hold delegates to them that are skipped once a listener is freed.
class WaitingListeners : public engine::FrameSystem {
public:
    explicit WaitingListeners(engine::World&) {}
    ~WaitingListeners() override;

    std::vector<std::unique_ptr<LoadListener>> loads;
    std::vector<std::unique_ptr<UnloadListener>> unloads;
};

WaitingListeners& WaitingIn(engine::World& world) {
    return world.Service<WaitingListeners>();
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

class LoadListener : public engine::Object {
public:
    LoadListener(engine::World& world, int buildIndex, std::vector<uint64_t> openBefore,
                 CoreSceneManager::Callback callback, CoreSceneManager::FailureCallback onFailed)
        : _world(world),
          _buildIndex(buildIndex),
          _openBefore(std::move(openBefore)),
          _callback(std::move(callback)),
          _onFailed(std::move(onFailed)) {}

    // Also when its world lets it go: the world is still whole while its services are freed.
    ~LoadListener() override { Unregister(); }

    void Register() {
        _world.scenes().sceneLoaded.Subscribe<&LoadListener::OnSceneLoaded>(this);
        _world.scenes().sceneLoadFailed.Subscribe<&LoadListener::OnSceneLoadFailed>(this);
    }
    void Unregister() {
        _world.scenes().sceneLoaded.Unsubscribe<&LoadListener::OnSceneLoaded>(this);
        _world.scenes().sceneLoadFailed.Unsubscribe<&LoadListener::OnSceneLoadFailed>(this);
    }

    void OnSceneLoaded(engine::SceneHandle scene, engine::LoadSceneMode) {
        if (!AwaitedScene(scene.BuildIndex(), scene.Id())) return;
        Unregister();
        // Freed when this handler returns; nothing of it is touched after the callback.
        std::unique_ptr<LoadListener> self = TakeWaiting(WaitingIn(_world).loads, this);
        CoreSceneManager::Callback callback = std::move(_callback);
        if (callback) callback();
        CoreSceneManager::sceneLoadingEvent.Invoke(false);
    }

    // A refusal names the build index asked for (-1 for an unknown name) and no scene id, so
    // it matches the listener made just before its own request.
    void OnSceneLoadFailed(const engine::SceneLoadFailure& failure) {
        if (!AwaitedScene(failure.buildIndex, failure.sceneId)) return;
        Unregister();
        std::unique_ptr<LoadListener> self = TakeWaiting(WaitingIn(_world).loads, this);
        CoreSceneManager::FailureCallback onFailed = std::move(_onFailed);
        if (onFailed) onFailed(failure.message);
    }

private:
    bool AwaitedScene(int buildIndex, uint64_t sceneId) const {
        return buildIndex == _buildIndex &&
               std::find(_openBefore.begin(), _openBefore.end(), sceneId) == _openBefore.end();
    }

    engine::World& _world;
    int _buildIndex;
    std::vector<uint64_t> _openBefore;  // ids of scenes of this build index open at the request
    CoreSceneManager::Callback _callback;
    CoreSceneManager::FailureCallback _onFailed;
};

class UnloadListener : public engine::Object {
public:
    UnloadListener(engine::World& world, std::string name, CoreSceneManager::Callback callback)
        : _world(world), _name(std::move(name)), _callback(std::move(callback)) {}
    ~UnloadListener() override { Unregister(); }

    void Register() {
        _world.scenes().sceneUnloaded.Subscribe<&UnloadListener::OnSceneUnloaded>(this);
    }
    void Unregister() {
        _world.scenes().sceneUnloaded.Unsubscribe<&UnloadListener::OnSceneUnloaded>(this);
    }

    void OnSceneUnloaded(engine::SceneHandle scene) {
        if (scene.Name() != _name) return;
        Unregister();
        std::unique_ptr<UnloadListener> self = TakeWaiting(WaitingIn(_world).unloads, this);
        CoreSceneManager::Callback callback = std::move(_callback);
        if (callback) callback();
    }

private:
    engine::World& _world;
    std::string _name;
    CoreSceneManager::Callback _callback;
};

WaitingListeners::~WaitingListeners() = default;  // here, where the listeners are complete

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

void CoreSceneManager::LoadSceneAsync(engine::World& world, int sceneIndex,
                                      engine::LoadSceneMode mode, Callback onLoaded,
                                      FailureCallback onFailed) {
    sceneLoadingEvent.Invoke(true);
    if (onLoaded || onFailed)
        HandleSceneLoadedDelegation(world, sceneIndex, OpenScenesWithBuildIndex(world, sceneIndex),
                                    std::move(onLoaded), std::move(onFailed));
    world.scenes().LoadSceneAsync(sceneIndex, mode);  // a refusal is logged and reported
}

void CoreSceneManager::LoadSceneAsync(engine::World& world, const std::string& name,
                                      engine::LoadSceneMode mode, Callback onLoaded,
                                      FailureCallback onFailed) {
    sceneLoadingEvent.Invoke(true);
    // The build index the listed scene will have (-1 for a name the build does not have).
    int buildIndex = world.scenes().BuildIndexOf(name);
    if (onLoaded || onFailed)
        HandleSceneLoadedDelegation(world, buildIndex, OpenScenesWithBuildIndex(world, buildIndex),
                                    std::move(onLoaded), std::move(onFailed));
    world.scenes().LoadSceneAsync(name, mode);
}

void CoreSceneManager::UnloadSceneAsync(engine::World& world, int index, Callback onUnloaded) {
    sceneLoadingEvent.Invoke(true);
    if (!world.scenes().UnloadSceneAsync(index)) return;
    // Still listed right after the request, so its name can be read now.
    engine::SceneHandle unloading = world.scenes().SceneByBuildIndex(index);
    if (onUnloaded && unloading.IsValid())
        HandleSceneUnloadedDelegation(world, unloading.Name(), std::move(onUnloaded));
}

void CoreSceneManager::UnloadSceneAsync(engine::World& world, const std::string& name,
                                        Callback onUnloaded) {
    sceneLoadingEvent.Invoke(true);
    if (!world.scenes().UnloadSceneAsync(name)) return;
    if (onUnloaded) HandleSceneUnloadedDelegation(world, name, std::move(onUnloaded));
}

bool CoreSceneManager::IsSceneLoaded(engine::World& world, const std::string& name) {
    return world.scenes().SceneByName(name).IsValid();
}

bool CoreSceneManager::IsSceneExist(engine::World& world, int index) {
    return world.scenes().SceneByBuildIndex(index).IsValid();
}

void CoreSceneManager::HandleSceneLoadedDelegation(engine::World& world, int buildIndex,
                                                   std::vector<uint64_t> openBefore,
                                                   Callback onLoaded, FailureCallback onFailed) {
    auto listener = std::make_unique<LoadListener>(world, buildIndex, std::move(openBefore),
                                                   std::move(onLoaded), std::move(onFailed));
    listener->Register();
    WaitingIn(world).loads.push_back(std::move(listener));
}

void CoreSceneManager::HandleSceneUnloadedDelegation(engine::World& world, const std::string& name,
                                                     Callback onUnloaded) {
    auto listener = std::make_unique<UnloadListener>(world, name, std::move(onUnloaded));
    listener->Register();
    WaitingIn(world).unloads.push_back(std::move(listener));
}

// The waiting listeners are not class-level: they went with their world.
void CoreSceneManager::ResetClassState() {
    sceneLoadingEvent.Clear();
}

}  // namespace BriskCore::Managers
