// The Qt audio backend on a machine that may have no sound card (CI, a headless box): it must
// answer, stay silent where it cannot play, and never crash or hang.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>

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

TEST(QtAudioOutput, TheDeviceDrivesItWithoutFailing) {
    VirtualClock clock;
    DOSSound sound(clock);
    sound.setOutput(std::make_shared<QtAudioOutput>());
    sound.setShowRunning(true);
    sound.tone(1000, 50);
    sound.click();
    sound.play(DOSSound::Recording::step);
    sound.stop();
    sound.setShowRunning(false);
    SUCCEED(); // the device goes, and stops its output first
}

} // namespace

int main(int argc, char** argv) {
    useTestDebugLog();
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
