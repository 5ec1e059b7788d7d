/*
 * Checks how level progress is written to the world's preferences and read back. Saving a level
 * overwrites the last number and index but moves the highest number only upwards, while a separate
 * call sets the highest number outright. The tests look at the stored keys beside the manager's
 * getters, which tells a stored value from a default.
 */
#include <gtest/gtest.h>

#include "framework/managers/LevelSaveManager.h"
#include "support/WorldFixture.h"

using BriskCore::Managers::LevelSaveManager;

namespace {

class LevelSaveManagerTest : public testing_support::WorldFixture {
protected:
    engine::Preferences& prefs() { return world().prefs(); }
};

TEST_F(LevelSaveManagerTest, AnEmptyStoreReadsAsTheFirstLevel) {
    // With no keys stored, numbers start at 1 and indices at 0, so both defaults name the same
    // level.
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(), 1);
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndex(), 0);
    EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(), 1);
}

TEST_F(LevelSaveManagerTest, SaveLevelRaisesTheHighestNumberOnlyWhenPassed) {
    struct Case {
        int highestBefore;  // 0: key absent
        int number, index;
        int highestAfter;
        bool highestKeyWritten;
    };
    const Case cases[] = {
        {5, 3, 2, 5, true},    // below the highest: left alone
        {5, 6, 5, 6, true},    // above: raised
        {0, 1, 0, 1, false},   // equal to the (default) highest: the key is not written
        {2, -4, -7, 2, true},  // negative values are stored as they are
    };
    for (const Case& c : cases) {
        // Cases share one store, so it is emptied first; otherwise a highest number left by an
        // earlier case would hide an absent key.
        prefs().DeleteAll();
        if (c.highestBefore) prefs().SetInt("HighestSavedLevelNumber", c.highestBefore);
        LevelSaveManager::SaveLevel(c.number, c.index);
        EXPECT_EQ(prefs().GetInt("LastSavedLevelNumber"), c.number);
        EXPECT_EQ(prefs().GetInt("LastSavedLevelIndex"), c.index);
        EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(), c.number);
        EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndex(), c.index);
        EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(), c.highestAfter);
        // The getter returns 1 for an absent key as well as for a stored 1, so only the key itself
        // shows whether anything was written.
        EXPECT_EQ(prefs().HasKey("HighestSavedLevelNumber"), c.highestKeyWritten);
    }
}

TEST_F(LevelSaveManagerTest, SavingTheHighestNumberDirectlyCanLowerIt) {
    LevelSaveManager::SaveLevel(9, 8);
    LevelSaveManager::SaveHighestLevelNumber(3);
    EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(), 3);
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(), 9);
}

TEST_F(LevelSaveManagerTest, ProgressReachesTheFileByTheEndOfTheFrame) {
    LevelSaveManager::SaveLevel(4, 3);
    // One frame must be enough to write the values out, because the restarted world can only read
    // them from the file.
    Step();
    RestartWorld();
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(), 4);
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndex(), 3);
    EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(), 4);
}

}  // namespace
