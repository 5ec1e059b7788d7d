/*
 * Binds the three level hooks before a load can be requested, then either loads the saved level or
 * records the open scene.
 */
#include "game/flow/LevelSystemLoader.h"

#include "engine/world/World.h"

void LevelSystemLoader::OnCreation() {
    // Set before the base call, so a false read from data is no longer in force when the base
    // runs.
    dontDestroyOnLoad = true;
    Singleton::OnCreation();
}

void LevelSystemLoader::OnCreate() {
    Singleton::OnCreate();
    _boundTo = _levelSystem;
    if (!_boundTo) return;
    _boundTo->onLevelLoadingStarted.AddListener<&LevelSystemLoader::OnLevelLoadingStarted>(this);
    _boundTo->onLevelLoaded.AddListener<&LevelSystemLoader::OnLevelLoaded>(this);
    _boundTo->onLevelUnloaded.AddListener<&LevelSystemLoader::OnLevelUnLoaded>(this);
    OnBeforeLoadingStarted();
    // The overridable hook above may have destroyed the level system, so the reference is tested
    // again.
    if (!_boundTo) return;
    if (_boundTo->IsMainSceneLoaded()) {
        _boundTo->LoadLastSavedLevel();
    } else {
        int buildIndex = world().scenes().ActiveScene().BuildIndex();
        // A level scene with build index 3 is saved as number 3, index 2.
        _boundTo->SaveLevel(buildIndex, buildIndex - 1);
    }
}

void LevelSystemLoader::OnShutDown() {
    Singleton::OnShutDown();
    if (!_boundTo) return;
    _boundTo->onLevelLoadingStarted.RemoveListener<&LevelSystemLoader::OnLevelLoadingStarted>(this);
    _boundTo->onLevelLoaded.RemoveListener<&LevelSystemLoader::OnLevelLoaded>(this);
    _boundTo->onLevelUnloaded.RemoveListener<&LevelSystemLoader::OnLevelUnLoaded>(this);
    _boundTo->Clear();
}
