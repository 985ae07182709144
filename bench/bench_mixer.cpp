// SPDX-License-Identifier: GPL-2.0-or-later
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "SoundMixer.hpp"

namespace {

constexpr std::size_t kBlock = 512; // about what a sound card asks for at a time

std::shared_ptr<const SampleBuffer> noise(double rate, double seconds) {
    auto b = std::make_shared<SampleBuffer>();
    b->sampleRate = rate;
    std::uint32_t x = 12345;
    for (std::size_t i = 0; i < static_cast<std::size_t>(rate * seconds); ++i) {
        x = x * 1664525u + 1013904223u;
        b->samples.push_back(static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    }
    return b;
}

void reportAudioRate(benchmark::State& state) {
    // Seconds of audio per second of CPU time.
    state.counters["audio_s_per_cpu_s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / SoundMixer::kOutputRate,
                           benchmark::Counter::kIsRate);
}

// The busiest case: a looped 48 kHz recording resampled under a running tone.
void BM_MixToneAndLoopedRecording(benchmark::State& state) {
    SoundMixer mixer;
    mixer.start(std::nullopt);
    mixer.scheduleSample(noise(48000, 2.0), SoundMixer::Schedule::loop);
    mixer.playTone({44100.0 / 440.0, std::int64_t(1) << 40, 1, 0.8f});
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        mixer.render(out.data(), kBlock, 0.8f, {}, true);
        benchmark::DoNotOptimize(out.data());
    }
    reportAudioRate(state);
}
BENCHMARK(BM_MixToneAndLoopedRecording);

// Key clicks while typing: short buffers queued one after the other.
void BM_MixClicks(benchmark::State& state) {
    SoundMixer mixer;
    mixer.start(std::nullopt);
    auto click = std::make_shared<const std::vector<float>>(44, 0.6f);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        for (int i = 0; i < 4; ++i)
            mixer.appendToTone(click);
        mixer.render(out.data(), kBlock, 1.0f, {}, true);
        benchmark::DoNotOptimize(out.data());
    }
    reportAudioRate(state);
}
BENCHMARK(BM_MixClicks);

// A show that makes no sound: the engine still runs and hands out silence.
void BM_MixSilence(benchmark::State& state) {
    SoundMixer mixer;
    mixer.start(std::nullopt);
    std::vector<float> out(kBlock);
    for (auto _ : state) {
        mixer.render(out.data(), kBlock, 1.0f, {}, true);
        benchmark::DoNotOptimize(out.data());
    }
    reportAudioRate(state);
}
BENCHMARK(BM_MixSilence);

} // namespace
