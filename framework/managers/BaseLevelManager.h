// The framework's generic level manager, for games whose level records are their own type
// derived from Level: a single-instance component with the level system's operations (next
// level with recycling, random level, last saved level, restart, save next level) and its
// three event hooks. Unlike the level system it keeps the current level number and index in
// memory (the store catches up at each load), takes the main scene to be the scene that is
// active at its first load, refers to it by build index, and refuses a load while one is in
// flight: `_isLoading` is set when a load is accepted and cleared by the first report after
// it (load or unload), so new loads are accepted again from that moment.
//
// `class MyLevelManager : public BaseLevelManager<MyLevelManager, MyLevel>`.
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/EventHook.h"
#include "engine/world/World.h"
#include "framework/managers/CoreSceneManager.h"
#include "framework/managers/Level.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/utils/Singleton.h"

namespace BriskCore::Managers {

template <class TBaseLevelManager, class TBaseLevel>
class BaseLevelManager : public Utils::Singleton<TBaseLevelManager> {
    static_assert(std::is_base_of_v<Level, TBaseLevel>, "levels derive from Level");

public:
    int LevelCount() const { return int(levels.size()); }
    int CurrentLevelIndex() const { return _currentLevelIndex; }
    int CurrentLevelNumber() const { return _currentLevelNumber; }
    int HighestSavedLevelNumber() const {
        return LevelSaveManager::GetHighestSavedLevelNumberInSense(&this->world());
    }
    TBaseLevel* CurrentLevel() const { return _currentLevel.Get(); }
    TBaseLevel* PreviousLevel() const { return _previousLevel.Get(); }
    bool IsLoading() const { return _isLoading; }

    /// Counts the number on (in memory), then loads index + 1, or a random other level once the
    /// list has been played through and `randomizeOnRecycle`.
    virtual void LoadNextLevel(bool randomizeOnRecycle) {
        ++_currentLevelNumber;
        if (LevelCount() < _currentLevelNumber && randomizeOnRecycle)
            LoadRandomLevel();
        else
            LoadLevel(_currentLevelIndex + 1);
    }
    /// Resumes from the highest saved number, at the stored index.
    virtual void LoadLastSavedLevel() {
        _currentLevelNumber = HighestSavedLevelNumber();
        LoadLevel(LevelSaveManager::GetLastSavedLevelIndexInSense(&this->world()));
    }
    /// Loads the level whose number is the highest saved number (index = number - 1, reduced
    /// modulo the level count), as the level system does.
    virtual void LoadHighestSavedLevel() { LoadLevel(HighestSavedLevelNumber() - 1); }
    virtual void RestartLevel() { LoadLevel(_currentLevelIndex); }
    /// Stores highest number + 1 and the in-memory index + 1; loads nothing.
    virtual void SaveNextLevel() {
        LevelSaveManager::SaveLevel(&this->world(), HighestSavedLevelNumber() + 1,
                                    _currentLevelIndex + 1);
    }

    /// Reload the main scene before every load after the first.
    bool reloadSceneOnLoadLevel = true;
    /// Make the main scene active before the previous level scene is unloaded, and make a
    /// loaded level scene the active scene.
    bool overrideMainScene = false;
    /// The levels in play order; at least one, none empty.
    std::vector<engine::Ref<TBaseLevel>> levels;
    /// Raised when a load has been accepted, before any scene work.
    engine::EventHook<> onLevelLoadingStarted;
    /// Raised with the current level when it is in place.
    engine::EventHook<TBaseLevel*> onLevelLoaded;
    /// Raised with the previous level when it has been taken away.
    engine::EventHook<TBaseLevel*> onLevelUnloaded;

    static void Describe(engine::TypeBuilder<BaseLevelManager>& t) {
        t.template Base<Utils::Singleton<TBaseLevelManager>>()
            .template Field<&BaseLevelManager::reloadSceneOnLoadLevel>("reloadSceneOnLoadLevel")
            .template Field<&BaseLevelManager::overrideMainScene>("overrideMainScene")
            .template Field<&BaseLevelManager::levels>("levels")
            .template Field<&BaseLevelManager::onLevelLoadingStarted>("onLevelLoadingStarted")
            .template Field<&BaseLevelManager::onLevelLoaded>("onLevelLoaded")
            .template Field<&BaseLevelManager::onLevelUnloaded>("onLevelUnloaded")
            .template Operation<&BaseLevelManager::LoadNextLevel>("LoadNextLevel")
            .template Operation<&BaseLevelManager::LoadLastSavedLevel>("LoadLastSavedLevel")
            .template Operation<&BaseLevelManager::LoadHighestSavedLevel>("LoadHighestSavedLevel")
            .template Operation<&BaseLevelManager::RestartLevel>("RestartLevel")
            .template Operation<&BaseLevelManager::SaveNextLevel>("SaveNextLevel");
    }

protected:
    BaseLevelManager() = default;

    void OnCreate() override {
        Utils::Singleton<TBaseLevelManager>::OnCreate();
        _currentLevelNumber = LevelSaveManager::GetLastSavedLevelNumberInSense(&this->world());
    }

    virtual void OnLevelLoaded(TBaseLevel*) {}
    virtual void OnLevelUnloaded(TBaseLevel*) {}

    virtual void LoadRandomLevel() {
        engine::World& world = this->world();
        int pick = world.random().Range(0, LevelCount());
        if (pick == _currentLevelIndex) {
            if (pick > 0)
                pick += world.random().Range(0, 2) == 0 ? -1 : 1;
            else
                pick = 1;
        }
        LoadLevel(LevelCount() > 0 ? pick % LevelCount() : pick);
    }

    /// Load by index (not by number). Dropped without a message while a load is in flight.
    /// An empty level list is refused like a negative index, with an error in the log.
    virtual void LoadLevel(int index) {
        if (_isLoading) return;
        if (index < 0) {
            this->world().log().Error("Level index must be valid!");
            return;
        }
        if (LevelCount() == 0) {
            this->world().log().Error("At least one level is needed to load!");
            return;
        }
        _previousLevel = _currentLevel;
        _currentLevelIndex = index % LevelCount();
        _currentLevel = levels[_currentLevelIndex];
        onLevelLoadingStarted.Invoke();
        _isLoading = true;
        LoadMainScene();
    }

private:
    using Step = std::function<void()>;

    /// A step that runs only while this manager still exists.
    Step Later(void (BaseLevelManager::*step)()) {
        return [self = engine::Ref<BaseLevelManager>(this), step] {
            if (BaseLevelManager* manager = self.Get()) (manager->*step)();
        };
    }

    // Takes the place of the level system's steps A and B; there is no stray-scene step.
    void LoadMainScene() {
        engine::SceneManager& scenes = this->world().scenes();
        if (!_appStarted) {
            _appStarted = true;
            PerformLevelLoading();
            _mainSceneIndex = scenes.ActiveScene().BuildIndex();
            _activeSceneIndex = _mainSceneIndex;
        } else if (reloadSceneOnLoadLevel) {
            if (scenes.SceneCount() >= 2) {
                CoreSceneManager::UnloadSceneAsync(
                    this->world(), _mainSceneIndex, [self = engine::Ref<BaseLevelManager>(this)] {
                        if (!self) return;
                        CoreSceneManager::LoadSceneAsync(
                            self->world(), self->_mainSceneIndex, engine::LoadSceneMode::Additive,
                            self->Later(&BaseLevelManager::PerformLevelLoading));
                    });
            } else {
                CoreSceneManager::LoadSceneAsync(this->world(), _mainSceneIndex,
                                                 engine::LoadSceneMode::Single,
                                                 Later(&BaseLevelManager::PerformLevelLoading));
            }
        } else {
            PerformLevelLoading();
        }
    }

    void PerformLevelLoading() {
        engine::SceneManager& scenes = this->world().scenes();
        engine::Ref<BaseLevelManager> self(this);
        LevelSaveManager::SaveLevel(&this->world(), _currentLevelNumber, _currentLevelIndex);

        if (TBaseLevel* previous = PreviousLevel()) {
            previous->Unload();
            if (previous->HasAdditiveScene()) {
                if (overrideMainScene) {
                    _activeSceneIndex = _mainSceneIndex;
                    scenes.SetActiveScene(scenes.SceneByBuildIndex(_mainSceneIndex));
                }
                // Requested whether or not it is open; a scene that is not open is refused by
                // the runtime and never reported.
                CoreSceneManager::UnloadSceneAsync(this->world(), previous->LevelScene(),
                                                   Later(&BaseLevelManager::ReportUnload));
            } else {
                ReportUnload();
            }
        }

        TBaseLevel* current = CurrentLevel();
        if (!self || !current) return;
        current->Load();
        if (current->HasAdditiveScene()) {
            CoreSceneManager::LoadSceneAsync(this->world(), current->LevelScene(),
                                             engine::LoadSceneMode::Additive,
                                             Later(&BaseLevelManager::LevelSceneLoaded));
        } else {
            ReportLoad();
        }
    }

    void LevelSceneLoaded() {
        ReportLoad();
        TBaseLevel* current = CurrentLevel();
        if (!overrideMainScene || !current) return;
        engine::SceneManager& scenes = this->world().scenes();
        engine::SceneHandle loaded = scenes.SceneByName(current->LevelScene().SceneName());
        _activeSceneIndex = loaded.BuildIndex();
        scenes.SetActiveScene(loaded);
    }

    void ReportLoad() {
        OnLevelLoaded(CurrentLevel());
        onLevelLoaded.Invoke(CurrentLevel());
        _isLoading = false;
    }

    void ReportUnload() {
        OnLevelUnloaded(PreviousLevel());
        onLevelUnloaded.Invoke(PreviousLevel());
        _isLoading = false;
    }

    int _currentLevelIndex = 0;
    int _currentLevelNumber = 0;
    engine::Ref<TBaseLevel> _currentLevel;
    engine::Ref<TBaseLevel> _previousLevel;
    int _mainSceneIndex = 0;
    int _activeSceneIndex = 0;
    bool _appStarted = false;
    bool _isLoading = false;
};

}  // namespace BriskCore::Managers
