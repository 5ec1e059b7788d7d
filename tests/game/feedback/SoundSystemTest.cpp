// The game's sound effects and the SoundSystem asset: the clips themselves, the player's
// setting, the charge-tick throttle, through a recording backend.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/platform/Audio.h"
#include "game/feedback/GameSounds.h"
#include "game/feedback/SoundSystem.h"
#include "support/WorldFixture.h"

using Names = std::vector<std::string>;

namespace {

TEST(GameSounds, EveryClipIsShortAudibleBoundedAndTheSameEveryTime) {
    for (GameSound sound : ALL_GAME_SOUNDS) {
        std::string name(ToString(sound));
        engine::AudioClip clip = SynthesizeGameSound(sound);
        EXPECT_EQ(clip.name, name);
        // The name must lead back to the same sound, since PlaySound is given names and not enum
        // values.
        EXPECT_EQ(GameSoundNamed(name), sound) << name;
        ASSERT_FALSE(clip.samples.empty()) << name;
        EXPECT_LE(clip.Seconds(), 0.5) << name;
        float peak = 0.0f;
        for (float sample : clip.samples) {
            // Checked before the peak is taken, because std::max(peak, NaN) returns the old peak
            // and a NaN sample would pass unnoticed.
            ASSERT_TRUE(std::isfinite(sample)) << name;
            peak = std::max(peak, std::abs(sample));
        }
        EXPECT_GT(peak, 0.2f) << name;
        EXPECT_LE(peak, 1.0f) << name;
        // No click: the clip starts and ends at rest.
        EXPECT_LT(std::abs(clip.samples.front()), 1e-3f) << name;
        EXPECT_LT(std::abs(clip.samples.back()), 1e-3f) << name;
        // A second synthesis must match sample for sample, so the result cannot depend on random
        // values or on earlier calls.
        EXPECT_EQ(SynthesizeGameSound(sound).samples, clip.samples) << name;
    }
    // Differs from CoilPickUp only in case, so the lookup is case-sensitive; a miss is nullopt,
    // not a default sound.
    EXPECT_EQ(GameSoundNamed("coilpickup"), std::nullopt);
}

class SoundSystemTest : public testing_support::WorldFixture {
protected:
    // Steps whole frames and does nothing if the time is already reached. The small slack absorbs
    // the rounding of summed frame times, which could otherwise cost one frame too many.
    void WaitUntil(double gameTime) {
        while (world().time().GameTime() < gameTime - 1e-9)
            Step();
    }
    // Held by pointer so that a test can replace it after RestartWorld, as a new run of the game
    // would.
    std::unique_ptr<SoundSystem> system = std::make_unique<SoundSystem>();
};

TEST_F(SoundSystemTest, EachNamePlaysItsClipAtTheSystemsVolume) {
    system->volume = 0.6f;
    for (GameSound sound : ALL_GAME_SOUNDS)
        system->PlaySound(std::string(ToString(sound)));
    EXPECT_EQ(audio().Names(), (Names{"CoilPickUp", "ChargeTick", "PhoneFull", "Win", "GameOver"}));
    for (const auto& played : audio().PlayedClips())
        EXPECT_EQ(played.volume, 0.6f);
}

TEST_F(SoundSystemTest, AnUnknownNamePlaysNothingAndSaysWhichThereAre) {
    system->PlaySound("Honk");
    EXPECT_TRUE(audio().PlayedClips().empty());
    ASSERT_EQ(log().Lines().size(), 1u);
    EXPECT_EQ(log().Lines()[0].message,
              "SoundSystem.PlaySound: no sound \"Honk\" (there are CoilPickUp, ChargeTick, "
              "PhoneFull, Win, GameOver)");
}

TEST_F(SoundSystemTest, OnlyAStoredOneOrNothingMeansOn) {
    struct Case {
        const char* name;
        std::optional<int> stored;
        bool plays;
    };
    const Case cases[] = {
        {"missing key", std::nullopt, true}, {"1", 1, true}, {"0", 0, false}, {"2", 2, false}};
    // The missing-key case runs first, before any other case has written Sound_Active.
    for (const Case& c : cases) {
        RestartWorld();
        system = std::make_unique<SoundSystem>();
        if (c.stored) world().prefs().SetInt("Sound_Active", *c.stored);
        EXPECT_EQ(system->SoundActive(), c.plays) << c.name;
        system->Play(GameSound::CoilPickUp);
        EXPECT_EQ(audio().PlayedClips().size(), c.plays ? 1u : 0u) << c.name;
    }
}

TEST_F(SoundSystemTest, MutingSilencesAtOnceIsSavedAndTogglesBack) {
    system->Play(GameSound::Win);
    system->ToggleSound();
    EXPECT_EQ(audio().Stops(), 1);  // what was playing stops now, not at its end
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(world().prefs().GetInt("Sound_Active", -1), 0);
    system->Play(GameSound::CoilPickUp);
    system->PlaySound("PhoneFull");
    // Neither Play nor PlaySound added a clip while muted; only the one from before the toggle is
    // listed.
    EXPECT_EQ(audio().Names(), Names{"Win"});

    // Saved: a new run starts muted.
    world().prefs().Save();
    RestartWorld();
    // A fresh object, so the muted state can come only from the saved preference.
    system = std::make_unique<SoundSystem>();
    EXPECT_FALSE(system->SoundActive());
    system->ToggleSound();
    EXPECT_EQ(world().prefs().GetInt("Sound_Active", -1), 1);
    system->Play(GameSound::CoilPickUp);
    EXPECT_EQ(audio().Names(), Names{"CoilPickUp"});
}

TEST_F(SoundSystemTest, ChargeTicksCloserThanTheMinimumAreDroppedOtherSoundsAreNot) {
    // Frames of 0.01 s let each request time below fall on a frame.
    delta = 0.01;
    system->minTickInterval = 0.12f;
    struct Request {
        double at;
        bool plays;
    };
    const Request ticks[] = {
        {0.00, true},                  // the first tick always plays
        {0.05, false}, {0.10, false},  // closer than 0.12 to it
        {0.13, true},  {0.20, false},  // a dropped tick did not move the throttle
        {0.25, true},
    };
    size_t played = 0;
    // Each tick is measured from the last one that played: 0.20 is only 0.07 after 0.13 and is
    // dropped, while 0.25 is 0.12 after it and plays, so a gap equal to the minimum is enough. Had
    // the dropped tick at 0.20 counted, 0.25 would be dropped too.
    for (const Request& r : ticks) {
        WaitUntil(r.at);
        system->Play(GameSound::ChargeTick);
        if (r.plays) ++played;
        EXPECT_EQ(audio().PlayedClips().size(), played) << "tick at " << r.at;
    }
    audio().Clear();
    // Two requests in the same frame both play, because the throttle covers ChargeTick alone.
    system->Play(GameSound::CoilPickUp);
    system->Play(GameSound::CoilPickUp);
    EXPECT_EQ(audio().Names(), (Names{"CoilPickUp", "CoilPickUp"}));
}

TEST_F(SoundSystemTest, ClipsAreMadeOncePerWorld) {
    system->PrepareClips();
    // The address is kept to compare with the lookup after the second PrepareClips; the same
    // address means the stored clip was left in place.
    const engine::AudioClip* made = world().Service<engine::Audio>().FindClip("Win");
    ASSERT_NE(made, nullptr);
    system->Play(GameSound::Win);
    system->PrepareClips();
    EXPECT_EQ(world().Service<engine::Audio>().FindClip("Win"), made);
    EXPECT_EQ(audio().Stops(), 0);  // nothing was replaced under a playing voice
}

}  // namespace
