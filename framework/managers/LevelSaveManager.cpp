#include "framework/managers/LevelSaveManager.h"

#include <string>

#include "engine/world/World.h"

namespace BriskCore::Managers {

namespace {
// Without a world there is no store: reads give the defaults, writes go nowhere.
int Read(std::string_view key, int defaultValue) {
    engine::World* world = engine::World::Current();
    return world ? world->prefs().GetInt(key, defaultValue) : defaultValue;
}

void Write(std::string_view key, int value) {
    if (engine::World* world = engine::World::Current()) world->prefs().SetInt(key, value);
}

// Deleted rather than skipped, so the store stops holding it and the warning comes once.
int ReadInSense(std::string_view key, int defaultValue, int lowest) {
    engine::World* world = engine::World::Current();
    if (!world) return defaultValue;
    engine::Preferences& prefs = world->prefs();
    int value = prefs.GetInt(key, defaultValue);
    if (value >= lowest && value <= LevelSaveManager::MaxSavedValue) return value;
    world->log().Warning("Saved progress: " + std::string(key) + " = " + std::to_string(value) +
                         " is no level's; it is dropped and " + std::to_string(defaultValue) +
                         " used instead");
    prefs.DeleteKey(key);
    return defaultValue;
}
std::optional<int> Stored(std::string_view key) {
    engine::World* world = engine::World::Current();
    if (!world || !world->prefs().HasKey(key)) return std::nullopt;
    return world->prefs().GetInt(key);
}

void Restore(std::string_view key, std::optional<int> value) {
    engine::World* world = engine::World::Current();
    if (!world) return;
    if (value)
        world->prefs().SetInt(key, *value);
    else
        world->prefs().DeleteKey(key);
}
}  // namespace

LevelSaveManager::Progress LevelSaveManager::GetProgress() {
    return {Stored(LastSavedLevelNumberKey), Stored(LastSavedLevelIndexKey),
            Stored(HighestSavedLevelNumberKey)};
}

void LevelSaveManager::RestoreProgress(const Progress& progress) {
    Restore(LastSavedLevelNumberKey, progress.number);
    Restore(LastSavedLevelIndexKey, progress.index);
    Restore(HighestSavedLevelNumberKey, progress.highest);
}

void LevelSaveManager::SaveLevel(int levelNumber, int levelIndex) {
    if (GetHighestSavedLevelNumber() < levelNumber) SaveHighestLevelNumber(levelNumber);
    SaveLevelNumber(levelNumber);
    SaveLevelIndex(levelIndex);
}

void LevelSaveManager::SaveLevelNumber(int number) {
    Write(LastSavedLevelNumberKey, number);
}

int LevelSaveManager::GetLastSavedLevelNumber() {
    return Read(LastSavedLevelNumberKey, 1);
}

void LevelSaveManager::SaveLevelIndex(int index) {
    Write(LastSavedLevelIndexKey, index);
}

int LevelSaveManager::GetLastSavedLevelIndex() {
    return Read(LastSavedLevelIndexKey, 0);
}

void LevelSaveManager::SaveHighestLevelNumber(int levelNumber) {
    Write(HighestSavedLevelNumberKey, levelNumber);
}

int LevelSaveManager::GetHighestSavedLevelNumber() {
    return Read(HighestSavedLevelNumberKey, 1);
}

int LevelSaveManager::GetLastSavedLevelNumberInSense() {
    return ReadInSense(LastSavedLevelNumberKey, 1, 1);
}

int LevelSaveManager::GetLastSavedLevelIndexInSense() {
    return ReadInSense(LastSavedLevelIndexKey, 0, 0);
}

int LevelSaveManager::GetHighestSavedLevelNumberInSense() {
    return ReadInSense(HighestSavedLevelNumberKey, 1, 1);
}

}  // namespace BriskCore::Managers
