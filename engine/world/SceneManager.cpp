#include "engine/world/SceneManager.h"

#include <algorithm>
#include <exception>

#include "engine/core/SafePoint.h"
#include "engine/world/World.h"

namespace engine {

// The persistent scene is made in the body: _nextSceneId is declared after _persistent, so it
// holds its first value only once the members are initialised.
SceneManager::SceneManager(World& world) : _world(world) {
    _persistent = std::make_unique<Scene>(_nextSceneId++, "Persistent", -1);
    _persistent->_loaded = true;
}

SceneManager::~SceneManager() = default;

namespace {
// Passes over a going scene's roots before its handlers are taken to be respawning objects
// into it for good; far above what any honest chain of destruction handlers makes.
constexpr int UNLOAD_PASSES = 64;

// Destroying one root can destroy others through its handlers: hold references, not pointers.
// A root that a handler has moved to another scene (kept across loads) stays there. Returns
// whether there was any root to destroy.
bool DestroyRoots(World& world, const Scene& scene) {
    std::vector<Ref<SceneObject>> roots;
    for (SceneObject* root : scene.RootObjects())
        roots.emplace_back(root);
    for (const Ref<SceneObject>& root : roots)
        if (SceneObject* object = root.Get(); object && &object->scene() == &scene)
            world.DestroyImmediate(object);
    return !roots.empty();
}
}  // namespace

void SceneManager::SetBuildList(std::vector<BuildListEntry> entries, std::string origin) {
    _buildList = std::move(entries);
    _buildListOrigin = std::move(origin);
}

int SceneManager::BuildIndexOf(std::string_view name) const {
    for (size_t i = 0; i < _buildList.size(); ++i)
        if (_buildList[i].name == name) return int(i);
    return -1;
}

// Doubles as the range check for build indices. The pointer leads into the build list and lasts
// only until that list is replaced.
const std::string* SceneManager::BuildSceneName(int buildIndex) const {
    if (buildIndex < 0 || buildIndex >= int(_buildList.size())) return nullptr;
    return &_buildList[buildIndex].name;
}

Scene& SceneManager::ListScene(std::string name, int buildIndex) {
    _open.push_back(std::make_unique<Scene>(_nextSceneId++, std::move(name), buildIndex));
    return *_open.back();
}

// The index must already be checked; both LoadSceneAsync overloads do so before calling.
std::shared_ptr<AsyncOperation> SceneManager::RequestLoad(int buildIndex, LoadSceneMode mode) {
    Scene& scene = ListScene(_buildList[buildIndex].name, buildIndex);
    auto operation = std::make_shared<AsyncOperation>();
    // The request keeps the id, not a pointer, because the scene may be closed before its turn.
    // Made in frame 100 with a delay of 1, it is due in frame 101.
    _requests.push_back(
        {true, scene.Id(), mode, _world.time().FrameCount() + _loadDelayFrames, operation});
    return operation;
}

void SceneManager::RefuseLoad(std::string sceneName, int buildIndex) {
    std::string scene = sceneName.empty() ? "Scene with build index " + std::to_string(buildIndex)
                                          : "Scene \"" + sceneName + "\"";
    std::string message = scene + " is not in the build list";
    if (!_buildListOrigin.empty()) message += " (" + _buildListOrigin + ")";
    _world.log().Error(message);
    sceneLoadFailed.Invoke(SceneLoadFailure{std::move(sceneName), buildIndex, 0, message});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex, LoadSceneMode mode) {
    if (!BuildSceneName(buildIndex)) {
        RefuseLoad({}, buildIndex);
        return nullptr;
    }
    return RequestLoad(buildIndex, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name,
                                                             LoadSceneMode mode) {
    int index = BuildIndexOf(name);
    if (index < 0) {
        RefuseLoad(std::string(name), -1);
        return nullptr;
    }
    return RequestLoad(index, mode);
}

std::shared_ptr<AsyncOperation> SceneManager::RequestUnload(Scene* scene, std::string_view what) {
    if (!scene) {
        _world.log().Error("Cannot unload " + std::string(what) + ": no such scene is open");
        return nullptr;
    }
    auto operation = std::make_shared<AsyncOperation>();
    // The mode is a filler here; DoSceneWork reads it only for loads.
    _requests.push_back({false, scene->Id(), LoadSceneMode::Single,
                         _world.time().FrameCount() + _loadDelayFrames, operation});
    return operation;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(int buildIndex) {
    return RequestUnload(OpenScene(buildIndex),
                         "scene with build index " + std::to_string(buildIndex));
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
    return RequestUnload(OpenScene(name), "scene \"" + std::string(name) + "\"");
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const SceneHandle& scene) {
    Scene* open = scene.Get();
    // Get also resolves the persistent scene, so it is turned into null here and refused like a
    // scene that is not open.
    return RequestUnload(open == _persistent.get() ? nullptr : open,
                         "scene \"" + scene.Name() + "\"");
}

SceneHandle SceneManager::LoadSceneNow(int buildIndex) {
    if (!BuildSceneName(buildIndex)) {
        RefuseLoad({}, buildIndex);
        return {};
    }
    Scene& scene = ListScene(_buildList[buildIndex].name, buildIndex);
    SceneHandle handle(&_world, scene);
    CarryOutLoad(scene, LoadSceneMode::Single);
    return handle;
}

SceneHandle SceneManager::CreateScene(std::string name) {
    Scene& scene = ListScene(std::move(name), -1);
    // There is nothing to build, so the scene counts as loaded from the start and sceneLoaded is
    // not raised for it.
    scene._loaded = true;
    if (!_active) SetActive(&scene);
    return SceneHandle(&_world, scene);
}

SceneHandle SceneManager::ActiveScene() const {
    return _active ? SceneHandle(&_world, *_active) : SceneHandle();
}

bool SceneManager::SetActiveScene(const SceneHandle& handle) {
    Scene* scene = handle.Get();
    // A scene on its way out cannot become active: it would be left active once freed.
    if (!scene || scene == _persistent.get() || !scene->IsLoaded() || scene->_unloading)
        return false;
    SetActive(scene);
    return true;
}

void SceneManager::SetActive(Scene* scene) {
    if (scene == _active) return;
    // The old handle is taken before the switch and the callback runs after it, so listeners that
    // ask for the active scene get the new one. Either handle is empty when there is no such
    // scene.
    SceneHandle previous = ActiveScene();
    _active = scene;
    activeSceneChanged.Invoke(previous, ActiveScene());
}

bool SceneManager::MoveObjectToScene(SceneObject& object, const SceneHandle& handle) {
    Scene* scene = handle.Get();
    if (!scene || object.transform().Parent()) return false;
    _world.MoveToScene(object, *scene);
    return true;
}

SceneHandle SceneManager::SceneAt(int index) const {
    if (index < 0 || index >= int(_open.size())) return {};
    return SceneHandle(&_world, *_open[index]);
}

Scene* SceneManager::OpenScene(std::string_view name) const {
    // The same scene can be open more than once; the one listed first wins, even if its load still
    // waits.
    for (auto& scene : _open)
        if (scene->Name() == name) return scene.get();
    return nullptr;
}

Scene* SceneManager::OpenScene(int buildIndex) const {
    // Scenes made at run time all have index -1, so a negative index must match none of them.
    for (auto& scene : _open)
        if (scene->BuildIndex() == buildIndex && buildIndex >= 0) return scene.get();
    return nullptr;
}

SceneHandle SceneManager::SceneByName(std::string_view name) const {
    Scene* scene = OpenScene(name);
    return scene ? SceneHandle(&_world, *scene) : SceneHandle();
}

SceneHandle SceneManager::SceneByBuildIndex(int buildIndex) const {
    Scene* scene = OpenScene(buildIndex);
    return scene ? SceneHandle(&_world, *scene) : SceneHandle();
}

Scene* SceneManager::FindScene(uint64_t id) const {
    if (id == _persistent->Id()) return _persistent.get();
    for (auto& scene : _open)
        if (scene->Id() == id) return scene.get();
    return nullptr;
}

Scene& SceneManager::SceneForNewObjects() {
    if (_building) return *_building;
    if (!_active) {
        // Every open scene is gone; objects made now need somewhere to live.
        SceneHandle untitled = CreateScene("Untitled");
        SetActive(untitled.Get());
    }
    return *_active;
}

std::vector<Scene*> SceneManager::ScenesForLookup() const {
    std::vector<Scene*> scenes;
    scenes.reserve(_open.size() + 1);
    for (auto& scene : _open)
        scenes.push_back(scene.get());
    scenes.push_back(_persistent.get());
    return scenes;
}

int SceneManager::LookupIndexOf(const Scene& scene) const {
    // Must number scenes as ScenesForLookup lists them: with two open scenes they get 0 and 1, and
    // the persistent scene gets 2.
    for (size_t i = 0; i < _open.size(); ++i)
        if (_open[i].get() == &scene) return int(i);
    return &scene == _persistent.get() ? int(_open.size()) : -1;
}

void SceneManager::DoSceneWork() {
    DispatchScope dispatch;
    int64_t frame = _world.time().FrameCount();
    // Requests come due in the order they were made; those made now wait for a later frame.
    while (!_requests.empty() && _requests.front().dueFrame <= frame) {
        Request request = std::move(_requests.front());
        _requests.erase(_requests.begin());
        if (Scene* scene = FindScene(request.sceneId)) {
            if (request.load)
                CarryOutLoad(*scene, request.mode);
            else
                CarryOutUnload(*scene);
        }
        request.operation->_done = true;
    }
}

void SceneManager::CarryOutLoad(Scene& scene, LoadSceneMode mode) {
    DispatchScope dispatch;
    SceneHandle handle(&_world, scene);
    std::string failure;
    {
        World::ConstructionScope scope(_world);
        const SceneSource& source = _buildList[scene.BuildIndex()].source;
        try {
            _building = &scene;
            if (source) source(_world, scene);
            _building = nullptr;
        } catch (const std::exception& e) {
            // A scene that fails to build loads nothing: what it made goes, unseen.
            _building = nullptr;
            scope.Abandon();
            DestroyRoots(_world, scene);
            Close(scene);
            failure = "Scene \"" + handle.Name() + "\" could not be loaded: " + e.what();
        }
        if (failure.empty() && mode == LoadSceneMode::Single) {
            SetActive(&scene);
            std::vector<uint64_t> others;
            for (auto& open : _open) {
                bool waiting = std::any_of(
                    _requests.begin(), _requests.end(),
                    [&](const Request& r) { return r.load && r.sceneId == open->Id(); });
                if (open.get() != &scene && !waiting) others.push_back(open->Id());
            }
            for (uint64_t id : others)
                if (Scene* other = FindScene(id)) CarryOutUnload(*other);
        }
    }  // the new scene's handlers run here
    // Reported outside the construction scope: what listeners make gets its handlers at once.
    if (!failure.empty()) {
        _world.log().Error(failure);
        sceneLoadFailed.Invoke(
            SceneLoadFailure{handle.Name(), handle.BuildIndex(), handle.Id(), failure});
        return;
    }
    if (!handle.IsValid()) return;  // a handler unloaded it at once
    scene._loaded = true;
    if (!_active) SetActive(&scene);
    sceneLoaded.Invoke(handle, mode);
}

void SceneManager::CarryOutUnload(Scene& scene) {
    if (&scene == _persistent.get() || scene._unloading) return;
    DispatchScope dispatch;
    scene._unloading = true;
    SceneHandle handle(&_world, scene);
    // Another scene becomes active first, so objects that the destruction handlers create
    // at run time go to a scene that stays.
    if (_active == &scene) {
        Scene* next = nullptr;
        for (auto& open : _open)
            if (open.get() != &scene && open->IsLoaded() && !open->_unloading) {
                next = open.get();
                break;
            }
        SetActive(next);
    }
    EmptyScene(scene);
    // A handler may have made it active again through a path that did not refuse it.
    if (_active == &scene) SetActive(nullptr);
    Close(scene);
    sceneUnloaded.Invoke(handle);
}

void SceneManager::EmptyScene(Scene& scene) {
    // Handlers may still put objects into this scene; each gets its handlers before the scene
    // (which owns it) goes. Handlers that respawn without end are cut off: from then on what
    // they make there never starts, so it goes with no handlers to run.
    for (int pass = 0; DestroyRoots(_world, scene); ++pass)
        if (pass == UNLOAD_PASSES && !scene.IsDormant()) {
            _world.log().Error("Scene \"" + scene.Name() + "\" kept getting new objects from " +
                               "destruction handlers while it unloaded; what they make there " +
                               "from now on is not started");
            scene.MakeDormant();
        }
}

void SceneManager::Close(Scene& scene) {
    auto it = std::find_if(_open.begin(), _open.end(), [&](auto& s) { return s.get() == &scene; });
    if (it == _open.end()) return;
    std::unique_ptr<Scene> owned = std::move(*it);
    _open.erase(it);
    if (_active == owned.get()) _active = nullptr;
    // Walks up the stack (the unload that called this) may still read it.
    FreeAtSafePoint(std::move(owned));
}

void SceneManager::UnloadAllForQuit() {
    DispatchScope dispatch;
    // Every object goes through its handlers. Handlers may create objects in any scene while
    // others go (none of them starts once the world quits): sweep until all are empty.
    for (bool any = true; any;) {
        any = false;
        for (Scene* scene : ScenesForLookup())
            if (scene->ObjectCount() > 0) {
                EmptyScene(*scene);
                any = true;
            }
    }
    _active = nullptr;
    while (!_open.empty())
        Close(*_open.back());
    _requests.clear();
}

}  // namespace engine
