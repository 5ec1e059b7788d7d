// The mixer, the tone synthesiser and the world's Audio service, with no device at all.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/platform/Audio.h"
#include "engine/platform/AudioMixer.h"
#include "engine/platform/ToneSynth.h"
#include "support/WorldFixture.h"

using namespace engine;

namespace {

// Each call moves the playing voices on by `frames` samples, so calls in a row hear consecutive
// stretches of the same clips.
std::vector<float> Mixed(AudioMixer& mixer, size_t frames) {
    std::vector<float> out(frames, 99.0f);  // Mix writes every sample, silence included
    mixer.Mix(out.data(), out.size());
    return out;
}

// Both clips hold one constant value, so every mixed sample must equal the same hand-computed sum.
TEST(AudioMixer, SumsThePlayingVoicesTimesTheirGainAndClipsTheSum) {
    struct Case {
        const char* name;
        float a, gainA, b, gainB;
        float expected;
    };
    // Worked sums: 0.25 * 1 + 0.5 * 0.5 = 0.5, while 0.8 + 0.7 = 1.5 comes out as 1. In the fourth
    // row a gain of 4 applied as given would make 1.2 and clip to 1, so the expected 0.3 tells a
    // limited gain from a limited sum. In the last row the NaN gain must silence only its own
    // voice and leave the other's 0.2, since a NaN that got into the sum would spoil every sample.
    const Case cases[] = {
        {"two quiet voices add up", 0.25f, 1.0f, 0.5f, 0.5f, 0.5f},
        {"a loud sum is clipped to 1", 0.8f, 1.0f, 0.7f, 1.0f, 1.0f},
        {"and to -1 below", -0.8f, 1.0f, -0.7f, 1.0f, -1.0f},
        {"a gain above 1 is taken as 1", 0.3f, 4.0f, 0.0f, 0.0f, 0.3f},
        {"a gain that is not a number is 0", 0.3f, std::numeric_limits<float>::quiet_NaN(), 0.2f,
         1.0f, 0.2f},
    };
    for (const Case& c : cases) {
        AudioMixer mixer;
        std::vector<float> a(8, c.a), b(8, c.b);
        mixer.Start(a.data(), a.size(), c.gainA);
        mixer.Start(b.data(), b.size(), c.gainB);
        for (float sample : Mixed(mixer, 8))
            EXPECT_FLOAT_EQ(sample, c.expected) << c.name;
    }
}

TEST(AudioMixer, AClipThatEndsFreesItsVoiceAndLeavesSilenceAfterIt) {
    AudioMixer mixer;
    std::vector<float> clip = {0.1f, 0.2f, 0.3f};
    mixer.Start(clip.data(), clip.size(), 1.0f);
    EXPECT_EQ(mixer.ActiveVoices(), 1);
    // Two of the three samples are consumed here. The voice stays active because one is still to
    // come.
    std::vector<float> out = Mixed(mixer, 2);
    EXPECT_EQ(out, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(mixer.ActiveVoices(), 1);
    // The end falls inside this buffer: the rest of it is silence and the voice is free.
    out = Mixed(mixer, 4);
    EXPECT_EQ(out, (std::vector<float>{0.3f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    // A mixer with no voices must still overwrite the buffer, or the 99s put there by the helper
    // would show.
    EXPECT_EQ(Mixed(mixer, 3), (std::vector<float>(3, 0.0f)));
}

// Starting a clip when every voice is busy never fails: it takes over the voice that started
// earliest.
TEST(AudioMixer, MoreClipsThanVoicesCutTheOldestOnes) {
    AudioMixer mixer;
    // Clip i holds the value 2^-(i+1) times a small unit, so the sum tells which ones play.
    std::vector<std::vector<float>> clips;
    // The values run 0.25, 0.125, 0.0625 and so on. They are distinct powers of two, so every set
    // of clips has its own sum, and all of them together stay below 0.5, so clipping cannot hide a
    // wrong set.
    for (int i = 0; i < AudioMixer::VOICES + 2; ++i)
        clips.emplace_back(64, std::ldexp(1.0f, -(i + 2)));
    std::vector<int> voices;
    for (const std::vector<float>& clip : clips)
        voices.push_back(mixer.Start(clip.data(), clip.size(), 1.0f));
    EXPECT_EQ(mixer.ActiveVoices(), AudioMixer::VOICES);
    // The ninth took the first one's voice, the tenth the second's.
    EXPECT_EQ(voices[AudioMixer::VOICES], voices[0]);
    EXPECT_EQ(voices[AudioMixer::VOICES + 1], voices[1]);
    // Clips 0 and 1 were cut, so the sum starts at clip 2. With eight voices that is 1/16 + ... +
    // 1/2048, about 0.1245.
    float expected = 0.0f;
    for (size_t i = 2; i < clips.size(); ++i)
        expected += clips[i][0];
    EXPECT_FLOAT_EQ(Mixed(mixer, 1)[0], expected);
}

// The clips are stopped with all 100 samples unplayed, so the silence afterwards can only come
// from StopAll.
TEST(AudioMixer, StopAllSilencesAtOnceAndAnEmptyClipTakesNoVoice) {
    AudioMixer mixer;
    std::vector<float> clip(100, 0.5f);
    mixer.Start(clip.data(), clip.size(), 1.0f);
    mixer.Start(clip.data(), clip.size(), 1.0f);
    mixer.StopAll();
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    EXPECT_EQ(Mixed(mixer, 4), (std::vector<float>(4, 0.0f)));
    // -1 stands for no voice, unlike the indices a started clip returns. A zero length and a null
    // pointer are each refused on their own, even when the other argument is usable.
    EXPECT_EQ(mixer.Start(clip.data(), 0, 1.0f), -1);
    EXPECT_EQ(mixer.Start(nullptr, 10, 1.0f), -1);
    EXPECT_EQ(mixer.ActiveVoices(), 0);
}

// Largest distance from zero in either direction; an empty clip gives 0.
float Peak(const AudioClip& clip) {
    float peak = 0.0f;
    for (float sample : clip.samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

// The second tone starts at 0.05 s and lasts 0.15 s, so it ends at 0.2 s, after the first one's
// 0.1 s. That later end sets the clip's length, and the two overlap from 0.05 s to 0.1 s.
TEST(ToneSynth, TonesStartAndEndAtZeroAndLastAsLongAsTheLatestOne) {
    const Tone tones[] = {{0.0f, 0.1f, 440.0f, 880.0f, 0.5f, Waveform::Sine, 0.01f},
                          {0.05f, 0.15f, 300.0f, 300.0f, 0.5f, Waveform::Square, 0.01f}};
    AudioClip clip = ToneSynth::Make("two", tones);
    EXPECT_EQ(clip.name, "two");
    EXPECT_EQ(clip.samples.size(), size_t(0.2 * AUDIO_SAMPLE_RATE));
    EXPECT_EQ(clip.samples.front(), 0.0f);
    EXPECT_NEAR(clip.samples.back(), 0.0f, 1e-6f);
    // A clip of pure silence would also start and end at zero, so this makes sure something sounds
    // in between.
    EXPECT_GT(Peak(clip), 0.2f);
    EXPECT_EQ(ToneSynth::Make("two", tones).samples, clip.samples);  // the same every time
}

// The tones share start, length and pitch, so they pile up: the two square waves alone would reach
// 2 if they were summed without scaling.
TEST(ToneSynth, OverlappingLoudTonesAreScaledDownToThePeak) {
    const Tone tones[] = {{0.0f, 0.05f, 200.0f, 200.0f, 1.0f, Waveform::Square, 0.001f},
                          {0.0f, 0.05f, 200.0f, 200.0f, 1.0f, Waveform::Square, 0.001f},
                          {0.0f, 0.05f, 200.0f, 200.0f, -3.0f, Waveform::Triangle, 0.001f}};
    AudioClip clip = ToneSynth::Make("loud", tones);
    EXPECT_NEAR(Peak(clip), ToneSynth::PEAK, 1e-5f);
    // A quiet clip is not raised.
    const Tone quiet[] = {{0.0f, 0.05f, 200.0f, 200.0f, 0.1f, Waveform::Square, 0.001f}};
    // Only an upper bound is checked: bringing every clip to the common peak would push this one
    // above its own 0.1.
    EXPECT_LE(Peak(ToneSynth::Make("quiet", quiet)), 0.1f);
}

TEST(ToneSynth, UnusableTonesAddNothingAndLengthIsBounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row spoils one field of an otherwise usable tone: NaN start, NaN length, infinite
    // frequency, NaN strength, negative length, negative start and zero strength. Together they
    // must give no samples at all, rather than a stretch of silence.
    const Tone bad[] = {
        {nan, 0.1f, 440.0f, 440.0f, 0.5f, Waveform::Sine, 0.01f},
        {0.0f, nan, 440.0f, 440.0f, 0.5f, Waveform::Sine, 0.01f},
        {0.0f, 0.1f, inf, 440.0f, 0.5f, Waveform::Sine, 0.01f},
        {0.0f, 0.1f, 440.0f, 440.0f, nan, Waveform::Sine, 0.01f},
        {0.0f, -0.1f, 440.0f, 440.0f, 0.5f, Waveform::Sine, 0.01f},
        {-1.0f, 0.1f, 440.0f, 440.0f, 0.5f, Waveform::Sine, 0.01f},
        {0.0f, 0.1f, 440.0f, 440.0f, 0.0f, Waveform::Sine, 0.01f},
    };
    EXPECT_TRUE(ToneSynth::Make("bad", bad).samples.empty());
    // Past the longest clip a tone is cut; frequencies far outside hearing are kept inside.
    const Tone longTone[] = {{0.0f, 60.0f, 1.0f, 1e9f, 0.5f, Waveform::Sine, 0.01f}};
    AudioClip clip = ToneSynth::Make("long", longTone);
    EXPECT_EQ(clip.samples.size(), size_t(ToneSynth::MAX_SECONDS * AUDIO_SAMPLE_RATE));
    // ASSERT stops at the first bad sample, where EXPECT could print a failure for each sample of
    // a very long clip.
    for (float sample : clip.samples)
        ASSERT_TRUE(std::isfinite(sample) && std::abs(sample) <= 1.0f);
}

// Gives each test a fresh world whose audio backend records plays and stops, and a log that can be
// read back.
class AudioService : public testing_support::WorldFixture {};

// Play's result tells whether the name was found. A missing clip never reaches the backend, so one
// play is recorded out of three calls.
TEST_F(AudioService, PlaysClipsByNameAndWarnsOnceForAMissingOne) {
    Audio& service = world().Service<Audio>();
    service.AddClip({"beep", {0.1f, 0.2f}});
    EXPECT_TRUE(service.Play("beep", 0.5f));
    EXPECT_FALSE(service.Play("boop"));
    EXPECT_FALSE(service.Play("boop"));
    ASSERT_EQ(audio().PlayedClips().size(), 1u);
    EXPECT_EQ(audio().PlayedClips()[0].clip, "beep");
    EXPECT_EQ(audio().PlayedClips()[0].volume, 0.5f);
    // The whole message is matched, so the count covers this clip's warning alone. Two failed
    // plays must add up to one line.
    int warnings = 0;
    for (const LogLine& line : log().Lines())
        warnings +=
            line.level == LogLevel::Warning && line.message == "Audio: no clip \"boop\" to play";
    EXPECT_EQ(warnings, 1);
}

TEST_F(AudioService, ReplacingAClipStopsWhatPlaysFirstAndKeepsOtherClipsInPlace) {
    Audio& service = world().Service<Audio>();
    service.AddClip({"a", {0.1f}});
    // The address is kept to show that adding another clip does not move these samples, which
    // would leave anyone holding the pointer with a dangling one.
    const float* aSamples = service.FindClip("a")->samples.data();
    service.AddClip({"b", {0.2f}});
    EXPECT_EQ(audio().Stops(), 0);
    EXPECT_EQ(service.FindClip("a")->samples.data(), aSamples);  // adding moved nothing
    // Reusing a name replaces the clip. That costs one stop of the backend, while adding a new
    // name above cost none.
    service.AddClip({"b", {0.3f, 0.3f}});
    EXPECT_EQ(audio().Stops(), 1);
    EXPECT_EQ(service.FindClip("b")->samples.size(), 2u);
}

// Uses a bare World instead of the fixture, so the backend found here is the one the service sets
// up for itself.
TEST(AudioServiceDefault, IsSilentAndAMissingBackendMeansSilent) {
    World world;
    Audio& service = world.Service<Audio>();
    EXPECT_NE(dynamic_cast<SilentAudioBackend*>(&service.backend()), nullptr);
    service.AddClip({"beep", {0.1f}});
    // True means the clip exists, not that anything was heard.
    EXPECT_TRUE(service.Play("beep"));
    // Null does not leave the service without a backend: a silent one takes its place, so
    // backend() still has an object to refer to.
    service.SetBackend(nullptr);
    EXPECT_NE(dynamic_cast<SilentAudioBackend*>(&service.backend()), nullptr);
}

}  // namespace
