// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Where the machine's sound goes. The sound device mixes one channel of 44.1 kHz float samples;
// an output pulls them on its own thread and plays them. The application gives the device a
// real backend; tests give it a capturing one.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

class AudioSource {
  public:
    virtual ~AudioSource() = default;
    // Fills `frames` samples; false when the output should stop pulling (the engine went idle).
    virtual bool render(float* out, std::size_t frames) = 0;
    // Nothing sounds, and nothing will before the output is told `soundComing`: it may rest
    // rather than pull silence.
    virtual bool quiet() { return false; }
};

class AudioOutput {
  public:
    static constexpr int kSampleRate = 44100;

    virtual ~AudioOutput() = default;
    // Starts, or starts again, pulling from `source`; false when nothing can play (no device).
    virtual bool start(AudioSource& source) = 0;
    // Stops pulling; when it returns no render call is running or will follow.
    virtual void stop() = 0;
    // The source's quiet ends: an output resting pulls again at once.
    virtual void soundComing() {}
};

// Keeps what is pulled; the test decides when and how much.
class CapturingAudioOutput final : public AudioOutput {
  public:
    bool start(AudioSource& source) override {
        std::lock_guard g(lock_);
        ++starts_;
        if (failStart) return false;
        source_ = &source;
        return true;
    }
    void stop() override {
        std::lock_guard g(lock_);
        source_ = nullptr;
    }

    // Pulls `frames` samples as the sound card would; silence while not started. An idle
    // answer from the source stops the pulling, as a real backend does.
    std::vector<float> pull(std::size_t frames) {
        std::lock_guard g(lock_);
        std::vector<float> out(frames, 0.0f);
        if (source_ && !source_->render(out.data(), frames)) source_ = nullptr;
        const std::size_t room = kKeptSamples - std::min(kKeptSamples, captured_.size());
        captured_.insert(captured_.end(), out.begin(), out.begin() + std::min(room, out.size()));
        return out;
    }

    bool running() {
        std::lock_guard g(lock_);
        return source_ != nullptr;
    }
    int starts() {
        std::lock_guard g(lock_);
        return starts_;
    }
    // Everything pulled so far, up to the first minute.
    std::vector<float> captured() {
        std::lock_guard g(lock_);
        return captured_;
    }

    std::atomic<bool> failStart{false}; // stands in for a machine without a sound card

  private:
    static constexpr std::size_t kKeptSamples = 60 * kSampleRate;

    std::mutex lock_;
    AudioSource* source_ = nullptr;
    int starts_ = 0;
    std::vector<float> captured_;
};
