// The player's progress in the preferences store, as three integers: the last saved level
// number (1-based, shown to the player, keeps counting after the last level), the last saved
// level index (0-based position in the level list; may stand outside the list until the next
// load reduces it) and the highest level number reached. Stateless: the keys are the state,
// in the store of the world each call is given; with none (nullptr) reads give the defaults
// and writes go nowhere.
// Values are written and read back unchanged, nothing is clamped; when the store reaches the
// disk is the store's business. What plays from the progress reads it "in sense": a stored
// value no level can have is then dropped as if it had never been saved.
#pragma once

#include <climits>
#include <optional>
#include <string_view>

namespace engine {
class World;
}

namespace BriskCore::Managers {

class LevelSaveManager {
public:
    static constexpr std::string_view LastSavedLevelNumberKey = "LastSavedLevelNumber";
    static constexpr std::string_view LastSavedLevelIndexKey = "LastSavedLevelIndex";
    static constexpr std::string_view HighestSavedLevelNumberKey = "HighestSavedLevelNumber";

    /// Raises the highest number when `levelNumber` is above it, then writes the number and
    /// the index.
    static void SaveLevel(engine::World* world, int levelNumber, int levelIndex);

    static void SaveLevelNumber(engine::World* world, int number);
    /// 1 when never saved.
    static int GetLastSavedLevelNumber(engine::World* world);
    static void SaveLevelIndex(engine::World* world, int index);
    /// 0 when never saved.
    static int GetLastSavedLevelIndex(engine::World* world);
    /// Writes unconditionally, so it can lower the highest number.
    static void SaveHighestLevelNumber(engine::World* world, int levelNumber);
    /// 1 when never saved.
    static int GetHighestSavedLevelNumber(engine::World* world);

    /// The largest number or index taken as saved: far beyond any real progress, and far
    /// enough below the int limit that counting on from it cannot overflow.
    static constexpr int MaxSavedValue = INT_MAX / 2;
    /// The three reads for playing from: a stored value outside its sense (a number below 1,
    /// an index below 0, either above MaxSavedValue) is deleted from the store, with a warning
    /// naming the key and the value, and the value for a key never saved is returned.
    static int GetLastSavedLevelNumberInSense(engine::World* world);
    static int GetLastSavedLevelIndexInSense(engine::World* world);
    static int GetHighestSavedLevelNumberInSense(engine::World* world);

    /// The three values as the store holds them (absent: never saved), taken before an
    /// operation that writes them, so that it can be undone.
    struct Progress {
        std::optional<int> number;
        std::optional<int> index;
        std::optional<int> highest;
    };
    static Progress GetProgress(engine::World* world);
    /// Puts the three values back as they were taken; one that was absent is deleted.
    static void RestoreProgress(engine::World* world, const Progress& progress);

    LevelSaveManager() = delete;
};

}  // namespace BriskCore::Managers
