#pragma once
// The sound device: PC-speaker tones, the key click and the drive and modem recordings.
// (The mixer and the audio output are filled in by the sound work; this is the device's face.)
#include <atomic>
#include <mutex>

#include "Clock.hpp"

class DOSSound {
public:
    enum class Recording { step, calibrateShort, calibrateLong, microdriveStart, microdriveRun, modemDial, modemConnect };

    explicit DOSSound(Clock& clock = Clock::system());
    DOSSound(const DOSSound&) = delete;
    DOSSound& operator=(const DOSSound&) = delete;

    std::atomic<bool> muted{false};
    std::atomic<float> volume{1.0f};

    void tone(double frequency, int durationMs);
    void click();
    double play(Recording recording);
    void queue(Recording recording);
    void playLoop(Recording recording);
    void stop();
    void stopRecordings();
    void applyVolume(float v);

private:
    Clock& clock_;
    std::mutex engineLock_;
};
