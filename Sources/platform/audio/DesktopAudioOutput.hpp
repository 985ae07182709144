// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Plays the machine's mix through the desktop's sound server (libpulse, which PipeWire serves
// too), or straight through ALSA where no server runs. One thread of its own opens the stream,
// pulls 44.1 kHz samples and writes them; while stopped it sleeps and holds no connection.
// start and stop never wait on the server: the first start is answered true and tried on the
// thread; once a try found nothing to play on, that is logged once and later starts answer false
// (asking again now and then). Until the first sound nothing is opened or probed.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "AudioOutput.hpp"

struct pa_mainloop;
struct _snd_pcm;

class DesktopAudioOutput final : public AudioOutput {
  public:
    struct Devices {
        std::string pulseServer;            // empty: the desktop's own (PULSE_SERVER, client.conf)
        std::string alsaDevice = "default"; // empty: no ALSA
    };
    enum class Backend { none, soundServer, alsa };

    DesktopAudioOutput() : DesktopAudioOutput(Devices{}) {}
    explicit DesktopAudioOutput(Devices devices);
    ~DesktopAudioOutput() override;
    DesktopAudioOutput(const DesktopAudioOutput&) = delete;
    DesktopAudioOutput& operator=(const DesktopAudioOutput&) = delete;

    bool start(AudioSource& source) override;
    void stop() override;
    void soundComing() override;

    // What the last try opened (none before the first, or when nothing opened).
    Backend backend() const;
    // True once a try has answered.
    bool probed() const;

  private:
    class Session;
    enum class Known { unknown, available, unavailable };

    enum class Outcome { couldNotOpen, ended, brokeOff };

    void run();
    void probe();
    void play();
    _snd_pcm* openAlsa(std::string& error);
    Outcome playThroughAlsa(std::string& error);
    void drainWithoutDevice();
    // On the thread, for the backends: renders the next `frames` samples into `out` (silence
    // once stopped); false when these are the last (stopped, or the source went idle).
    bool pull(float* out, std::size_t frames);
    // On the thread: whether the source has nothing to play, and whether a sound came since the
    // last look.
    bool sourceQuiet();
    bool takeSoundComing();
    bool wanted();
    bool notExiting();
    void opened(Backend backend);
    void failed(const std::string& why);

    const Devices devices_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    AudioSource* source_ = nullptr;
    std::uint64_t generation_ = 0; // raised by every start
    bool rendering_ = false;
    bool soundComing_ = false;
    bool exit_ = false;
    bool probeAsked_ = false;
    Known known_ = Known::unknown;
    Backend backend_ = Backend::none;
    bool loggedFailure_ = false;
    std::chrono::steady_clock::time_point lastProbe_{};
    pa_mainloop* mainloop_ = nullptr; // the server session's loop, woken by stop
    std::thread thread_;
};
