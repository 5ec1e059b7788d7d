/*
 * Keeps the player's progress as three integers in the preferences of the world passed to each
 * call. The plain getters and setters go through Read and Write, while the getters in sense go
 * through ReadInSense, which removes values out of range. GetProgress and RestoreProgress bracket
 * an operation that may have to be undone, and they also preserve whether each key existed.
 */
#include "framework/managers/LevelSaveManager.h"

#include <string>

#include "engine/world/World.h"

namespace BriskCore::Managers {

namespace {
// Without a world there is no store: reads give the defaults, writes go nowhere.
int Read(engine::World* world, std::string_view key, int defaultValue) {
    return world ? world->prefs().GetInt(key, defaultValue) : defaultValue;
}

void Write(engine::World* world, std::string_view key, int value) {
    if (world) world->prefs().SetInt(key, value);
}

// Deleted rather than skipped, so the store stops holding it and the warning comes once.
int ReadInSense(engine::World* world, std::string_view key, int defaultValue, int lowest) {
    // Without a world the default is returned unchecked, as there is no store to repair.
    if (!world) return defaultValue;
    engine::Preferences& prefs = world->prefs();
    int value = prefs.GetInt(key, defaultValue);
    // Both limits are inclusive. With lowest 1, a stored 0 is warned about, deleted and answered
    // with 1; the next read finds no key and gets the same 1 silently.
    if (value >= lowest && value <= LevelSaveManager::MaxSavedValue) return value;
    world->log().Warning("Saved progress: " + std::string(key) + " = " + std::to_string(value) +
                         " is no level's; it is dropped and " + std::to_string(defaultValue) +
                         " used instead");
    prefs.DeleteKey(key);
    return defaultValue;
}
// Asks HasKey first because a read with a default cannot tell a saved 1 from a number never saved.
std::optional<int> Stored(engine::World* world, std::string_view key) {
    if (!world || !world->prefs().HasKey(key)) return std::nullopt;
    return world->prefs().GetInt(key);
}

// An absent value is put back by deleting the key, so a later HasKey answers as it did before the
// operation.
void Restore(engine::World* world, std::string_view key, std::optional<int> value) {
    if (!world) return;
    if (value)
        world->prefs().SetInt(key, *value);
    else
        world->prefs().DeleteKey(key);
}
}  // namespace

// Takes the raw values, with no range check and no deletion, so taking a snapshot never changes
// the store.
LevelSaveManager::Progress LevelSaveManager::GetProgress(engine::World* world) {
    return {Stored(world, LastSavedLevelNumberKey), Stored(world, LastSavedLevelIndexKey),
            Stored(world, HighestSavedLevelNumberKey)};
}

void LevelSaveManager::RestoreProgress(engine::World* world, const Progress& progress) {
    Restore(world, LastSavedLevelNumberKey, progress.number);
    Restore(world, LastSavedLevelIndexKey, progress.index);
    Restore(world, HighestSavedLevelNumberKey, progress.highest);
}

// The highest number only rises here: with 6 stored, saving level 4 leaves 6 and writes 4 as the
// last number. Saving level 1 into an empty store leaves the highest key absent, since its default
// of 1 is not below 1.
void LevelSaveManager::SaveLevel(engine::World* world, int levelNumber, int levelIndex) {
    if (GetHighestSavedLevelNumber(world) < levelNumber) SaveHighestLevelNumber(world, levelNumber);
    SaveLevelNumber(world, levelNumber);
    SaveLevelIndex(world, levelIndex);
}

void LevelSaveManager::SaveLevelNumber(engine::World* world, int number) {
    Write(world, LastSavedLevelNumberKey, number);
}

int LevelSaveManager::GetLastSavedLevelNumber(engine::World* world) {
    return Read(world, LastSavedLevelNumberKey, 1);
}

void LevelSaveManager::SaveLevelIndex(engine::World* world, int index) {
    Write(world, LastSavedLevelIndexKey, index);
}

int LevelSaveManager::GetLastSavedLevelIndex(engine::World* world) {
    return Read(world, LastSavedLevelIndexKey, 0);
}

void LevelSaveManager::SaveHighestLevelNumber(engine::World* world, int levelNumber) {
    Write(world, HighestSavedLevelNumberKey, levelNumber);
}

int LevelSaveManager::GetHighestSavedLevelNumber(engine::World* world) {
    return Read(world, HighestSavedLevelNumberKey, 1);
}

int LevelSaveManager::GetLastSavedLevelNumberInSense(engine::World* world) {
    return ReadInSense(world, LastSavedLevelNumberKey, 1, 1);
}

int LevelSaveManager::GetLastSavedLevelIndexInSense(engine::World* world) {
    return ReadInSense(world, LastSavedLevelIndexKey, 0, 0);
}

int LevelSaveManager::GetHighestSavedLevelNumberInSense(engine::World* world) {
    return ReadInSense(world, HighestSavedLevelNumberKey, 1, 1);
}

}  // namespace BriskCore::Managers
