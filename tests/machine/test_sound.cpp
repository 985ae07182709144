// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <thread>

#include "DOSSound.hpp"

namespace {

using namespace std::chrono_literals;
using R = DOSSound::Recording;

// What reaches the output for a full-scale sample of each node.
constexpr float kTone = 0.8f * SoundMixer::kToneVolume;
constexpr float kClick = 0.6f * SoundMixer::kToneVolume;
constexpr float kSample = SoundMixer::kSampleVolume;

// Equal samples other than zero let countNonZero() measure how long a recording played, and the
// value tells which recording it was.
std::shared_ptr<const SampleBuffer> constant(float value, std::size_t frames, double rate = 44100) {
    auto b = std::make_shared<SampleBuffer>();
    b->samples.assign(frames, value);
    b->sampleRate = rate;
    return b;
}

// 0, 0.01, 0.02, ... so every sample says where in the buffer it came from.
std::shared_ptr<const SampleBuffer> ramp(std::size_t frames) {
    auto b = std::make_shared<SampleBuffer>();
    // The first sample is 0, so a count of non-zero samples misses one per pass; the loop test
    // compares values instead.
    for (std::size_t i = 0; i < frames; ++i)
        b->samples.push_back(static_cast<float>(i) / 100.0f);
    b->sampleRate = 44100;
    return b;
}

// The test is the sound hardware here: samples flow only when it pulls them, and the output has no
// clock of its own. Time moves by clock.advance() alone, so idle time and played samples are
// independent of each other.
struct Device {
    VirtualClock clock;
    DOSSound sound{clock};
    std::shared_ptr<CapturingAudioOutput> out = std::make_shared<CapturingAudioOutput>();

    Device() {
        sound.setOutput(out);
        // Known contents in place of the bundle's recordings.
        sound.setRecording(R::step, constant(0.25f, 441));
        sound.setRecording(R::calibrateShort, constant(0.2f, 1000));
        sound.setRecording(R::calibrateLong, constant(0.3f, 44100));
        sound.setRecording(R::microdriveStart, constant(0.4f, 50));
        sound.setRecording(R::microdriveRun, ramp(100));
        sound.setRecording(R::modemDial, constant(0.2f, 300));
        sound.setRecording(R::modemConnect, constant(0.6f, 200));
    }
    std::vector<float> pull(std::size_t n) { return out->pull(n); }
};

// Zero stands for silence. A square wave has no zero samples, not even in its fade, so the count
// is the tone's length in samples.
std::size_t countNonZero(const std::vector<float>& v) {
    std::size_t n = 0;
    for (float s : v)
        n += s != 0.0f;
    return n;
}

// 100 ms at 44100 samples a second are 4410 samples. A twentieth of that, cut to 220, is the fade,
// which starts at 4410 - 220 = 4190. It runs from the full level down to 1/220 and never reaches
// zero, so all 4410 samples count.
TEST(SoundTone, SquareWaveHasItsPeriodAndFadesOverTheLastTwentieth) {
    Device d;
    d.sound.tone(1000, 100);
    const auto pcm = d.pull(4500);
    ASSERT_EQ(countNonZero(pcm), 4410u);
    for (int i = 0; i <= 22; ++i)
        EXPECT_FLOAT_EQ(pcm[i], kTone) << i; // 22 is below the half period 22.05
    for (int i = 23; i <= 44; ++i)
        EXPECT_FLOAT_EQ(pcm[i], -kTone) << i;
    // The period is 44.1 samples, so sample 45 is the first of the second period and positive
    // again.
    EXPECT_FLOAT_EQ(pcm[45], kTone);
    EXPECT_FLOAT_EQ(std::fabs(pcm[4189]), kTone); // the last sample before the fade
    for (int j = 0; j < 220; ++j)
        EXPECT_NEAR(std::fabs(pcm[4190 + j]), kTone * (220 - j) / 220.0f, 1e-6) << j;
    EXPECT_FLOAT_EQ(pcm[4410], 0.0f);
}

TEST(SoundTone, CutsOffTheToneBeforeAndAZeroLengthToneChangesNothing) {
    Device d;
    d.sound.tone(500, 1000);
    d.pull(100);
    d.sound.tone(1000, 0); // plays nothing, stops nothing
    EXPECT_FLOAT_EQ(std::fabs(d.pull(1)[0]), kTone);
    d.sound.tone(1000, 10);
    const auto pcm = d.pull(1000);
    // 10 ms are 441 samples. Had the 500 Hz tone gone on, all 1000 pulled samples would be
    // non-zero.
    EXPECT_EQ(countNonZero(pcm), 441u); // the 500 Hz tone is gone
}

TEST(SoundTone, InvalidFrequenciesAndDurationsPlayNothing) {
    const struct {
        double frequency;
        int ms;
    } cases[] = {{1000, 0},      {1000, -5},          {0, 100},
                 {-440, 100},    {std::nan(""), 100}, {std::numeric_limits<double>::infinity(), 100},
                 {1000, INT_MIN}};
    // Such a call must not even start the output, which is why the starts are counted as well as
    // the samples.
    for (const auto& c : cases) {
        Device d;
        d.sound.tone(c.frequency, c.ms);
        EXPECT_EQ(d.out->starts(), 0) << c.frequency << " Hz " << c.ms << " ms";
        EXPECT_EQ(countNonZero(d.pull(1000)), 0u);
    }
}

TEST(SoundTone, TheLongestDurationPlaysWithoutOverflowOrABuffer) {
    Device d;
    // This comes to roughly 94.7 billion samples, more than 32 bits can count and far too many to
    // prepare in memory.
    d.sound.tone(440, INT_MAX); // about 25 days of samples, made as they are pulled
    EXPECT_EQ(countNonZero(d.pull(44100)), 44100u);
}

// The period is about 40.09 samples, so samples 0 to 20 are positive, 21 to 40 negative and 41 to
// 43 positive again. The tail falls from 7/8 at sample 37 to 1/8 at sample 43.
TEST(SoundClick, IsFortyFourSamplesOfElevenHundredHertzWithAFadedTail) {
    Device d;
    d.sound.click();
    const auto pcm = d.pull(60);
    const double period = 44100.0 / 1100.0;
    for (int i = 0; i < 44; ++i) {
        float want = std::fmod(double(i), period) < period / 2 ? kClick : -kClick;
        if (i >= 37) want *= (44 - i) / 8.0f;
        EXPECT_FLOAT_EQ(pcm[i], want) << i;
    }
    for (int i = 44; i < 60; ++i)
        EXPECT_EQ(pcm[i], 0.0f);
}

// Clicks wait in line on the tone node: 441 samples of tone, then twice 44. A tone does not wait;
// it replaces whatever plays or is queued there, so just its own 44 samples come out.
TEST(SoundClick, FollowsWhatTheToneNodePlaysAndATonePreemptsClicks) {
    Device d;
    d.sound.tone(1000, 10); // 441 samples
    d.sound.click();
    d.sound.click();
    auto pcm = d.pull(1000);
    EXPECT_EQ(countNonZero(pcm), 441u + 88u);
    EXPECT_FLOAT_EQ(pcm[441], kClick);
    d.sound.click();
    d.sound.click();
    d.sound.tone(1000, 1); // 44 samples; the queued clicks are dropped
    EXPECT_EQ(countNonZero(d.pull(1000)), 44u);
}

// play() returns the length in seconds. After 100 of its 1000 samples the first recording is cut
// off; the second plays its 300 and then there is silence.
TEST(SoundRecordings, PlayInterruptsAndReturnsTheLength) {
    Device d;
    EXPECT_DOUBLE_EQ(d.sound.play(R::calibrateShort), 1000.0 / 44100.0);
    EXPECT_FLOAT_EQ(d.pull(100)[99], 0.2f * kSample);
    d.sound.play(R::modemDial);
    const auto pcm = d.pull(400);
    EXPECT_FLOAT_EQ(pcm[0], 0.2f * kSample);
    EXPECT_EQ(countNonZero(pcm), 300u); // the rest of the first recording never plays
}

// The dial fills samples 0 to 299 and the queued recording 300 to 499, with no gap between them.
TEST(SoundRecordings, QueueFollowsWhatPlays) {
    Device d;
    d.sound.play(R::modemDial);
    d.sound.queue(R::modemConnect);
    const auto pcm = d.pull(600);
    EXPECT_FLOAT_EQ(pcm[299], 0.2f * kSample);
    EXPECT_FLOAT_EQ(pcm[300], 0.6f * kSample);
    EXPECT_FLOAT_EQ(pcm[499], 0.6f * kSample);
    EXPECT_EQ(pcm[500], 0.0f);
}

// The loop waits for the 50 samples of the start noise and then repeats its 100 samples without a
// seam, so sample 50 + k has the ramp value of k modulo 100.
TEST(SoundRecordings, LoopRepeatsUntilTheRecordingsStop) {
    Device d;
    d.sound.play(R::microdriveStart);
    d.sound.playLoop(R::microdriveRun);
    const auto pcm = d.pull(50 + 350);
    EXPECT_FLOAT_EQ(pcm[49], 0.4f * kSample);
    for (int k = 0; k < 350; ++k)
        EXPECT_FLOAT_EQ(pcm[50 + k], kSample * (k % 100) / 100.0f) << k;
    d.sound.tone(1000, 1);
    d.sound.stopRecordings();
    EXPECT_EQ(countNonZero(d.pull(500)), 44u); // the tone node goes on
}

TEST(SoundRecordings, StopSilencesBothNodes) {
    Device d;
    d.sound.tone(1000, 1000);
    d.sound.playLoop(R::microdriveRun);
    d.pull(10);
    d.sound.stop();
    EXPECT_EQ(countNonZero(d.pull(1000)), 0u);
    // stop() empties both nodes but leaves the engine on; it is the idle time that switches it
    // off.
    EXPECT_TRUE(d.sound.engineRunning());
}

// 48000 frames at 48000 a second last one second, which is 44100 samples at the output. One sample
// either way is allowed for rounding at the ends.
TEST(SoundRecordings, OtherRatesAreResampledToTheOutputRate) {
    Device d;
    d.sound.setRecording(R::modemDial, constant(0.5f, 48000, 48000));
    EXPECT_DOUBLE_EQ(d.sound.play(R::modemDial), 1.0);
    const auto n = countNonZero(d.pull(46000));
    EXPECT_NEAR(static_cast<double>(n), 44100.0, 1.0);
}

TEST(SoundRecordings, AMissingRecordingPlaysNothing) {
    Device d;
    d.sound.setRecording(R::modemDial, nullptr);
    EXPECT_EQ(d.sound.play(R::modemDial), 0.0);
    d.sound.queue(R::modemDial);
    d.sound.playLoop(R::modemDial);
    EXPECT_EQ(countNonZero(d.pull(1000)), 0u);
    // A recording that is not there must not hold back head steps either.
    EXPECT_EQ(d.sound.seekEnds(), DOSSound::kDistantPast);
}

// play() of the calibration sets seekEnds() to now plus its length, here 0 s + 1 s. Steps before
// that moment return 0 and play nothing.
TEST(SoundSeekEnds, AHeadStepWaitsForTheDriveNoiseAndAStopAllowsItAtOnce) {
    Device d;
    const double length = d.sound.play(R::calibrateLong);
    EXPECT_DOUBLE_EQ(length, 1.0);
    EXPECT_EQ(d.sound.seekEnds(), 1s);
    EXPECT_EQ(d.sound.play(R::step), 0.0);
    d.clock.advance(999ms);
    EXPECT_EQ(d.sound.play(R::step), 0.0);
    d.clock.advance(1ms);
    EXPECT_GT(d.sound.play(R::step), 0.0); // at the end, not after it
    EXPECT_EQ(d.sound.seekEnds(), 1s);     // a step does not move it

    // Played at 1 s, this would hold steps back for another 1000 samples, about 23 ms. stop() and,
    // further down, stopRecordings() lift that at once with no time passing.
    d.sound.play(R::calibrateShort);
    d.sound.stop();
    EXPECT_EQ(d.sound.seekEnds(), DOSSound::kDistantPast);
    EXPECT_GT(d.sound.play(R::step), 0.0);
    d.sound.play(R::calibrateShort);
    d.sound.stopRecordings();
    EXPECT_GT(d.sound.play(R::step), 0.0);
}

TEST(SoundSeekEnds, QueuedAndLoopedRecordingsDoNotHoldBackSteps) {
    Device d;
    d.sound.queue(R::calibrateLong);
    d.sound.playLoop(R::microdriveRun);
    EXPECT_EQ(d.sound.seekEnds(), DOSSound::kDistantPast);
    EXPECT_GT(d.sound.play(R::step), 0.0);
}

// Muted calls are dropped, not postponed: after the mute ends, just the new click's 44 samples
// come out and nothing of the earlier queue or loop.
TEST(SoundMute, SilencesEveryCallAndLeavesSeekEndsAlone) {
    Device d;
    d.sound.muted = true;
    d.sound.tone(1000, 100);
    d.sound.click();
    EXPECT_EQ(d.sound.play(R::calibrateLong), 0.0);
    d.sound.queue(R::modemConnect);
    d.sound.playLoop(R::microdriveRun);
    EXPECT_EQ(d.out->starts(), 0);
    EXPECT_EQ(countNonZero(d.pull(1000)), 0u);
    EXPECT_EQ(d.sound.seekEnds(), DOSSound::kDistantPast);
    d.sound.muted = false;
    d.sound.click();
    EXPECT_EQ(countNonZero(d.pull(100)), 44u);
}

TEST(SoundMute, VolumePreviewPlaysOneStepWithoutTouchingTheMuteFlag) {
    Device d;
    d.sound.play(R::calibrateLong); // would hold a step back
    d.sound.muted = true;
    // The preview cuts off the long recording and clears its hold on steps, so what comes out is
    // the step's 441 samples alone, although the device stays muted.
    d.sound.previewVolume();
    EXPECT_TRUE(d.sound.muted);
    const auto pcm = d.pull(1000);
    EXPECT_FLOAT_EQ(pcm[0], 0.25f * kSample);
    EXPECT_EQ(countNonZero(pcm), 441u);
    EXPECT_EQ(d.sound.seekEnds(), DOSSound::kDistantPast);
}

TEST(SoundVolume, ScalesTheMixAndIsKeptInRange) {
    Device d;
    // Values outside 0 to 1 go to the nearer end, and a NaN, which no comparison would catch as
    // too large or too small, counts as 0.
    const struct {
        float set, want;
    } cases[] = {{0.5f, 0.5f}, {0.0f, 0.0f}, {1.5f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}};
    for (const auto& c : cases) {
        d.sound.applyVolume(c.set);
        EXPECT_FLOAT_EQ(d.sound.volume, c.want);
        d.sound.tone(1000, 1);
        EXPECT_FLOAT_EQ(d.pull(1)[0], kTone * c.want);
    }
}

// The clicks come at 0 s and 2 s. At 4.9 s the second is 2.9 s old and the engine still runs; at
// 5.1 s it is past the limit.
TEST(SoundEngine, StopsThreeSecondsAfterTheLastSoundOutsideAShow) {
    Device d;
    d.sound.click();
    d.clock.advance(2s);
    d.sound.click();
    d.clock.advance(2900ms);
    d.pull(64);
    EXPECT_TRUE(d.sound.engineRunning()) << "stopped at 3 s, not 3 s after the second click";
    d.clock.advance(200ms);
    d.pull(64);
    EXPECT_FALSE(d.sound.engineRunning());
    EXPECT_FALSE(d.out->running());
    d.sound.click(); // any sound starts it again
    EXPECT_EQ(d.out->starts(), 2);
    EXPECT_EQ(countNonZero(d.pull(64)), 44u);
}

// A loop that is still sounding does not count as new activity. The stop comes at exactly 3 s and
// also drops the loop, so the next click is heard alone.
TEST(SoundEngine, IdleStopCutsWhatStillPlays) {
    Device d;
    d.sound.playLoop(R::microdriveRun);
    d.clock.advance(3s);
    d.pull(64);
    EXPECT_FALSE(d.sound.engineRunning());
    d.sound.click();
    const auto pcm = d.pull(200);
    EXPECT_EQ(countNonZero(pcm), 44u); // the loop did not come back with the engine
}

TEST(SoundEngine, AShowKeepsItRunningAndItsEndStartsTheIdleStop) {
    Device d;
    d.sound.setShowRunning(true);
    EXPECT_TRUE(d.sound.showRunning());
    EXPECT_TRUE(d.sound.engineRunning()); // started at the show start, before any sound
    d.sound.click();
    d.clock.advance(60s);
    d.pull(64);
    EXPECT_TRUE(d.sound.engineRunning());
    // The show ends at 60 s and the idle time counts from here, not from the click: still on at
    // 62.9 s, off at 63 s.
    d.sound.setShowRunning(false);
    d.clock.advance(2900ms);
    d.pull(64);
    EXPECT_TRUE(d.sound.engineRunning());
    d.clock.advance(100ms);
    d.pull(64);
    EXPECT_FALSE(d.sound.engineRunning());
    EXPECT_EQ(d.out->starts(), 1);
}

TEST(SoundEngine, WithoutAWorkingOutputEverythingIsSilentAndRetried) {
    VirtualClock clock;
    DOSSound bare(clock); // no output at all
    bare.tone(1000, 100);
    bare.click();
    EXPECT_EQ(bare.play(R::step), 0.0);
    EXPECT_FALSE(bare.engineRunning());

    Device d;
    d.out->failStart = true;
    EXPECT_EQ(d.sound.play(R::calibrateLong), 0.0);
    // A recording that could not start must not hold back steps.
    EXPECT_EQ(d.sound.seekEnds(), DOSSound::kDistantPast);
    EXPECT_FALSE(d.sound.engineRunning());
    d.out->failStart = false;
    d.sound.click();
    // The failed attempt counts as a start too; the click made the second one.
    EXPECT_EQ(d.out->starts(), 2);
    EXPECT_EQ(countNonZero(d.pull(64)), 44u);
}

// The output pulls on its own thread while the machine and the main thread call the device.
TEST(SoundEngine, CallsFromSeveralThreadsWhileTheOutputPulls) {
    Device d;
    std::atomic<bool> done{false};
    // The pulling thread just notes a bad sample here, and the main thread checks the flag after
    // joining.
    std::atomic<bool> sane{true};
    std::thread output([&] {
        while (!done)
            for (float v : d.pull(256))
                if (!std::isfinite(v) || std::fabs(v) > 1.0f) sane = false;
    });
    std::thread machine([&] {
        for (int i = 0; i < 300; ++i) {
            d.sound.tone(200 + i, 5);
            d.sound.click();
            d.sound.play(i % 2 ? R::step : R::calibrateShort);
            d.sound.queue(R::modemConnect);
            // Four seconds is beyond the idle limit of three, so the engine can stop and start
            // again in the middle of the calls.
            if (i % 50 == 0) d.clock.advance(4s); // let the engine go idle now and then
        }
    });
    for (int i = 0; i < 300; ++i) {
        d.sound.stopRecordings();
        d.sound.applyVolume((i % 10) / 10.0f);
        d.sound.muted = i % 7 == 0;
        // Switches the show on at 0, 60, 120 and so on and off at 30, 90 and so on; the last
        // switch, at 270, is off.
        if (i % 30 == 0) d.sound.setShowRunning(i % 60 == 0);
        d.sound.previewVolume();
    }
    // The machine thread is joined before the flag is set, so that pulling goes on for as long as
    // it makes calls. With the output thread joined as well, nothing else takes samples from the
    // final check.
    machine.join();
    done = true;
    output.join();
    EXPECT_TRUE(sane) << "a pulled sample was no sample";
    // Whatever state the race left, the device plays the next tone whole and in tune.
    d.sound.muted = false;
    d.sound.applyVolume(1.0f);
    // Empties both nodes, so that left-over clicks or recordings do not mix into the tone measured
    // below.
    d.sound.stop();
    d.sound.tone(1000, 100);
    const auto pcm = d.pull(4500);
    EXPECT_EQ(countNonZero(pcm), 4410u);
    EXPECT_FLOAT_EQ(pcm[0], kTone);
    EXPECT_FLOAT_EQ(pcm[23], -kTone);
    EXPECT_FLOAT_EQ(pcm[4410], 0.0f);
}

} // namespace
