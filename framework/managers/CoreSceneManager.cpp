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

template <class T>
std::unique_ptr<T> TakeWaiting(std::vector<std::unique_ptr<T>>& waiting, T* listener) {
    auto it = std::find_if(waiting.begin(), waiting.end(),
                           [&](const std::unique_ptr<T>& l) { return l.get() == listener; });
    std::unique_ptr<T> taken = std::move(*it);
    waiting.erase(it);
    return taken;
}

class LoadListener : public engine::Object {
public:
    LoadListener(engine::World& world, int buildIndex, std::vector<uint64_t> openBefore,
                 CoreSceneManager::Callback callback, CoreSceneManager::FailureCallback onFailed)
        : _world(&world),
          _buildIndex(buildIndex),
          _openBefore(std::move(openBefore)),
          _callback(std::move(callback)),
          _onFailed(std::move(onFailed)) {}

    void Register() {
        _world->scenes().sceneLoaded.Subscribe<&LoadListener::OnSceneLoaded>(this);
        _world->scenes().sceneLoadFailed.Subscribe<&LoadListener::OnSceneLoadFailed>(this);
    }
    void Unregister() {
        if (engine::World::Current() != _world) return;
        _world->scenes().sceneLoaded.Unsubscribe<&LoadListener::OnSceneLoaded>(this);
        _world->scenes().sceneLoadFailed.Unsubscribe<&LoadListener::OnSceneLoadFailed>(this);
    }

    void OnSceneLoaded(engine::SceneHandle scene, engine::LoadSceneMode) {
        if (!AwaitedScene(scene.BuildIndex(), scene.Id())) return;
        Unregister();
        // Freed when this handler returns; nothing of it is touched after the callback.
        std::unique_ptr<LoadListener> self = TakeWaiting(WaitingLoads(), this);
        CoreSceneManager::Callback callback = std::move(_callback);
        if (callback) callback();
        CoreSceneManager::sceneLoadingEvent.Invoke(false);
    }

    // A refusal names the build index asked for (-1 for an unknown name) and no scene id, so
    // it matches the listener made just before its own request.
    void OnSceneLoadFailed(const engine::SceneLoadFailure& failure) {
        if (!AwaitedScene(failure.buildIndex, failure.sceneId)) return;
        Unregister();
        std::unique_ptr<LoadListener> self = TakeWaiting(WaitingLoads(), this);
        CoreSceneManager::FailureCallback onFailed = std::move(_onFailed);
        if (onFailed) onFailed(failure.message);
    }

private:
    bool AwaitedScene(int buildIndex, uint64_t sceneId) const {
        return buildIndex == _buildIndex &&
               std::find(_openBefore.begin(), _openBefore.end(), sceneId) == _openBefore.end();
    }

    engine::World* _world;
    int _buildIndex;
    std::vector<uint64_t> _openBefore;  // ids of scenes of this build index open at the request
    CoreSceneManager::Callback _callback;
    CoreSceneManager::FailureCallback _onFailed;
};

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

std::vector<uint64_t> OpenScenesWithBuildIndex(engine::World& world, int buildIndex) {
    std::vector<uint64_t> ids;
    engine::SceneManager& scenes = world.scenes();
    for (int i = 0; i < scenes.SceneCount(); ++i) {
        engine::SceneHandle scene = scenes.SceneAt(i);
        if (scene.BuildIndex() == buildIndex) ids.push_back(scene.Id());
    }
    return ids;
}

[[maybe_unused]] const bool g_resetRegistered =
    (engine::ClassState::OnReset(&CoreSceneManager::ResetClassState), true);

}  // namespace

void CoreSceneManager::LoadSceneAsync(int sceneIndex, engine::LoadSceneMode mode, Callback onLoaded,
                                      FailureCallback onFailed) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    sceneLoadingEvent.Invoke(true);
    if (onLoaded || onFailed)
        HandleSceneLoadedDelegation(sceneIndex, OpenScenesWithBuildIndex(*world, sceneIndex),
                                    std::move(onLoaded), std::move(onFailed));
    world->scenes().LoadSceneAsync(sceneIndex, mode);  // a refusal is logged and reported
}

void CoreSceneManager::LoadSceneAsync(const std::string& name, engine::LoadSceneMode mode,
                                      Callback onLoaded, FailureCallback onFailed) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    sceneLoadingEvent.Invoke(true);
    // The build index the listed scene will have (-1 for a name the build does not have).
    int buildIndex = world->scenes().BuildIndexOf(name);
    if (onLoaded || onFailed)
        HandleSceneLoadedDelegation(buildIndex, OpenScenesWithBuildIndex(*world, buildIndex),
                                    std::move(onLoaded), std::move(onFailed));
    world->scenes().LoadSceneAsync(name, mode);
}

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

void CoreSceneManager::HandleSceneLoadedDelegation(int buildIndex, std::vector<uint64_t> openBefore,
                                                   Callback onLoaded, FailureCallback onFailed) {
    auto listener =
        std::make_unique<LoadListener>(*engine::World::Current(), buildIndex, std::move(openBefore),
                                       std::move(onLoaded), std::move(onFailed));
    listener->Register();
    WaitingLoads().push_back(std::move(listener));
}

void CoreSceneManager::HandleSceneUnloadedDelegation(const std::string& name, Callback onUnloaded) {
    auto listener =
        std::make_unique<UnloadListener>(*engine::World::Current(), name, std::move(onUnloaded));
    listener->Register();
    WaitingUnloads().push_back(std::move(listener));
}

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
