// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The sound device: PC-speaker tones, the key click and the drive and modem recordings.
// Every call returns at once and may come from any thread; one lock serialises them. The
// samples are mixed here and pulled by an AudioOutput; without one every call is silent.
//
// The host's part: give the device its output once at launch (`setOutput`), and call
// `setShowRunning(true)` when a show starts (the engine starts and stays up) and
// `setShowRunning(false)` when it ends (the engine stops 3 s after the last sound).
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>

#include "AudioOutput.hpp"
#include "Clock.hpp"
#include "SoundMixer.hpp"
#include "WavFile.hpp"

class DOSSound final : private AudioSource {
  public:
    // The recordings, named by their resource in the bundle (with the extension "wav").
    enum class Recording {
        step,
        calibrateShort,
        calibrateLong,
        microdriveStart,
        microdriveRun,
        modemDial,
        modemConnect
    };
    static constexpr std::array<Recording, 7> allRecordings = {
        Recording::step,          Recording::calibrateShort,
        Recording::calibrateLong, Recording::microdriveStart,
        Recording::microdriveRun, Recording::modemDial,
        Recording::modemConnect};
    static std::string_view resourceName(Recording recording);

    static constexpr std::chrono::seconds kIdleStopDelay{3};
    static constexpr Clock::Nanos kDistantPast = Clock::Nanos::min();

    explicit DOSSound(Clock& clock = Clock::system());
    ~DOSSound() override;
    DOSSound(const DOSSound&) = delete;
    DOSSound& operator=(const DOSSound&) = delete;

    // While set every sound call does nothing; set per system from its sound switch.
    std::atomic<bool> muted{false};
    // Master volume 0...1; the shell writes it through applyVolume.
    std::atomic<float> volume{1.0f};

    // The output that plays the mix; the device keeps it alive and stops it before it goes.
    void setOutput(std::shared_ptr<AudioOutput> output);
    // A show keeps the engine running; its end lets the engine stop 3 s after the last sound.
    void setShowRunning(bool running);
    bool showRunning() const { return showRunning_; }
    bool engineRunning() const { return mixer_.running(); }

    // One square-wave tone, cutting off the tone or clicks still sounding.
    void tone(double frequency, int durationMs);
    // The key click, after whatever the tone node still plays.
    void click();
    // The recording, cutting off the one playing; its length in seconds, 0 when nothing played.
    // A head step is dropped while another drive noise still plays (see seekEnds).
    double play(Recording recording);
    // After what the recording node has queued.
    void queue(Recording recording);
    // After what is queued, repeated until the recordings are stopped.
    void playLoop(Recording recording);
    // Both nodes, or the recordings only; head steps are allowed again at once.
    void stop();
    void stopRecordings();
    // One head step at the current volume, for the settings' volume row; ignores the mute flag.
    void previewVolume();
    void applyVolume(float v);

    // When the last drive noise started by `play` ends (on the clock); kDistantPast after a stop.
    Clock::Nanos seekEnds() const;

    // Puts a decoded recording in place of the bundle's (none makes it missing).
    void setRecording(Recording recording, std::shared_ptr<const SampleBuffer> buffer);

  private:
    bool render(float* out, std::size_t frames) override;
    // During a show with nothing playing: silence until the next sound, which tells the output.
    bool quiet() override;

    bool startEngine();
    void soundQueued();
    void loadRecordings();
    double playLocked(Recording recording);
    bool scheduleLocked(Recording recording, SoundMixer::Schedule how);

    Clock& clock_;
    SoundMixer mixer_;
    mutable std::mutex engineLock_;
    std::shared_ptr<AudioOutput> output_;
    std::atomic<bool> showRunning_{false};
    Clock::Nanos seekEnds_ = kDistantPast;
    bool recordingsLoaded_ = false;
    std::array<std::shared_ptr<const SampleBuffer>, 7> recordings_{};
};
