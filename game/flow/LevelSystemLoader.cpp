#include "game/flow/LevelSystemLoader.h"

#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"
#include "framework/managers/LevelSystem.h"

void LevelSystemLoader::Describe(engine::TypeBuilder<LevelSystemLoader>& t) {
    t.Base<BriskCore::Utils::Singleton<LevelSystemLoader>>()
        .Field<&LevelSystemLoader::_levelSystem>("_levelSystem");
}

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
    if (!_boundTo) return;
    if (_boundTo->CurrentLevel()) {
        // Started already: this loader came with the main scene of that load, and loading
        // the saved level too would run a second load beside it.
    } else if (_boundTo->IsMainSceneLoaded()) {
        _boundTo->LoadLastSavedLevel();
    } else {
        int buildIndex = world().scenes().ActiveScene().BuildIndex();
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

bool LevelSystemLoader::StartAtLevelScene(BriskCore::Core::LevelSystem& levelSystem,
                                          const std::string& sceneName) {
    for (int index = 0; index < levelSystem.LevelCount(); ++index) {
        const Level* level = levelSystem.levels[size_t(index)].Get();
        if (!level || !level->HasAdditiveScene() || level->LevelScene().SceneName() != sceneName)
            continue;
        // Recorded first, so the highest number is at least this one and LoadLevel takes the
        // number as it stands.
        levelSystem.SaveLevel(index + 1, index);
        levelSystem.LoadLevel(index + 1);
        return true;
    }
    return false;
}
