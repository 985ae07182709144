// SPDX-License-Identifier: GPL-2.0-or-later
#include "DOSSound.hpp"

#include <cmath>

#include "DebugLog.hpp"
#include "ResourceBundle.hpp"

namespace {

constexpr double kToneRate = 44100.0;
constexpr float kToneAmplitude = 0.8f;

// 44 samples of a 1100 Hz square wave at 0.6, the last seven fading out in eighths.
std::shared_ptr<const std::vector<float>> clickSamples() {
    static const auto click = [] {
        auto s = std::make_shared<std::vector<float>>(44);
        const double period = kToneRate / 1100.0;
        for (int i = 0; i < 44; ++i) {
            float v = std::fmod(static_cast<double>(i), period) < period / 2.0 ? 0.6f : -0.6f;
            if (i >= 37) v *= static_cast<float>(44 - i) / 8.0f;
            (*s)[i] = v;
        }
        return std::shared_ptr<const std::vector<float>>(std::move(s));
    }();
    return click;
}

} // namespace

std::string_view DOSSound::resourceName(Recording recording) {
    switch (recording) {
    case Recording::step:
        return "floppy_step";
    case Recording::calibrateShort:
        return "floppy_calibrate_short";
    case Recording::calibrateLong:
        return "floppy_calibrate_long";
    case Recording::microdriveStart:
        return "microdrive_start";
    case Recording::microdriveRun:
        return "microdrive_run";
    case Recording::modemDial:
        return "modem_dial";
    case Recording::modemConnect:
        return "modem_connect";
    }
    return "";
}

DOSSound::DOSSound(Clock& clock) : clock_(clock) {}

DOSSound::~DOSSound() {
    std::lock_guard g(engineLock_);
    if (output_) output_->stop(); // no render call may reach a device that is gone
}

void DOSSound::setOutput(std::shared_ptr<AudioOutput> output) {
    std::lock_guard g(engineLock_);
    if (output_) output_->stop();
    mixer_.halt();
    output_ = std::move(output);
}

void DOSSound::setShowRunning(bool running) {
    std::lock_guard g(engineLock_);
    showRunning_ = running;
    if (running) {
        startEngine();
    } else {
        mixer_.keepAlive(clock_.now() + kIdleStopDelay);
        // A resting output pulls again, so that the idle stop is seen.
        if (output_) output_->soundComing();
    }
}

// Callers hold the engine lock. Outside a show every sound pushes the idle stop further.
bool DOSSound::startEngine() {
    if (!output_) return false;
    std::optional<Clock::Nanos> deadline;
    if (!showRunning_) deadline = clock_.now() + kIdleStopDelay;
    if (mixer_.keepAlive(deadline)) return true;
    // Running before the output pulls, so its first render does not read an idle engine.
    mixer_.start(deadline);
    if (output_->start(*this)) return true;
    mixer_.halt(); // no device: silence now, another try at the next sound
    return false;
}

// Callers hold the engine lock. Told once the sound is in the mixer: an output that looked at
// its quiet before sees the word after.
void DOSSound::soundQueued() {
    if (output_) output_->soundComing();
}

bool DOSSound::quiet() {
    return showRunning_ && mixer_.idle();
}

bool DOSSound::render(float* out, std::size_t frames) {
    float v = volume;
    if (!(v >= 0.0f)) v = 0.0f;
    return mixer_.render(out, frames, v > 1.0f ? 1.0f : v, clock_.now(), showRunning_);
}

void DOSSound::tone(double frequency, int durationMs) {
    // A frequency of 0, below 0 or not a number has no period: nothing to play.
    if (!(frequency > 0.0) || !std::isfinite(frequency)) return;
    const std::int64_t count = static_cast<std::int64_t>(durationMs) * 44100 / 1000;
    if (count <= 0) return;
    std::lock_guard g(engineLock_);
    if (muted || !startEngine()) return;
    SoundMixer::SquareTone t;
    t.period = kToneRate / frequency;
    t.count = count;
    t.fade = count > 19 ? count / 20 : 1;
    t.amplitude = kToneAmplitude;
    mixer_.playTone(t);
    soundQueued();
}

void DOSSound::click() {
    std::lock_guard g(engineLock_);
    if (muted || !startEngine()) return;
    mixer_.appendToTone(clickSamples());
    soundQueued();
}

void DOSSound::loadRecordings() {
    if (recordingsLoaded_) return;
    recordingsLoaded_ = true;
    // Missing or unreadable files stay missing; playing them does nothing.
    for (Recording r : allRecordings) {
        const auto path = ResourceBundle::resource(std::string(resourceName(r)), "wav");
        if (!path) continue;
        std::string error;
        if (auto buffer = WavFile::read(*path, &error))
            recordings_[static_cast<std::size_t>(r)] =
                std::make_shared<const SampleBuffer>(std::move(*buffer));
        else
            debugLog("Sound: " + path->string() + " not loaded (" + error + ")");
    }
}

double DOSSound::playLocked(Recording recording) {
    loadRecordings();
    const auto& buffer = recordings_[static_cast<std::size_t>(recording)];
    if (!buffer || !startEngine()) return 0.0;
    const double length = buffer->seconds();
    const Clock::Nanos now = clock_.now();
    if (recording == Recording::step) {
        if (now < seekEnds_) return 0.0; // a head step never plays over another drive noise
    } else {
        seekEnds_ = now + std::chrono::duration_cast<Clock::Nanos>(std::chrono::duration<double>(length));
    }
    mixer_.scheduleSample(buffer, SoundMixer::Schedule::interrupt);
    soundQueued();
    return length;
}

double DOSSound::play(Recording recording) {
    std::lock_guard g(engineLock_);
    if (muted) return 0.0;
    return playLocked(recording);
}

bool DOSSound::scheduleLocked(Recording recording, SoundMixer::Schedule how) {
    if (muted) return false;
    loadRecordings();
    const auto& buffer = recordings_[static_cast<std::size_t>(recording)];
    if (!buffer || !startEngine()) return false;
    mixer_.scheduleSample(buffer, how);
    soundQueued();
    return true;
}

void DOSSound::queue(Recording recording) {
    std::lock_guard g(engineLock_);
    scheduleLocked(recording, SoundMixer::Schedule::append);
}

void DOSSound::playLoop(Recording recording) {
    std::lock_guard g(engineLock_);
    scheduleLocked(recording, SoundMixer::Schedule::loop);
}

void DOSSound::stop() {
    std::lock_guard g(engineLock_);
    mixer_.stopTone();
    mixer_.stopSamples();
    seekEnds_ = kDistantPast;
}

void DOSSound::stopRecordings() {
    std::lock_guard g(engineLock_);
    mixer_.stopSamples();
    seekEnds_ = kDistantPast;
}

void DOSSound::previewVolume() {
    std::lock_guard g(engineLock_);
    seekEnds_ = kDistantPast;
    playLocked(Recording::step);
}

void DOSSound::applyVolume(float v) {
    if (!(v >= 0.0f)) v = 0.0f;
    volume = v > 1.0f ? 1.0f : v;
}

Clock::Nanos DOSSound::seekEnds() const {
    std::lock_guard g(engineLock_);
    return seekEnds_;
}

void DOSSound::setRecording(Recording recording, std::shared_ptr<const SampleBuffer> buffer) {
    std::lock_guard g(engineLock_);
    loadRecordings();
    recordings_[static_cast<std::size_t>(recording)] = std::move(buffer);
}
