// What sound adds to the start of a run: making the game's five effect clips (done once, when
// the SoundSystem asset loads), and opening and closing the dummy device that headless runs
// play on (closing waits for the device thread's sleep). Also the mixer's cost per callback
// buffer with every voice busy, which runs on the audio thread.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/platform/AudioMixer.h"
#include "engine/platform/SdlAudioBackend.h"
#include "game/feedback/GameSounds.h"

namespace {

void BM_SynthesizeGameSounds(benchmark::State& state) {
    size_t samples = 0;
    for (auto _ : state) {
        samples = 0;
        for (GameSound sound : ALL_GAME_SOUNDS) {
            engine::AudioClip clip = SynthesizeGameSound(sound);
            samples += clip.samples.size();
            benchmark::DoNotOptimize(clip.samples.data());
        }
    }
    state.counters["samples"] = double(samples);
}
BENCHMARK(BM_SynthesizeGameSounds)->Unit(benchmark::kMillisecond);

void BM_OpenAndCloseDummyDevice(benchmark::State& state) {
    for (auto _ : state) {
        std::string problem;
        auto backend = engine::SdlAudioBackend::Open("dummy", problem);
        if (!backend) {
            state.SkipWithError(problem.c_str());
            return;
        }
        backend.reset();
    }
}
BENCHMARK(BM_OpenAndCloseDummyDevice)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MixABufferWithEveryVoiceBusy(benchmark::State& state) {
    engine::AudioMixer mixer;
    std::vector<float> clip(engine::AUDIO_SAMPLE_RATE * 10, 0.1f);
    std::vector<float> out(1024);
    for (auto _ : state) {
        if (mixer.ActiveVoices() < engine::AudioMixer::VOICES) {
            state.PauseTiming();
            while (mixer.ActiveVoices() < engine::AudioMixer::VOICES)
                mixer.Start(clip.data(), clip.size(), 0.5f);
            state.ResumeTiming();
        }
        mixer.Mix(out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixABufferWithEveryVoiceBusy);

}  // namespace
