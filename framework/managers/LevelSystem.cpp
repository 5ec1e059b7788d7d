/*
 * Moves the game from one level to another and keeps the saved progress in step. A public load
 * remembers the stored progress, picks an index and hands it to LoadLevelInternal, which chains
 * three steps: main scene, stray scene, level scene. The scene steps finish asynchronously, so the
 * rest of the chain travels along as a callback. When a scene load fails, the remembered progress
 * is put back. After a win the store already holds the next level while _wonLevel holds the values
 * of the level still in play, and the progress getters prefer _wonLevel.
 */
#include "framework/managers/LevelSystem.h"

#include <algorithm>

#include "engine/core/FieldIO.h"
#include "engine/core/TypeInfo.h"
#include "engine/world/World.h"
#include "framework/managers/CoreSceneManager.h"
#include "framework/managers/LevelSaveManager.h"

namespace BriskCore::Core {

using Managers::CoreSceneManager;
using Managers::LevelSaveManager;

void LevelSystem::Describe(engine::TypeBuilder<LevelSystem>& t) {
    t.Base<engine::DataAsset>()
        .Field<&LevelSystem::reloadMainSceneOnLoading>("reloadMainSceneOnLoading")
        .Field<&LevelSystem::overrideMainSceneLighting>("overrideMainSceneLighting")
        .Field<&LevelSystem::mainScene>("mainScene")
        .Field<&LevelSystem::levels>("levels")
        .Field<&LevelSystem::onLevelLoadingStarted>("onLevelLoadingStarted")
        .Field<&LevelSystem::onLevelLoaded>("onLevelLoaded")
        .Field<&LevelSystem::onLevelUnloaded>("onLevelUnloaded")
        .Field<&LevelSystem::onLevelLoadFailed>("onLevelLoadFailed")
        .Operation<&LevelSystem::LoadLevel>("LoadLevel")
        .Operation<&LevelSystem::LoadNextLevel>("LoadNextLevel")
        .Operation<&LevelSystem::LoadLastSavedLevel>("LoadLastSavedLevel")
        .Operation<&LevelSystem::LoadHighestSavedLevel>("LoadHighestSavedLevel")
        .Operation<&LevelSystem::RestartLevel>("RestartLevel")
        .Operation<&LevelSystem::SaveNextLevel>("SaveNextLevel")
        .Operation<&LevelSystem::Clear>("Clear");
}

namespace {
void LogError(engine::World* world, const char* message) {
    if (world) world->log().Error(message);
}
}  // namespace

// Progress ---------------------------------------------------------------------------------

int LevelSystem::CurrentLevelIndex() const {
    // While a win is pending the store holds the successor's index, so the index in play comes
    // from _wonLevel.
    return _wonLevel ? _wonLevel->index : LevelSaveManager::GetLastSavedLevelIndexInSense(world());
}
void LevelSystem::SetCurrentLevelIndex(int index) {
    // The pending win goes first: taking it back afterwards would overwrite the new index with the
    // won level's, and leaving it would hide the new index from CurrentLevelIndex.
    TakeBackWonLevel();
    LevelSaveManager::SaveLevelIndex(world(), index);
}
int LevelSystem::CurrentLevelNumber() const {
    return _wonLevel ? _wonLevel->number
                     : LevelSaveManager::GetLastSavedLevelNumberInSense(world());
}
void LevelSystem::SetCurrentLevelNumber(int number) {
    TakeBackWonLevel();
    LevelSaveManager::SaveLevelNumber(world(), number);
}
int LevelSystem::HighestSavedLevelNumber() const {
    return _wonLevel ? _wonLevel->highest
                     : LevelSaveManager::GetHighestSavedLevelNumberInSense(world());
}
int LevelSystem::LastSavedLevelIndex() const {
    return CurrentLevelIndex();
}
int LevelSystem::LastSavedLevelNumber() const {
    // Gives the highest number reached, which can be above CurrentLevelNumber when an earlier
    // level is being played.
    return HighestSavedLevelNumber();
}

void LevelSystem::SaveNextLevel() {
    // Must come before the arguments below are read, so that they count on from the level in play.
    // The new number follows the highest number, not the current one: highest 6 and index 2 store
    // number 7 and index 3.
    TakeBackWonLevel();
    LevelSaveManager::SaveLevel(world(), HighestSavedLevelNumber() + 1, LastSavedLevelIndex() + 1);
}

void LevelSystem::SaveLevel(int levelNumber, int levelIndex) {
    TakeBackWonLevel();
    LevelSaveManager::SaveLevel(world(), levelNumber, levelIndex);
}

// Stores the successor so that a game closed after the win resumes there, while the getters go on
// describing the won level. Winning level 5 at index 4 of 5 stores number 6 and index 5 % 5 = 0,
// yet CurrentLevelNumber still gives 5. A second call does nothing, so one win advances the store
// once.
void LevelSystem::SaveWonLevel() {
    if (_wonLevel) return;
    // Read before SaveLevel writes, because these are the values TakeBackWonLevel puts back.
    Progress inPlay{CurrentLevelNumber(), CurrentLevelIndex(), HighestSavedLevelNumber()};
    int next = inPlay.index + 1;
    LevelSaveManager::SaveLevel(world(), inPlay.number + 1,
                                LevelCount() > 0 ? next % LevelCount() : next);
    _wonLevel = inPlay;
}

// Undoes SaveWonLevel by writing the in-play values back. With keepHighest the raised highest
// number stays; otherwise it is written back too, which can lower it.
void LevelSystem::TakeBackWonLevel(bool keepHighest) {
    if (!_wonLevel) return;
    Progress inPlay = *_wonLevel;
    _wonLevel.reset();
    LevelSaveManager::SaveLevelNumber(world(), inPlay.number);
    LevelSaveManager::SaveLevelIndex(world(), inPlay.index);
    if (!keepHighest) LevelSaveManager::SaveHighestLevelNumber(world(), inPlay.highest);
}

// Public loads -----------------------------------------------------------------------------

void LevelSystem::LoadLevel(int levelNumber) {
    RememberProgress();
    // Levels beyond the highest reached are not opened: with highest 3, asking for 7 loads number
    // 3, index 2. Asking for 0 or less gives index -1, which LoadLevelInternal refuses.
    int number = std::clamp(levelNumber, 0, std::max(0, HighestSavedLevelNumber()));
    LoadLevelInternal(number - 1);
}

void LevelSystem::LoadNextLevel(bool randomizeOnRecycle) {
    RememberProgress();  // as stored, the won level's successor included: a failed load keeps it
    // After a win the highest number stays raised, as step C would raise it: a game that ends
    // before C then resumes at the level being loaded, under that level's number.
    TakeBackWonLevel(true);
    // The number counts on past the last level while the index wraps. After level 5 of 5 the
    // number becomes 6; then either a random level is taken, or index 5 is passed on and reduced
    // to 0.
    SetCurrentLevelNumber(CurrentLevelNumber() + 1);
    if (LevelCount() < CurrentLevelNumber() && randomizeOnRecycle)
        LoadRandomLevel();
    else
        LoadLevelInternal(LastSavedLevelIndex() + 1);
}

void LevelSystem::LoadLastSavedLevel() {
    RememberProgress();
    // The argument is the highest number reached, so the current number moves up to it while the
    // index stays the last one saved.
    SetCurrentLevelNumber(LastSavedLevelNumber());
    LoadLevelInternal(LastSavedLevelIndex());
}

void LevelSystem::LoadHighestSavedLevel() {
    RememberProgress();
    // The number may exceed the list, and LoadLevelInternal wraps it: highest 7 with 5 levels
    // gives index 6 % 5 = 1.
    LoadLevelInternal(HighestSavedLevelNumber() - 1);
}

void LevelSystem::RestartLevel() {
    RememberProgress();
    LoadLevelInternal(LastSavedLevelIndex());
}

void LevelSystem::ReloadLevel() {
    // Copied before RestartLevel, whose index write takes the pending win back. ReportLoad uses
    // the copy to save the win again, and FailLoad to reinstate it.
    _wonLevelKept = _wonLevel;
    RestartLevel();
}

void LevelSystem::LoadRandomLevel() {
    engine::World* world = this->world();
    if (!world) return;
    // The upper bound is exclusive, so the pick is an index in the list.
    int pick = world->random().Range(0, LevelCount());
    // Avoids playing the same level twice in a row by stepping to a neighbour. With 5 levels, a
    // repeated 4 becomes 3, or 5, which wraps to 0 below; a repeated 0 becomes 1. A list of one
    // level wraps back to 0.
    if (pick == LastSavedLevelIndex()) {
        if (pick > 0)
            pick += world->random().Range(0, 2) == 0 ? -1 : 1;
        else
            pick = 1;
    }
    // With an empty list the pick goes on unchanged, to be refused.
    LoadLevelInternal(LevelCount() > 0 ? pick % LevelCount() : pick);
}

// Scene queries ----------------------------------------------------------------------------

bool LevelSystem::IsMainSceneLoaded() const {
    return IsSceneLoaded(mainScene);
}

bool LevelSystem::IsSceneLoaded(const std::string& sceneName) const {
    engine::World* world = this->world();
    return world && CoreSceneManager::IsSceneLoaded(*world, sceneName);
}

void LevelSystem::Clear() {
    _currentLevel.Reset();
    _previousLevel.Reset();
    _wonLevel.reset();
    _wonLevelKept.reset();
    _backgroundScene = std::string();
}

std::string LevelSystem::GetOrCreateBackgroundScene() {
    if (_backgroundScene) return *_backgroundScene;
    engine::World* world = this->world();
    if (!world) return {};
    world->scenes().CreateScene("LevelSystemBackground");
    _backgroundScene = "LevelSystemBackground";
    return *_backgroundScene;
}

void LevelSystem::OnLoaded() {
    if (mainScene.SceneName().empty())
        throw engine::DataError("(file).fields.mainScene: expected the main scene's name");
    // Rejecting empty entries here lets LoadLevelInternal take any entry of the list as a level.
    for (size_t i = 0; i < levels.size(); ++i)
        if (!levels[i])
            throw engine::DataError("(file).fields.levels[" + std::to_string(i) +
                                    "]: expected a reference to a Level, got none");
}

// The load sequence ------------------------------------------------------------------------

void LevelSystem::LoadLevelInternal(int index) {
    // Refused before the modulo below, which would keep the negative sign and index outside the
    // list.
    if (index < 0) {
        LogError(world(), "Level index must be valid!");
        return;
    }
    if (LevelCount() == 0) {
        LogError(world(), "At least one level is needed to load!");
        return;
    }
    _loadError.clear();
    // The old level must be kept before _currentLevel is replaced, since PerformLevelLoading
    // unloads it later. On a restart both refer to the same level.
    _previousLevel = _currentLevel;
    SetCurrentLevelIndex(index % LevelCount());
    _currentLevel = levels[LastSavedLevelIndex()];
    onLevelLoadingStarted.Invoke();
    // Built from the inside out, so the main scene step runs first and PerformLevelLoading last,
    // with nothing to follow it.
    HandleLoadingMainScene(Continue(&LevelSystem::UnloadUnnecessaryScenes,
                                    Continue(&LevelSystem::PerformLevelLoading, nullptr)));
}

// Binds a step to its successor. The Ref is looked up when the callback runs, so a chain whose
// system has gone simply ends.
LevelSystem::Step LevelSystem::Continue(void (LevelSystem::*step)(Step), Step next) {
    return [self = engine::Ref<LevelSystem>(this), step, next = std::move(next)] {
        if (LevelSystem* system = self.Get()) (system->*step)(next);
    };
}

// Makes sure the main scene is open, then runs next: loads it when absent, replaces it when
// reloading is asked for, and otherwise goes on at once, within the same call.
void LevelSystem::HandleLoadingMainScene(Step next) {
    engine::World* world = this->world();
    if (!world) return;
    const std::string& main = mainScene;
    if (!IsMainSceneLoaded()) {
        auto loaded = [self = engine::Ref<LevelSystem>(this), next] {
            LevelSystem* system = self.Get();
            engine::World* world = system ? system->world() : nullptr;
            if (!world) return;
            // The build index can only be looked up once the scene is open; PerformLevelLoading
            // uses it to make the main scene active again.
            int index = world->scenes().SceneByName(system->mainScene.SceneName()).BuildIndex();
            system->_mainSceneIndex = index;
            system->_activeSceneIndex = index;
            next();
        };
        CoreSceneManager::LoadSceneAsync(*world, main, engine::LoadSceneMode::Additive, loaded,
                                         FailLoad());
    } else if (reloadMainSceneOnLoading) {
        // As the only open scene, the main scene is replaced by a single-mode load. With others
        // open it is unloaded and added again, so that they stay.
        if (world->scenes().SceneCount() == 1) {
            CoreSceneManager::LoadSceneAsync(*world, main, engine::LoadSceneMode::Single, next,
                                             FailLoad());
        } else {
            // The unload's listener belongs to the world, so the world is there when it runs.
            CoreSceneManager::UnloadSceneAsync(
                *world, main, [world, name = std::string(main), next, failed = FailLoad()] {
                    CoreSceneManager::LoadSceneAsync(*world, name, engine::LoadSceneMode::Additive,
                                                     next, failed);
                });
        }
    } else {
        next();
    }
}

// Looks only at the active scene. The previous level's own scene is spared here because
// PerformLevelLoading closes it, after that level's Unload hook and with its report.
void LevelSystem::UnloadUnnecessaryScenes(Step next) {
    engine::World* world = this->world();
    if (!world) return;
    engine::SceneHandle active = world->scenes().ActiveScene();
    const std::string& name = active.Name();
    Level* previous = PreviousLevel();
    // With no active scene at all there is nothing stray to remove (and no name to unload).
    bool keep =
        !active.IsValid() || name == mainScene.SceneName() ||
        (previous && previous->HasAdditiveScene() && previous->LevelScene().SceneName() == name);
    if (keep)
        next();
    else
        CoreSceneManager::UnloadSceneAsync(*world, std::string(name), next);
}

void LevelSystem::PerformLevelLoading(Step onComplete) {
    engine::World* world = this->world();
    if (!world) return;
    engine::Ref<LevelSystem> self(this);
    // SetCurrentLevelIndex has already taken back any pending win, so these are the new level's
    // values. This also raises the highest number when the level is beyond it.
    LevelSaveManager::SaveLevel(world, CurrentLevelNumber(), CurrentLevelIndex());

    // The old level is left before the new one is entered. Its unload report comes at once when it
    // has no scene, otherwise only when the scene has closed, which may be after the new level's
    // Load.
    if (Level* previous = PreviousLevel()) {
        previous->Unload();
        if (!previous->HasAdditiveScene()) {
            ReportUnload();
        } else if (IsSceneLoaded(previous->LevelScene())) {
            // The main scene is made active before the level scene is asked to close, so the scene
            // being closed is no longer the active one.
            _activeSceneIndex = _mainSceneIndex;
            world->scenes().SetActiveScene(world->scenes().SceneByBuildIndex(_mainSceneIndex));
            CoreSceneManager::UnloadSceneAsync(*world, previous->LevelScene(), [self] {
                if (self) self->ReportUnload();
            });
        }
        // A previous level scene closed by someone else is not reported.
    }

    Level* current = CurrentLevel();
    if (!self || !current) return;  // a listener of the unload report cleared the levels
    current->Load();
    if (current->HasAdditiveScene()) {
        const std::string& scene = current->LevelScene();
        // Still open: a restart, or the level scene the game was started in.
        if (IsSceneLoaded(scene)) CoreSceneManager::UnloadSceneAsync(*world, scene);
        CoreSceneManager::LoadSceneAsync(
            *world, scene, engine::LoadSceneMode::Additive,
            [self, scene = std::string(scene), onComplete] {
                LevelSystem* system = self.Get();
                engine::World* world = system ? system->world() : nullptr;
                if (!world) return;
                // Listeners are told before the active scene changes, so during the report the
                // level scene is open but not yet made active here.
                system->ReportLoad();
                if (system->overrideMainSceneLighting) {
                    engine::SceneHandle loaded = world->scenes().SceneByName(scene);
                    system->_activeSceneIndex = loaded.BuildIndex();
                    world->scenes().SetActiveScene(loaded);
                }
                if (onComplete) onComplete();
            },
            FailLoad());
    } else {
        ReportLoad();
        if (onComplete) onComplete();
    }
}

void LevelSystem::ReportLoad() {
    // Runs before the hook and the event, so listeners of a reloaded won level already find the
    // win saved again.
    if (_wonLevelKept) {
        _wonLevelKept.reset();
        SaveWonLevel();
    }
    OnLevelLoaded(CurrentLevel());
    onLevelLoaded.Invoke(CurrentLevel());
}

void LevelSystem::ReportUnload() {
    OnLevelUnloaded(PreviousLevel());
    onLevelUnloaded.Invoke(PreviousLevel());
}

// Must precede every progress write of a load, since FailLoad returns the store to this snapshot.
void LevelSystem::RememberProgress() {
    _progressBeforeLoad = LevelSaveManager::GetProgress(world());
}

// Builds the callback shared by the scene loads. A refused load runs it inside the request, so it
// can finish before LoadSceneAsync returns.
CoreSceneManager::FailureCallback LevelSystem::FailLoad() {
    return [self = engine::Ref<LevelSystem>(this)](const std::string& message) {
        LevelSystem* system = self.Get();
        if (!system) return;
        // Nothing of a load that did not happen is kept: the player resumes where they were.
        LevelSaveManager::RestoreProgress(system->world(), system->_progressBeforeLoad);
        // The restored store holds the won level's successor again, so without this the getters
        // would report that level instead of the won one.
        if (system->_wonLevelKept) system->_wonLevel = system->_wonLevelKept;  // reload's win
        system->_wonLevelKept.reset();
        system->_loadError = message;
        // Comes last, so listeners see the restored progress and the message; they are given the
        // level that was being loaded.
        system->onLevelLoadFailed.Invoke(system->CurrentLevel());
    };
}

void LevelSystem::OnLevelLoaded(Level*) {}
void LevelSystem::OnLevelUnloaded(Level*) {}

}  // namespace BriskCore::Core
