#include "framework/managers/LevelSaveManager.h"

#include "engine/core/World.h"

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
}  // namespace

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

}  // namespace BriskCore::Managers
