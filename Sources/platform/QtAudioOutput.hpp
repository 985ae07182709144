// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Plays the machine's mix through Qt Multimedia: a QAudioSink pulling 44.1 kHz samples on a
// thread of its own. Without an audio device it logs once and stays silent.
#include <memory>

#include "AudioOutput.hpp"

class QThread;

class QtAudioOutput final : public AudioOutput {
  public:
    QtAudioOutput();
    ~QtAudioOutput() override;
    QtAudioOutput(const QtAudioOutput&) = delete;
    QtAudioOutput& operator=(const QtAudioOutput&) = delete;

    bool start(AudioSource& source) override;
    void stop() override;

    class Worker;

  private:
    std::unique_ptr<QThread> thread_;
    Worker* worker_ = nullptr;
};
