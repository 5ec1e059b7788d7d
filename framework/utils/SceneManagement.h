// Loads a set of scenes additively and, when the whole set is in, runs a callback, moves
// chosen objects into the active scene and unloads a previously named set. It also writes
// every scene load, unload and change of the active scene to the debug log (including those
// of the level system), and can make each newly loaded scene the active scene. One instance
// is kept across scene loads; a later copy destroys its own object at once. It works on the
// runtime's scenes directly, not through the scene loading service, and nothing in the game
// calls it: its operations are for other games and for bindings.
//
// A set completes by count. Scenes of a set that are loaded already start no load and count
// as loaded at once, so a set whose scenes are all in completes inside LoadScenes. A set that
// completes before SetScenesToUnload was called unloads nothing (its unload count is 0), and
// with no active scene recorded (or that scene since closed) no object is moved.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/world/Component.h"
#include "engine/world/Scene.h"
#include "engine/world/SceneObject.h"
#include "framework/utils/SceneField.h"

namespace BriskCore::Utils {

class SceneManagement : public engine::Behaviour {
public:
    /// Run each time a load set completes; stays set afterwards.
    std::function<void()> SceneLoadCallback;
    /// The instance kept alive.
    static inline engine::Ref<SceneManagement> singleton;

    /// The scene recorded as active: the last loaded one, or the one set by hand.
    engine::SceneHandle activeScene;
    /// The set unloaded when a load set completes; none until SetScenesToUnload.
    std::optional<std::vector<SceneField>> currentScenesToUnload;
    /// Scenes of the current load set that are in.
    int countCurrentLoadedScenes = 0;
    /// Size of the current load set.
    int countScenesToLoad = 0;
    /// Make every newly loaded scene the active scene.
    bool lastLoadedSceneIsActive = false;
    /// Moved, in order, into the active scene when a load set completes (root objects only).
    std::vector<engine::Ref<engine::SceneObject>> objectsToMoveToActiveScene;
    /// Names of the scenes loaded by this component.
    std::vector<std::string> tempLoadedScenes;

    void LoadScenes(const std::vector<SceneField>& scenesToLoad);
    void SetScenesToUnload(const std::vector<SceneField>& scenesToUnload);
    /// Stops following loaded scenes (clears lastLoadedSceneIsActive) and makes `scene` active.
    void SetActiveSceneManually(const engine::SceneHandle& scene);

    void OnCreation() override;
    void OnEnabled() override;
    void OnDisabled() override;

    static void ResetClassState();

    static void Describe(engine::TypeBuilder<SceneManagement>& t);

private:
    engine::Routine LoadSceneAdditive(std::string sceneName);
    void CompleteSet();
    void SetLastLoadedSceneActiveScene();
    void MoveObjectsToActiveScene();
    void UnloadScenes();
    void ClearTempScenes();

    void OnSceneLoaded(engine::SceneHandle scene, engine::LoadSceneMode mode);
    void OnActiveSceneChanged(engine::SceneHandle previous, engine::SceneHandle next);
    void OnSceneUnloaded(engine::SceneHandle scene);
};

}  // namespace BriskCore::Utils
