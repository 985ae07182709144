// SPDX-License-Identifier: GPL-2.0-or-later
// The recordings the build synthesises into the bundle, and the device playing them from there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "DOSSound.hpp"
#include "ResourceBundle.hpp"

namespace {

using R = DOSSound::Recording;

// Looks the recording up in the bundle and decodes it. A missing or unreadable file is recorded as
// a non-fatal failure and comes back as an empty buffer, so the calling test goes on; code that
// then uses front() or back() has to check for samples first.
SampleBuffer load(R r) {
    const auto path = ResourceBundle::resource(std::string(DOSSound::resourceName(r)), "wav");
    EXPECT_TRUE(path) << DOSSound::resourceName(r);
    std::string error;
    auto buffer = path ? WavFile::read(*path, &error) : std::nullopt;
    EXPECT_TRUE(buffer) << DOSSound::resourceName(r) << ": " << error;
    return buffer ? *buffer : SampleBuffer{};
}

// Relative strength of one frequency over [from, to) seconds (Goertzel).
double strength(const SampleBuffer& b, double freq, double from, double to) {
    // Seconds become sample indexes: at 48000 Hz, 0.3 to 0.9 s is about samples 14400 to 43200.
    // The loop also stops at the end of the buffer, so a short recording is never read past its
    // end.
    const auto a = static_cast<std::size_t>(from * b.sampleRate),
               e = static_cast<std::size_t>(to * b.sampleRate);
    const double w = 2 * M_PI * freq / b.sampleRate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0, energy = 0;
    for (std::size_t i = a; i < e && i < b.samples.size(); ++i) {
        const double s = b.samples[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
        energy += b.samples[i] * b.samples[i];
    }
    // Squared magnitude at this frequency, taken from the last two filter states, so the phase of
    // the tone does not matter.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    // Dividing by energy and length makes the result independent of loudness: a steady pure sine
    // gives about 0.5, two equally strong tones about 0.25 each. Silence gives 0 instead of a
    // division by zero.
    return energy > 0 ? power / (energy * double(e - a)) : 0.0;
}

TEST(Recordings, AllSevenAreInTheBundleAsMono48kWithoutClipping) {
    const struct {
        R r;
        double minSeconds, maxSeconds;
    } cases[] = {{R::step, 0.02, 0.2},           {R::calibrateShort, 0.6, 2.0}, {R::calibrateLong, 1.5, 4.0},
                 {R::microdriveStart, 0.3, 1.5}, {R::microdriveRun, 1.0, 4.0},  {R::modemDial, 4.5, 6.0},
                 {R::modemConnect, 3.0, 9.0}};
    for (const auto& c : cases) {
        const auto b = load(c.r);
        EXPECT_EQ(b.sampleRate, 48000) << DOSSound::resourceName(c.r);
        EXPECT_GE(b.seconds(), c.minSeconds) << DOSSound::resourceName(c.r);
        EXPECT_LE(b.seconds(), c.maxSeconds) << DOSSound::resourceName(c.r);
        float peak = 0;
        for (float s : b.samples)
            peak = std::max(peak, std::fabs(s));
        // The lower bound catches a nearly silent recording, the upper one a waveform that reaches
        // full scale.
        EXPECT_GT(peak, 0.3f) << DOSSound::resourceName(c.r);
        EXPECT_LT(peak, 0.99f) << DOSSound::resourceName(c.r);
    }
}

TEST(Recordings, TheMicrodriveRunLoopsAndFollowsItsStartWithoutASeam) {
    const auto start = load(R::microdriveStart), run = load(R::microdriveRun);
    ASSERT_FALSE(start.samples.empty());
    ASSERT_FALSE(run.samples.empty());
    std::vector<float> steps;
    for (std::size_t i = 1; i < run.samples.size(); ++i)
        steps.push_back(std::fabs(run.samples[i] - run.samples[i - 1]));
    // Only the element at this index has to be in its sorted place, so a full sort is not needed.
    // With 200 steps the index is 198.
    std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
    const float usual = steps[steps.size() * 99 / 100]; // the 99th percentile of sample-to-sample steps
    // The jump from the last sample back to the first is what a loop would make audible; it may be
    // no larger than a step the recording itself contains.
    EXPECT_LE(std::fabs(run.samples.front() - run.samples.back()), usual);
    EXPECT_LE(std::fabs(run.samples.front() - start.samples.back()), usual);
}

TEST(Recordings, TheModemPlaysTheLineTonesOfItsTime) {
    const auto dial = load(R::modemDial), connect = load(R::modemConnect);
    // Dial tone 350 + 440 Hz, then the first digit 5 (770 + 1336 Hz), the far end ringing
    // (440 + 480 Hz), and the answer tone at 2100 Hz.
    const struct {
        const SampleBuffer& b;
        double from, to;
        std::vector<double> present;
    } cases[] = {{dial, 0.3, 0.9, {350, 440}},
                 {dial, 1.19, 1.26, {770, 1336}},
                 {dial, 3.2, 4.5, {440, 480}},
                 {connect, 0.3, 2.0, {2100}}};
    for (const auto& c : cases) {
        for (double f : c.present) {
            // The yardstick is a frequency where no tone is expected, such as 1050 Hz for 350 and
            // 1300 Hz for 2100. Comparing the two within the same window avoids a fixed threshold.
            EXPECT_GT(strength(c.b, f, c.from, c.to), 20 * strength(c.b, 1000 + f / 7, c.from, c.to))
                << f << " Hz at " << c.from << " s";
        }
    }
}

TEST(Recordings, TheDevicePlaysThemFromTheBundle) {
    VirtualClock clock;
    DOSSound sound(clock);
    auto out = std::make_shared<CapturingAudioOutput>();
    sound.setOutput(out);
    for (R r : DOSSound::allRecordings) {
        // Ends the previous recording, so that the samples pulled below belong to the one just
        // started.
        sound.stop();
        EXPECT_NEAR(sound.play(r), load(r).seconds(), 1e-9) << DOSSound::resourceName(r);
        const auto pcm = out->pull(2048);
        EXPECT_TRUE(std::any_of(pcm.begin(), pcm.end(), [](float s) { return s != 0.0f; }))
            << DOSSound::resourceName(r);
    }
}

} // namespace
