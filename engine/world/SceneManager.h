// Scenes of a world: the build list, the open scenes, the active scene, the persistent scene
// (objects kept across loads) and asynchronous load and unload requests.
//
// A load request lists its scene among the open scenes at once (valid, not loaded); the
// scene is built by its scene source at the scene work of a later frame (LoadDelayFrames
// after the request, 1 by default), its handlers run, and scene-loaded is raised. An unload
// keeps the scene listed until its objects are destroyed at the scene work of a later frame,
// then raises scene-unloaded. Requests are carried out in the order they were made.
//
// A scene stops being active before its objects are destroyed, so that objects its handlers
// spawn at run time land in a scene that stays; notifications are raised as things happen.
// A single-mode load (the other open scenes go, except those whose own loads still wait)
// therefore raises, in one scene work:
//   1 active-scene-changed (old active, new): the old scene is still open and valid;
//   2 scene-unloaded for each other scene, after its objects' handlers;
//   3 the new scene's handlers, then scene-loaded (new, Single).
// Unloading the active scene likewise raises active-scene-changed (it, the next loaded open
// scene or none) before its objects go, and scene-unloaded after. Objects that handlers put
// into a scene as it unloads are destroyed too, through their handlers; handlers that keep
// refilling it are cut off with one error, after which what they put there never starts. A
// root that a handler moves to another scene while its own unloads stays where it went; a
// scene that is unloading cannot be made active again. A closed scene's memory waits for the
// safe point (engine/core/SafePoint.h), since the walk that closed it may still read it.
//
// A load that gives no scene raises scene-load-failed once, after logging why: at the request
// itself when the build list has no such scene, or at the scene work, in place of
// scene-loaded, when its source refuses it (the scene is no longer listed by then).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Delegate.h"
#include "engine/world/Scene.h"

namespace engine {

class SceneObject;
class World;

/// Fills a scene with its objects (a function in tests, a scene file later). It runs inside
/// the world's construction scope: objects and components it creates get their handlers
/// only once the whole scene exists. It may throw to refuse the load; the scene then stays
/// empty and an error naming it is logged.
using SceneSource = std::function<void(World& world, Scene& scene)>;

struct BuildListEntry {
    std::string name;
    SceneSource source;
};

/// A load request that gave no scene.
struct SceneLoadFailure {
    /// The scene asked for; empty for a build index outside the build list.
    std::string sceneName;
    /// Its build index; -1 for a name the build list does not have.
    int buildIndex = -1;
    /// The id the scene was listed under until it failed; 0 when it was never listed.
    uint64_t sceneId = 0;
    /// What was logged: the scene, and for a refused file its name, the place and the fault.
    std::string message;
};

/// Progress of a load or unload request.
class AsyncOperation {
public:
    bool IsDone() const { return _done; }
    float Progress() const { return _done ? 1.0f : 0.0f; }

private:
    friend class SceneManager;
    bool _done = false;
};

class SceneManager {
public:
    explicit SceneManager(World& world);
    ~SceneManager();

    /// The scenes of the build, in build-index order. `origin` (the file they came from, if
    /// any) is named when a request asks for a scene the list does not have.
    void SetBuildList(std::vector<BuildListEntry> entries, std::string origin = {});
    /// Build index of `name`, or -1.
    int BuildIndexOf(std::string_view name) const;
    const std::string* BuildSceneName(int buildIndex) const;

    /// Load or unload requests; an unknown scene logs an error, lists nothing and gives null
    /// (a load also raises sceneLoadFailed before it returns).
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view name);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(const SceneHandle& scene);

    /// Opens a build scene at once, as a single-mode load carried out now (start-up).
    SceneHandle LoadSceneNow(int buildIndex);
    /// An empty scene made at run time (build index -1), loaded at once.
    SceneHandle CreateScene(std::string name);

    SceneHandle ActiveScene() const;
    /// Fails for a scene that is not open and loaded.
    bool SetActiveScene(const SceneHandle& scene);
    /// Moves a root object (with its children) into another open scene.
    bool MoveObjectToScene(SceneObject& object, const SceneHandle& scene);

    /// Open scenes (the persistent scene is not counted).
    int SceneCount() const { return int(_open.size()); }
    SceneHandle SceneAt(int index) const;
    SceneHandle SceneByName(std::string_view name) const;
    SceneHandle SceneByBuildIndex(int buildIndex) const;
    Scene& PersistentScene() { return *_persistent; }

    /// Frames between a request and the scene work that carries it out (1 = the next frame).
    int LoadDelayFrames() const { return _loadDelayFrames; }
    void SetLoadDelayFrames(int frames) { _loadDelayFrames = frames < 1 ? 1 : frames; }

    CallbackList<SceneHandle, LoadSceneMode> sceneLoaded;
    CallbackList<SceneHandle> sceneUnloaded;
    CallbackList<SceneHandle, SceneHandle> activeSceneChanged;
    CallbackList<const SceneLoadFailure&> sceneLoadFailed;

    // Driven by the world.
    void DoSceneWork();
    Scene* FindScene(uint64_t id) const;
    /// The scene that new objects go to: the one being built, else the active scene (an
    /// empty "Untitled" scene is made when none is open).
    Scene& SceneForNewObjects();
    std::vector<Scene*> ScenesForLookup() const;  // open scenes in order, then the persistent one
    /// The scene's place in ScenesForLookup(), or -1 when lookups do not see it.
    int LookupIndexOf(const Scene& scene) const;
    void UnloadAllForQuit();

private:
    struct Request {
        bool load;
        uint64_t sceneId;
        LoadSceneMode mode;
        int64_t dueFrame;
        std::shared_ptr<AsyncOperation> operation;
    };

    std::shared_ptr<AsyncOperation> RequestLoad(int buildIndex, LoadSceneMode mode);
    /// Logs and reports a load of a scene the build list does not have.
    void RefuseLoad(std::string sceneName, int buildIndex);
    std::shared_ptr<AsyncOperation> RequestUnload(Scene* scene, std::string_view what);
    Scene& ListScene(std::string name, int buildIndex);
    void CarryOutLoad(Scene& scene, LoadSceneMode mode);
    void CarryOutUnload(Scene& scene);
    void EmptyScene(Scene& scene);
    /// Takes a scene off the open list; its memory goes at the safe point.
    void Close(Scene& scene);
    void SetActive(Scene* scene);
    Scene* OpenScene(std::string_view name) const;
    Scene* OpenScene(int buildIndex) const;

    World& _world;
    // Before _persistent: the constructor gives the persistent scene the first id.
    uint64_t _nextSceneId = 1;
    std::vector<BuildListEntry> _buildList;
    std::string _buildListOrigin;
    std::vector<std::unique_ptr<Scene>> _open;
    std::unique_ptr<Scene> _persistent;
    std::vector<Request> _requests;
    Scene* _active = nullptr;
    Scene* _building = nullptr;
    int _loadDelayFrames = 1;
};

}  // namespace engine
