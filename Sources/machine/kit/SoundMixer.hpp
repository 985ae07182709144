// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The sound device's engine: a tone node (square-wave tones and clicks at 44.1 kHz) and a sample
// node (recordings at their own rate), mixed into one channel at the output rate, plus the
// engine's running state and its idle deadline. Thread-safe: the device schedules from any
// thread while the output renders on its own.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "WavFile.hpp"

class SoundMixer {
  public:
    using Nanos = std::chrono::nanoseconds;

    static constexpr int kOutputRate = 44100;
    static constexpr float kToneVolume = 0.15f;  // node volume of tones and clicks
    static constexpr float kSampleVolume = 0.5f; // node volume of recordings

    enum class Schedule { append, interrupt, loop };

    // A square wave made sample by sample: sample i is +amplitude while (i mod period) is below
    // half the period, else -amplitude; the last `fade` samples fall linearly to 1/fade.
    struct SquareTone {
        double period = 0;
        std::int64_t count = 0;
        std::int64_t fade = 1;
        float amplitude = 0;
    };

    // Tone node.
    void playTone(const SquareTone& tone);                                // cuts off what the node plays
    void appendToTone(std::shared_ptr<const std::vector<float>> samples); // at the output rate
    void stopTone();
    // Sample node.
    void scheduleSample(std::shared_ptr<const SampleBuffer> buffer, Schedule how);
    void stopSamples();

    // Engine state. `start` marks the engine running (before the output starts pulling);
    // `keepAlive` pushes the idle deadline of a running engine and tells whether it runs;
    // `halt` stops it and drops everything scheduled.
    void start(std::optional<Nanos> idleDeadline);
    bool keepAlive(std::optional<Nanos> idleDeadline);
    void halt();
    bool running() const;
    // Running with nothing to play.
    bool idle() const;

    // Mixes `frames` samples scaled by `volume`. When the engine runs, no show holds it open and
    // the idle deadline has passed at `now`, the engine stops: both nodes are dropped and the
    // answer is false, as it is whenever the engine is not running (then the samples are silent).
    bool render(float* out, std::size_t frames, float volume, Nanos now, bool showRunning);

  private:
    struct ToneItem {
        SquareTone square;
        std::shared_ptr<const std::vector<float>> samples; // set for clicks
        std::int64_t position = 0;
    };
    struct SampleItem {
        std::shared_ptr<const SampleBuffer> buffer;
        bool loop = false;
        double position = 0; // in the buffer's own samples
    };

    void renderTone(float* out, std::size_t frames);
    void renderSamples(float* out, std::size_t frames);

    mutable std::mutex lock_;
    std::deque<ToneItem> tone_;
    std::deque<SampleItem> samples_;
    bool running_ = false;
    std::optional<Nanos> idleDeadline_;
};
