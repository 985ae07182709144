// SPDX-License-Identifier: GPL-2.0-or-later
// The Qt audio backend on a machine that may have no sound card (CI, a headless box): it must
// answer, stay silent where it cannot play, and never crash or hang.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <thread>

#include "DOSSound.hpp"
#include "QtAudioOutput.hpp"
#include "TestDebugLog.hpp"

namespace {

struct CountingSource final : AudioSource {
    std::atomic<int> renders{0};
    bool render(float* out, std::size_t frames) override {
        for (std::size_t i = 0; i < frames; ++i)
            out[i] = 0.0f;
        ++renders;
        return true;
    }
};

TEST(QtAudioOutput, StartsOrFailsQuietlyAndStopsCleanly) {
    CountingSource source;
    {
        QtAudioOutput output;
        const bool first = output.start(source);
        EXPECT_EQ(output.start(source), first); // a restart gives the same answer
        output.stop();
        const int after = source.renders;
        output.stop(); // twice is harmless
        EXPECT_EQ(source.renders, after) << "no render after stop returned";
    }
    QtAudioOutput unused; // made and dropped without a start
}

// Counts what the sound card pulls through the real output.
struct CountingOutput final : AudioOutput, AudioSource {
    QtAudioOutput real;
    AudioSource* inner = nullptr;
    std::atomic<bool> started{false};
    std::atomic<std::size_t> loud{0};

    bool start(AudioSource& source) override {
        inner = &source;
        started = real.start(*this);
        return started;
    }
    void stop() override { real.stop(); }
    bool render(float* out, std::size_t frames) override {
        const bool more = inner->render(out, frames);
        std::size_t n = 0;
        for (std::size_t i = 0; i < frames; ++i)
            n += out[i] != 0.0f;
        loud += n;
        return more;
    }
};

// A tone of the sound device reaches the sound card whole. Without an audio device the output
// refuses, and the device stays silent and stopped.
TEST(QtAudioOutput, TheDeviceDeliversItsSamples) {
    VirtualClock clock;
    auto output = std::make_shared<CountingOutput>();
    DOSSound sound(clock);
    sound.setOutput(output);
    sound.setShowRunning(true);
    sound.tone(1000, 50); // 2205 samples, none of them 0
    if (!output->started) {
        EXPECT_FALSE(sound.engineRunning());
        GTEST_SKIP() << "no audio output device on this machine";
    }
    // The sink pulls on its own thread in real time: wait for it; the bound only ends a wait
    // for a sink that never pulls.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (output->loud < 2205 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(output->loud, 2205u);
    sound.setShowRunning(false);
}

} // namespace

int main(int argc, char** argv) {
    useTestDebugLog();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
