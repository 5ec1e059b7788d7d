// The game's list of levels and every level operation: which level is played, loading and
// unloading the scenes that belong to it, and the player's progress (level number, level
// index, highest level number) in the preferences store. A data asset (data/NAME.json, type
// "LevelSystem"); the start-up loader, the menu, the level label, the game state manager and
// the analytics relay hold references to the one asset.
//
// Scenes: a main scene shared by all levels, at build index 0 when it is open from the start,
// and one level scene per level that has one, loaded additively on top of it. A level load is
// a chain of asynchronous steps, each continued from the scene loading service's completion
// callbacks: accept the load (switch the levels, store the index) -> A: prepare the main
// scene -> B: unload a stray active scene -> C: save the progress, unload the previous level
// scene, load the new one -> report. Nothing marks a load in progress and nothing stops a
// second load from running beside the first; callers do not overlap loads.
//
// Progress is read from the store at every access and never cached, with one exception: from
// a win (SaveWonLevel) until the next write of the progress the store already holds the level
// after the one in play, and the properties still read the level in play, so that Next goes
// one level on and Retry plays the same level as with nothing saved ahead. Configuration
// errors are written to the debug log as errors and the operation returns.
//
// A load whose main scene or level scene does not load (the runtime refuses it or its file is
// broken) is undone as far as it can be: the progress goes back to what the store held before
// the load began (a win's saved successor included), and onLevelLoadFailed is raised with the
// level that failed, which stays the current level; LoadError() says why. The previous level
// scene is gone by then, so RestartLevel() is the way back: it loads the saved level.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/EventHook.h"
#include "engine/data/DataAsset.h"
#include "framework/managers/CoreSceneManager.h"
#include "framework/managers/Level.h"
#include "framework/managers/LevelSaveManager.h"
#include "framework/utils/SceneField.h"

namespace BriskCore::Core {

class LevelSystem : public engine::DataAsset {
public:
    using Level = Managers::Level;

    /// Raised when a load has been accepted, before any scene work.
    engine::EventHook<> onLevelLoadingStarted;
    /// Raised with the current level when it is in place.
    engine::EventHook<Level*> onLevelLoaded;
    /// Raised with the previous level when it has been taken away.
    engine::EventHook<Level*> onLevelUnloaded;
    /// Raised with the current level when its load failed, after the progress was put back.
    engine::EventHook<Level*> onLevelLoadFailed;

    int LevelCount() const { return int(levels.size()); }
    /// The last saved level index; may stand outside the list until the next load.
    int CurrentLevelIndex() const;
    void SetCurrentLevelIndex(int index);
    /// The last saved level number: the one shown to the player.
    int CurrentLevelNumber() const;
    void SetCurrentLevelNumber(int number);
    int HighestSavedLevelNumber() const;
    /// The level being loaded or played, and the one current before the latest load.
    Level* CurrentLevel() const { return _currentLevel.Get(); }
    Level* PreviousLevel() const { return _previousLevel.Get(); }
    /// Why the latest load failed (the runtime's message: the scene, and the file, the place
    /// and the fault when a file was at fault); empty when it has not failed.
    const std::string& LoadError() const { return _loadError; }

    /// Loads the level of that number (clamped to the highest saved number) without changing
    /// the stored number. A number of 0 or less is refused.
    virtual void LoadLevel(int levelNumber);
    /// Counts the number on, then loads the next level in the list (index + 1, wrapping), or
    /// a random other level once the list has been played through and `randomizeOnRecycle`.
    virtual void LoadNextLevel(bool randomizeOnRecycle);
    /// Resumes from the highest number reached, at the stored index. Used at start-up.
    virtual void LoadLastSavedLevel();
    /// Loads the level whose number is the highest saved number: index = number - 1, reduced
    /// modulo the level count like every load. Nothing in the game calls it.
    virtual void LoadHighestSavedLevel();
    /// Loads the stored index again: its level scene unloaded and loaded anew.
    virtual void RestartLevel();
    /// The live reload's restart: the level in play loaded anew from its files, the stored
    /// progress left as it is. RestartLevel would take back a win saved ahead (Retry plays the
    /// won level again); here the win is saved again once the level is in place, and kept when
    /// the load fails.
    void ReloadLevel();
    /// Stores highest number + 1 and stored index + 1 (not reduced); loads nothing. The game
    /// saves a win with SaveWonLevel instead.
    virtual void SaveNextLevel();
    virtual void SaveLevel(int levelNumber, int levelIndex);
    /// Stores at once what Next (LoadNextLevel(false)) would: number + 1, index + 1 wrapped to
    /// the list, the highest number raised when passed. The game calls it at the win, so a game
    /// ended on the win panel in any way, killed included, goes on at the next level. Once per
    /// level in play: until the next write of the progress (every load writes it) further calls
    /// do nothing and the properties read the level in play. That write first puts the level in
    /// play back into the store, so Retry and every other load store what they would with
    /// nothing saved ahead; Next keeps the raised highest number, which it raises itself later.
    void SaveWonLevel();

    bool IsMainSceneLoaded() const;
    bool IsSceneLoaded(const std::string& sceneName) const;
    /// Forgets the current and previous level and the background scene's name (the build
    /// indices stay). The start-up loader calls it when it shuts down.
    void Clear();

    /// Refuses a file without a main scene or with an empty entry in the level list.
    void OnLoaded() override;

    /// Reload the main scene before every level load.
    bool reloadMainSceneOnLoading = true;
    /// Make a loaded level scene the active scene (its lighting applies, new objects go to it);
    /// when false the main scene stays active.
    bool overrideMainSceneLighting = false;
    /// The main scene, shared by all levels.
    Utils::SceneField mainScene;
    /// The levels in play order; a level's position is its level index. No empty entries.
    std::vector<engine::Ref<Level>> levels;

    static void Describe(engine::TypeBuilder<LevelSystem>& t);

protected:
    /// Called with the current level just before onLevelLoaded.
    virtual void OnLevelLoaded(Level* level);
    /// Called with the previous level just before onLevelUnloaded.
    virtual void OnLevelUnloaded(Level* level);
    virtual void LoadRandomLevel();
    /// Load by index: refuses a negative index and an empty list, else switches the levels,
    /// stores the index modulo the level count and runs the scene sequence.
    virtual void LoadLevelInternal(int index);

private:
    using Step = std::function<void()>;

    int LastSavedLevelIndex() const;
    /// The number from which play resumes: the highest one reached.
    int LastSavedLevelNumber() const;
    /// Ends what SaveWonLevel saved ahead, before the progress is written: the store gets the
    /// level in play back, its highest number too unless `keepHighest`.
    void TakeBackWonLevel(bool keepHighest = false);

    void HandleLoadingMainScene(Step next);
    void UnloadUnnecessaryScenes(Step next);
    void PerformLevelLoading(Step onComplete);
    void ReportLoad();
    void ReportUnload();
    /// Taken by each public load before it writes anything, for a failed load to put back.
    void RememberProgress();
    /// What a scene request of the load sequence runs when its scene does not load.
    Managers::CoreSceneManager::FailureCallback FailLoad();
    /// Continues `step` only while this asset still exists.
    Step Continue(void (LevelSystem::*step)(Step), Step next);
    std::string GetOrCreateBackgroundScene();

    struct Progress {
        int number, index, highest;
    };

    engine::Ref<Level> _currentLevel;
    engine::Ref<Level> _previousLevel;
    // The level in play while the store holds the one after it (SaveWonLevel); run-time state
    // like the two levels, forgotten by Clear without touching the store.
    std::optional<Progress> _wonLevel;
    // A win saved ahead that ReloadLevel keeps through its load.
    std::optional<Progress> _wonLevelKept;
    int _mainSceneIndex = 0;
    int _activeSceneIndex = 0;
    // No text at all (nullopt) is what makes the background scene; the constructor and Clear
    // leave the empty text, so no level operation ever creates it.
    std::optional<std::string> _backgroundScene = std::string();
    Managers::LevelSaveManager::Progress _progressBeforeLoad;
    std::string _loadError;
};

}  // namespace BriskCore::Core
