// SPDX-License-Identifier: GPL-2.0-or-later
#include "SoundMixer.hpp"

#include <algorithm>
#include <cmath>

// Keeps two queues, one for tones and clicks and one for recordings, and adds the front of each
// into the output block on every render. Positions are stored in the queued items, so a sound
// continues where the previous block ended, and the next item starts within the same block. One
// mutex guards the queues, the running flag and the idle deadline. Scheduling does not start the
// engine: until start is called, render gives silence and leaves the queues untouched.
void SoundMixer::playTone(const SquareTone& tone) {
    std::lock_guard g(lock_);
    tone_.clear();
    tone_.push_back(ToneItem{tone, nullptr, 0});
}

void SoundMixer::appendToTone(std::shared_ptr<const std::vector<float>> samples) {
    std::lock_guard g(lock_);
    tone_.push_back(ToneItem{{}, std::move(samples), 0});
}

void SoundMixer::stopTone() {
    std::lock_guard g(lock_);
    tone_.clear();
}

void SoundMixer::scheduleSample(std::shared_ptr<const SampleBuffer> buffer, Schedule how) {
    // An empty buffer or a rate that is not positive would leave renderSamples with a position
    // that never moves properly through the data. The negated comparison also catches NaN.
    if (!buffer || buffer->samples.empty() || !(buffer->sampleRate > 0)) return;
    std::lock_guard g(lock_);
    if (how == Schedule::interrupt) samples_.clear();
    samples_.push_back(SampleItem{std::move(buffer), how == Schedule::loop, 0.0});
}

void SoundMixer::stopSamples() {
    std::lock_guard g(lock_);
    samples_.clear();
}

void SoundMixer::start(std::optional<Nanos> idleDeadline) {
    std::lock_guard g(lock_);
    running_ = true;
    // Without a new deadline an earlier one stays in force; only halt or the idle stop in render
    // clears it.
    if (idleDeadline) idleDeadline_ = idleDeadline;
}

bool SoundMixer::keepAlive(std::optional<Nanos> idleDeadline) {
    std::lock_guard g(lock_);
    if (!running_) return false;
    if (idleDeadline) idleDeadline_ = idleDeadline;
    return true;
}

void SoundMixer::halt() {
    std::lock_guard g(lock_);
    running_ = false;
    idleDeadline_.reset();
    tone_.clear();
    samples_.clear();
}

bool SoundMixer::idle() const {
    std::lock_guard g(lock_);
    return running_ && tone_.empty() && samples_.empty();
}

bool SoundMixer::running() const {
    std::lock_guard g(lock_);
    return running_;
}

bool SoundMixer::render(float* out, std::size_t frames, float volume, Nanos now, bool showRunning) {
    // Silence comes first because both nodes add to the block, and because an engine that is not
    // running returns with it as is.
    std::fill(out, out + frames, 0.0f);
    std::lock_guard g(lock_);
    if (!running_) return false;
    // Both helpers expect lock_ to be held already; locking it again inside them would be an
    // error, as std::mutex is not recursive.
    renderTone(out, frames);
    renderSamples(out, frames);
    for (std::size_t i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i] * volume, -1.0f, 1.0f);
    // `now` must come from the same clock as the deadlines. The check follows the mixing, so the
    // block that stops the engine still carries its sound.
    if (!showRunning && idleDeadline_ && now >= *idleDeadline_) {
        running_ = false;
        idleDeadline_.reset();
        tone_.clear();
        samples_.clear();
        return false;
    }
    return true;
}

void SoundMixer::renderTone(float* out, std::size_t frames) {
    std::size_t i = 0;
    while (i < frames && !tone_.empty()) {
        ToneItem& item = tone_.front();
        if (item.samples) {
            const auto& s = *item.samples;
            while (i < frames && item.position < static_cast<std::int64_t>(s.size()))
                out[i++] += kToneVolume * s[static_cast<std::size_t>(item.position++)];
            if (item.position >= static_cast<std::int64_t>(s.size())) tone_.pop_front();
            continue;
        }
        const SquareTone& t = item.square;
        const double half = t.period / 2.0;
        // With period 100, count 1000 and fade 100, samples 0 to 49 are positive and 50 to 99
        // negative. The fade starts at 900 with factor 1 and ends at 999 with 1/100. A fade of 0
        // puts the start at count, so the division is never reached.
        const std::int64_t fadeFrom = t.count - t.fade;
        while (i < frames && item.position < t.count) {
            const std::int64_t k = item.position++;
            double v = std::fmod(static_cast<double>(k), t.period) < half ? t.amplitude : -t.amplitude;
            if (k >= fadeFrom) v *= static_cast<double>(t.count - k) / static_cast<double>(t.fade);
            out[i++] += kToneVolume * static_cast<float>(v);
        }
        if (item.position >= t.count) tone_.pop_front();
    }
}

void SoundMixer::renderSamples(float* out, std::size_t frames) {
    std::size_t i = 0;
    while (i < frames && !samples_.empty()) {
        SampleItem& item = samples_.front();
        const auto& s = item.buffer->samples;
        const double size = static_cast<double>(s.size());
        // A recording at 22050 Hz gives a step of 0.5, so every second output sample lies halfway
        // between two recorded ones.
        const double step = item.buffer->sampleRate / kOutputRate;
        while (i < frames) {
            if (item.position >= size) {
                if (!item.loop) break;
                // Keeps the fraction on wrapping: in a loop of 1000 samples, position 1000.5
                // becomes 0.5, so the pitch stays even across the seam.
                item.position = std::fmod(item.position, size);
            }
            const std::size_t k = static_cast<std::size_t>(item.position);
            const double frac = item.position - static_cast<double>(k);
            // A loop joins its own start; anything else holds its last sample.
            const float next = k + 1 < s.size() ? s[k + 1] : (item.loop ? s[0] : s[k]);
            out[i++] += kSampleVolume * static_cast<float>(s[k] + (next - s[k]) * frac);
            item.position += step;
        }
        // A loop is never removed here, so anything appended behind it waits until the queue is
        // cleared.
        if (!item.loop && item.position >= size) samples_.pop_front();
    }
}
