/*
 * Checks how level progress is saved to and read from a world's preferences, where a last number,
 * a last index and a highest number sit under separate keys. Numbers start at 1 and indices at 0,
 * so an empty store reads as 1, 0 and 1. Saving a level can raise the highest number but not lower
 * it, while saving the highest number directly can do both. The last tests cover a restart of the
 * world and calls made without one.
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
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(&world()), 1);
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndex(&world()), 0);
    EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(&world()), 1);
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
        // Without this the highest number would carry over: the 6 left by the second row would
        // make the third read 6 instead of 1.
        prefs().DeleteAll();
        if (c.highestBefore) prefs().SetInt("HighestSavedLevelNumber", c.highestBefore);
        LevelSaveManager::SaveLevel(&world(), c.number, c.index);
        // The key is spelled out here so that renaming it, which would lose progress already
        // stored, makes the test fail.
        EXPECT_EQ(prefs().GetInt("LastSavedLevelNumber"), c.number);
        EXPECT_EQ(prefs().GetInt("LastSavedLevelIndex"), c.index);
        EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(&world()), c.number);
        EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndex(&world()), c.index);
        EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(&world()), c.highestAfter);
        EXPECT_EQ(prefs().HasKey("HighestSavedLevelNumber"), c.highestKeyWritten);
    }
}

TEST_F(LevelSaveManagerTest, SavingTheHighestNumberDirectlyCanLowerIt) {
    LevelSaveManager::SaveLevel(&world(), 9, 8);
    // SaveLevel has just raised the highest number to 9; this overwrites it with 3 and leaves the
    // last number at 9.
    LevelSaveManager::SaveHighestLevelNumber(&world(), 3);
    EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(&world()), 3);
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(&world()), 9);
}

TEST_F(LevelSaveManagerTest, ProgressReachesTheFileByTheEndOfTheFrame) {
    LevelSaveManager::SaveLevel(&world(), 4, 3);
    // The store is written to its file as the frame ends; the restarted world then has only that
    // file to read from.
    Step();
    RestartWorld();
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(&world()), 4);
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndex(&world()), 3);
    EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumber(&world()), 4);
}

// A data asset that belongs to no world passes none: nothing is read or written anywhere.
TEST_F(LevelSaveManagerTest, WithoutAWorldReadsGiveTheDefaultsAndWritesGoNowhere) {
    LevelSaveManager::SaveLevel(nullptr, 4, 3);
    LevelSaveManager::RestoreProgress(nullptr, {7, 6, 7});
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelNumber(nullptr), 1);
    EXPECT_EQ(LevelSaveManager::GetLastSavedLevelIndexInSense(nullptr), 0);
    EXPECT_EQ(LevelSaveManager::GetHighestSavedLevelNumberInSense(nullptr), 1);
    LevelSaveManager::Progress stored = LevelSaveManager::GetProgress(nullptr);
    // Unlike the single getters, GetProgress does not fill in 1 for a missing number.
    EXPECT_FALSE(stored.number || stored.index || stored.highest);
    EXPECT_FALSE(prefs().HasKey(LevelSaveManager::LastSavedLevelNumberKey));
    EXPECT_FALSE(prefs().HasKey(LevelSaveManager::HighestSavedLevelNumberKey));
}

}  // namespace
