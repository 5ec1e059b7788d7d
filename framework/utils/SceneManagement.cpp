/*
 * Loads scenes additively as one counted set. LoadScenes starts a routine for each scene not yet
 * in; each routine polls its operation and raises the shared count, and the step that brings the
 * count up to the set's size calls CompleteSet. Scene events take a separate path: they write the
 * log and can update the active scene, but do not feed the count.
 */
#include "framework/utils/SceneManagement.h"

#include "engine/core/ClassState.h"
#include "engine/core/FloatText.h"
#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"

namespace BriskCore::Utils {

void SceneManagement::Describe(engine::TypeBuilder<SceneManagement>& t) {
    t.Base<engine::Behaviour>()
        .Field<&SceneManagement::lastLoadedSceneIsActive>("lastLoadedSceneIsActive")
        .Field<&SceneManagement::objectsToMoveToActiveScene>("objectsToMoveToActiveScene");
}

namespace {
// The comma expression registers the reset during static initialisation, then yields true; the
// constant exists only to carry that initialiser.
[[maybe_unused]] const bool g_resetRegistered =
    (engine::ClassState::OnReset(&SceneManagement::ResetClassState), true);
}  // namespace

void SceneManagement::ResetClassState() {
    singleton.Reset();
}

void SceneManagement::OnCreation() {
    if (!singleton) {
        singleton = this;
        // Detached first, so the kept object is a root and does not hang on a parent that goes
        // with its scene.
        transform().SetParent(nullptr);
        world().KeepAcrossLoads(sceneObject());
    } else if (singleton.Get() != this) {
        world().DestroyImmediate(&sceneObject());
    }
}

void SceneManagement::OnEnabled() {
    engine::SceneManager& scenes = world().scenes();
    scenes.sceneLoaded.Subscribe<&SceneManagement::OnSceneLoaded>(this);
    scenes.activeSceneChanged.Subscribe<&SceneManagement::OnActiveSceneChanged>(this);
    scenes.sceneUnloaded.Subscribe<&SceneManagement::OnSceneUnloaded>(this);
}

// Mirrors OnEnabled handler for handler: a subscription added there needs its removal here.
void SceneManagement::OnDisabled() {
    engine::SceneManager& scenes = world().scenes();
    scenes.sceneLoaded.Unsubscribe<&SceneManagement::OnSceneLoaded>(this);
    scenes.activeSceneChanged.Unsubscribe<&SceneManagement::OnActiveSceneChanged>(this);
    scenes.sceneUnloaded.Unsubscribe<&SceneManagement::OnSceneUnloaded>(this);
}

void SceneManagement::LoadScenes(const std::vector<SceneField>& scenesToLoad) {
    countScenesToLoad = int(scenesToLoad.size());
    int alreadyLoaded = 0;
    for (const SceneField& scene : scenesToLoad) {
        if (world().scenes().SceneByName(scene.SceneName()).IsLoaded())
            ++alreadyLoaded;
        else
            StartRoutine(LoadSceneAdditive(scene.SceneName()));
    }
    // An empty set also returns here, without running the callback. With three scenes of which one
    // is already in, the size is 3 and the count becomes 1; the two routines raise it to 3 and the
    // later one completes the set.
    if (alreadyLoaded == 0) return;
    countCurrentLoadedScenes += alreadyLoaded;
    if (countCurrentLoadedScenes >= countScenesToLoad) CompleteSet();
}

void SceneManagement::SetScenesToUnload(const std::vector<SceneField>& scenesToUnload) {
    currentScenesToUnload = scenesToUnload;
}

void SceneManagement::SetActiveSceneManually(const engine::SceneHandle& scene) {
    // Left set, this flag would let the next scene load replace the choice in OnSceneLoaded.
    lastLoadedSceneIsActive = false;
    world().scenes().SetActiveScene(scene);
    activeScene = scene;
}

engine::Routine SceneManagement::LoadSceneAdditive(std::string sceneName) {
    std::shared_ptr<engine::AsyncOperation> operation =
        world().scenes().LoadSceneAsync(sceneName, engine::LoadSceneMode::Additive);
    // A scene the runtime does not know is refused (and logged there); it never counts.
    if (!operation) co_return;
    while (!operation->IsDone()) {
        std::string line =
            "Loading scene: " + engine::FloatText(operation->Progress() * 100.0f) + " %";
        world().log().Info(line);
        co_await engine::NextFrame();
    }
    ++countCurrentLoadedScenes;
    tempLoadedScenes.push_back(sceneName);
    world().log().Info(std::to_string(countCurrentLoadedScenes));
    if (countCurrentLoadedScenes < countScenesToLoad) co_return;
    CompleteSet();
}

// The callback comes first, so a SetScenesToUnload or SetActiveSceneManually made in it still
// applies to this set. Objects move before the unload, so one living in a scene about to go is
// taken out of it first.
void SceneManagement::CompleteSet() {
    if (SceneLoadCallback) {
        std::function<void()> callback = SceneLoadCallback;  // it may replace itself
        callback();
    }
    MoveObjectsToActiveScene();
    UnloadScenes();
}

void SceneManagement::SetLastLoadedSceneActiveScene() {
    world().scenes().SetActiveScene(activeScene);
}

void SceneManagement::MoveObjectsToActiveScene() {
    if (!activeScene.IsValid()) return;
    for (const engine::Ref<engine::SceneObject>& object : objectsToMoveToActiveScene)
        if (object) world().scenes().MoveObjectToScene(*object, activeScene);
}

void SceneManagement::UnloadScenes() {
    countCurrentLoadedScenes = 0;
    size_t count = 0;
    if (currentScenesToUnload) {
        // The number logged below is the length of the named list, including scenes skipped
        // because they are not loaded. The list is kept and gone through again after the next set
        // unless replaced.
        count = currentScenesToUnload->size();
        for (const SceneField& scene : *currentScenesToUnload)
            if (world().scenes().SceneByName(scene.SceneName()).IsLoaded())
                world().scenes().UnloadSceneAsync(scene.SceneName());
    }
    world().log().Info(std::to_string(count));
}

void SceneManagement::ClearTempScenes() {
    if (!tempLoadedScenes.empty()) tempLoadedScenes.clear();
}

void SceneManagement::OnSceneLoaded(engine::SceneHandle scene, engine::LoadSceneMode) {
    world().log().Info("Scene loaded sucessufully: " + scene.Name());
    if (lastLoadedSceneIsActive) {
        // Recorded before the call, which takes its scene from this field.
        activeScene = scene;
        SetLastLoadedSceneActiveScene();
    }
}

void SceneManagement::OnActiveSceneChanged(engine::SceneHandle previous, engine::SceneHandle) {
    world().log().Info("Active scene changed. Previour scene: " + previous.Name());
}

void SceneManagement::OnSceneUnloaded(engine::SceneHandle scene) {
    world().log().Info("Scene " + scene.Name() + " unloaded");
}

}  // namespace BriskCore::Utils
