// SPDX-License-Identifier: GPL-2.0-or-later
#include "DesktopAudioOutput.hpp"

#include <alsa/asoundlib.h>
#include <pulse/pulseaudio.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "DebugLog.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBytesPerFrame = sizeof(float);
// Short enough that a key click follows its key at once, long enough not to run dry on a
// busy machine.
constexpr std::uint32_t kLatencyMs = 40;
constexpr std::uint32_t kRequestMs = 10;
// A show's silence this long corks the stream: the server stops asking for samples (a hundred
// wakeups a second) until the next sound, and the connection stays for it.
constexpr std::size_t kRestAfterFrames = 2 * AudioOutput::kSampleRate;
constexpr std::size_t kAlsaChunk = AudioOutput::kSampleRate / 100; // 10 ms per write
constexpr std::size_t kDrainChunk = AudioOutput::kSampleRate;      // a second per wake without a device
constexpr pa_usec_t kConnectTimeout = 5 * PA_USEC_PER_SEC;
// A start that found nothing asks again at most this often.
constexpr auto kProbeInterval = std::chrono::seconds(2);

std::uint32_t bytesFor(std::uint32_t ms) {
    return static_cast<std::uint32_t>(AudioOutput::kSampleRate / 1000 * ms * kBytesPerFrame);
}

// Without a runtime folder libpulse looks for the desktop's server through a link it makes in
// the user's configuration folder; the session's usual socket is asked instead, so that nothing
// is written there.
std::string serverToAsk(const std::string& configured) {
    if (!configured.empty() || std::getenv("PULSE_SERVER") || std::getenv("XDG_RUNTIME_DIR"))
        return configured;
    return "unix:/run/user/" + std::to_string(getuid()) + "/pulse/native";
}

// ALSA reports an unknown device on stderr as well as in its answer; the answer is enough.
void quietAlsa(const char*, int, const char*, int, const char*, ...) {}

} // namespace

// One connection to the sound server with its own loop, on the output's thread.
class DesktopAudioOutput::Session {
  public:
    explicit Session(DesktopAudioOutput& owner) : owner_(owner), loop_(pa_mainloop_new()) {
        std::lock_guard g(owner_.lock_);
        owner_.mainloop_ = loop_;
    }
    ~Session() {
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        {
            std::lock_guard g(owner_.lock_);
            owner_.mainloop_ = nullptr;
        }
        pa_mainloop_free(loop_);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Connects to the server; false with `error` set when there is none.
    bool connect(bool (DesktopAudioOutput::*keepGoing)()) {
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Pelmora");
        pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "pelmora");
        context_ = pa_context_new_with_proplist(pa_mainloop_get_api(loop_), "Pelmora", props);
        pa_proplist_free(props);
        if (!context_) return fail("no sound server client");
        const std::string server = serverToAsk(owner_.devices_.pulseServer);
        // Only a server that runs: none is started for us.
        if (pa_context_connect(context_, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN,
                               nullptr) < 0)
            return fail(pa_strerror(pa_context_errno(context_)));
        return waitFor(keepGoing, [this] {
            const pa_context_state_t s = pa_context_get_state(context_);
            return s == PA_CONTEXT_READY ? 1 : PA_CONTEXT_IS_GOOD(s) ? 0 : -1;
        });
    }

    // Opens a mono 44.1 kHz float stream of low latency whose requests the owner's pull fills.
    bool openStream() {
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<std::uint32_t>(kSampleRate), 1};
        pa_proplist* props = pa_proplist_new();
        pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "game");
        stream_ = pa_stream_new_with_proplist(context_, "Pelmora", &spec, nullptr, props);
        pa_proplist_free(props);
        if (!stream_) return fail(pa_strerror(pa_context_errno(context_)));
        pa_stream_set_write_callback(stream_, &Session::onWrite, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = bytesFor(kLatencyMs);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = bytesFor(kRequestMs);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) <
            0)
            return fail(pa_strerror(pa_context_errno(context_)));
        return waitFor(&DesktopAudioOutput::wanted, [this] {
            const pa_stream_state_t s = pa_stream_get_state(stream_);
            return s == PA_STREAM_READY ? 1 : PA_STREAM_IS_GOOD(s) ? 0 : -1;
        });
    }

    // Runs the loop until the pulling ends (stopped, idle) or the server goes away.
    Outcome play() {
        while (owner_.wanted()) {
            if (pa_mainloop_iterate(loop_, 1, nullptr) < 0 ||
                !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) ||
                !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
                error_ = pa_strerror(pa_context_errno(context_));
                return Outcome::brokeOff;
            }
            if (owner_.takeSoundComing()) {
                quietFrames_ = 0;
                if (corked_) {
                    // The silence queued before the rest goes: the sound follows at the usual delay.
                    corked_ = false;
                    pa_operation_unref_if(pa_stream_flush(stream_, nullptr, nullptr));
                    pa_operation_unref_if(pa_stream_cork(stream_, 0, nullptr, nullptr));
                }
            }
        }
        return Outcome::ended;
    }

    const std::string& error() const { return error_; }

  private:
    static constexpr int kSampleRate = AudioOutput::kSampleRate;

    bool fail(const char* why) {
        error_ = why;
        return false;
    }

    template <class State> bool waitFor(bool (DesktopAudioOutput::*keepGoing)(), State state) {
        bool timedOut = false;
        pa_time_event* timer = pa_context_rttime_new(
            context_, pa_rtclock_now() + kConnectTimeout,
            [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* flag) {
                *static_cast<bool*>(flag) = true;
            },
            &timedOut);
        int answer = 0;
        while ((answer = state()) == 0 && !timedOut && (owner_.*keepGoing)())
            if (pa_mainloop_iterate(loop_, 1, nullptr) < 0) break;
        if (timer) pa_mainloop_get_api(loop_)->time_free(timer);
        if (answer == 1) return true;
        if (timedOut) return fail("the sound server did not answer");
        if (answer == 0) return fail("stopped");
        return fail(pa_strerror(pa_context_errno(context_)));
    }

    static void onWrite(pa_stream* stream, std::size_t bytes, void* self) {
        auto& session = *static_cast<Session*>(self);
        const std::size_t frames = bytes / kBytesPerFrame;
        session.mix_.resize(frames);
        if (frames == 0) return;
        session.owner_.pull(session.mix_.data(), frames); // the last samples too
        pa_stream_write(stream, session.mix_.data(), frames * kBytesPerFrame, nullptr, 0, PA_SEEK_RELATIVE);
        session.quietFrames_ = session.owner_.sourceQuiet() ? session.quietFrames_ + frames : 0;
        if (!session.corked_ && session.quietFrames_ >= kRestAfterFrames) {
            session.corked_ = true;
            pa_operation_unref_if(pa_stream_cork(stream, 1, nullptr, nullptr));
        }
    }
    static void pa_operation_unref_if(pa_operation* operation) {
        if (operation) pa_operation_unref(operation);
    }

    DesktopAudioOutput& owner_;
    pa_mainloop* loop_;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::size_t quietFrames_ = 0; // pulled in a row while the source was quiet
    bool corked_ = false;
    std::vector<float> mix_;
    std::string error_;
};

DesktopAudioOutput::DesktopAudioOutput(Devices devices) : devices_(std::move(devices)) {
    thread_ = std::thread([this] { run(); });
}

DesktopAudioOutput::~DesktopAudioOutput() {
    {
        std::lock_guard g(lock_);
        exit_ = true;
        source_ = nullptr;
        if (mainloop_) pa_mainloop_wakeup(mainloop_);
    }
    wake_.notify_all();
    thread_.join();
}

bool DesktopAudioOutput::start(AudioSource& source) {
    std::lock_guard g(lock_);
    if (known_ == Known::unavailable) {
        const auto now = Clock::now();
        if (!probeAsked_ && now - lastProbe_ >= kProbeInterval) {
            probeAsked_ = true;
            wake_.notify_all();
        }
        return false;
    }
    // Not known yet, or known to play: the thread opens the stream; should that fail, it pulls
    // in real time without a device, so that the engine still goes idle as it would.
    source_ = &source;
    ++generation_;
    wake_.notify_all();
    return true;
}

void DesktopAudioOutput::stop() {
    std::unique_lock g(lock_);
    source_ = nullptr;
    if (mainloop_) pa_mainloop_wakeup(mainloop_);
    wake_.notify_all(); // a rest without a device ends
    if (std::this_thread::get_id() == thread_.get_id()) return;
    wake_.wait(g, [this] { return !rendering_; }); // a render under way finishes; none follows
}

DesktopAudioOutput::Backend DesktopAudioOutput::backend() const {
    std::lock_guard g(lock_);
    return backend_;
}

bool DesktopAudioOutput::probed() const {
    std::lock_guard g(lock_);
    return known_ != Known::unknown;
}

void DesktopAudioOutput::run() {
    pthread_setname_np(pthread_self(), "pelmora-audio");
    std::unique_lock g(lock_);
    for (;;) {
        wake_.wait(g, [this] { return exit_ || source_ || probeAsked_; });
        if (exit_) return;
        const bool playing = source_ != nullptr;
        probeAsked_ = false;
        lastProbe_ = Clock::now();
        g.unlock();
        if (playing)
            play();
        else
            probe();
        g.lock();
    }
}

bool DesktopAudioOutput::wanted() {
    std::lock_guard g(lock_);
    return source_ && !exit_;
}

bool DesktopAudioOutput::notExiting() {
    std::lock_guard g(lock_);
    return !exit_;
}

void DesktopAudioOutput::probe() {
    std::string serverError;
    {
        Session session(*this);
        if (session.connect(&DesktopAudioOutput::notExiting)) return opened(Backend::soundServer);
        serverError = session.error();
    }
    if (devices_.alsaDevice.empty()) return failed("no sound server (" + serverError + ")");
    std::string alsaError;
    if (snd_pcm_t* pcm = openAlsa(alsaError)) {
        snd_pcm_close(pcm);
        return opened(Backend::alsa);
    }
    failed("no sound server (" + serverError + ") and no ALSA device " + devices_.alsaDevice + " (" +
           alsaError + ")");
}

void DesktopAudioOutput::play() {
    std::string serverError;
    {
        Session session(*this);
        Outcome outcome = Outcome::couldNotOpen;
        if (session.connect(&DesktopAudioOutput::wanted) && session.openStream()) {
            opened(Backend::soundServer);
            outcome = session.play();
        }
        if (outcome == Outcome::ended || !wanted()) return;
        serverError = session.error();
    }
    if (devices_.alsaDevice.empty()) {
        failed("no sound server (" + serverError + ")");
        return drainWithoutDevice();
    }
    std::string alsaError;
    if (playThroughAlsa(alsaError) == Outcome::ended || !wanted()) return;
    failed("no sound server (" + serverError + ") and no ALSA device " + devices_.alsaDevice + " (" +
           alsaError + ")");
    drainWithoutDevice();
}

snd_pcm_t* DesktopAudioOutput::openAlsa(std::string& error) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&quietAlsa); });
    snd_pcm_t* pcm = nullptr;
    int answer = snd_pcm_open(&pcm, devices_.alsaDevice.c_str(), SND_PCM_STREAM_PLAYBACK, 0);
    if (answer >= 0) {
        // Mono 16-bit at 44.1 kHz, converted by ALSA where the card wants another format.
        answer = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                                    kLatencyMs * 1000);
        if (answer >= 0) return pcm;
        snd_pcm_close(pcm);
    }
    error = snd_strerror(answer);
    return nullptr;
}

DesktopAudioOutput::Outcome DesktopAudioOutput::playThroughAlsa(std::string& error) {
    snd_pcm_t* pcm = openAlsa(error);
    if (!pcm) return Outcome::couldNotOpen;
    opened(Backend::alsa);
    std::vector<float> mix(kAlsaChunk);
    std::vector<std::int16_t> samples(kAlsaChunk);
    Outcome outcome = Outcome::ended;
    for (bool more = true; more && outcome == Outcome::ended;) {
        more = pull(mix.data(), mix.size());
        std::transform(mix.begin(), mix.end(), samples.begin(), [](float v) {
            return static_cast<std::int16_t>(std::clamp(v, -1.0f, 1.0f) * 32767.0f);
        });
        const std::int16_t* at = samples.data();
        snd_pcm_uframes_t left = samples.size();
        while (left > 0) {
            snd_pcm_sframes_t written = snd_pcm_writei(pcm, at, left);
            if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
            if (written < 0) {
                error = snd_strerror(static_cast<int>(written));
                outcome = Outcome::brokeOff;
                break;
            }
            at += written;
            left -= static_cast<snd_pcm_uframes_t>(written);
        }
    }
    // What is queued (at most the latency) plays out, unless the device broke.
    if (outcome == Outcome::ended)
        snd_pcm_drain(pcm);
    else
        snd_pcm_drop(pcm);
    snd_pcm_close(pcm);
    return outcome;
}

// Nothing can play: the source is pulled in real time all the same, so that the engine's idle
// stop comes as it would; the next start answers false and asks again.
void DesktopAudioOutput::drainWithoutDevice() {
    std::vector<float> mix(kDrainChunk);
    while (pull(mix.data(), mix.size())) {
        // A show's silence rests until the next sound, as a corked stream does.
        takeSoundComing();
        const bool rest = sourceQuiet();
        std::unique_lock g(lock_);
        if (rest)
            wake_.wait(g, [this] { return exit_ || !source_ || soundComing_; });
        else
            wake_.wait_for(g, std::chrono::seconds(1), [this] { return exit_ || !source_; });
    }
}

void DesktopAudioOutput::soundComing() {
    std::lock_guard g(lock_);
    soundComing_ = true;
    if (mainloop_) pa_mainloop_wakeup(mainloop_);
    wake_.notify_all();
}

bool DesktopAudioOutput::takeSoundComing() {
    std::lock_guard g(lock_);
    return std::exchange(soundComing_, false);
}

bool DesktopAudioOutput::sourceQuiet() {
    std::unique_lock g(lock_);
    if (!source_ || exit_) return false;
    AudioSource* source = source_;
    rendering_ = true;
    g.unlock();
    const bool quiet = source->quiet();
    g.lock();
    rendering_ = false;
    g.unlock();
    wake_.notify_all();
    return quiet;
}

bool DesktopAudioOutput::pull(float* out, std::size_t frames) {
    std::unique_lock g(lock_);
    if (!source_ || exit_) {
        std::fill(out, out + frames, 0.0f);
        return false;
    }
    AudioSource* source = source_;
    const std::uint64_t generation = generation_;
    rendering_ = true;
    g.unlock();
    const bool more = source->render(out, frames);
    g.lock();
    rendering_ = false;
    // The source went idle; a start since then wins.
    if (!more && generation == generation_) source_ = nullptr;
    const bool going = source_ && !exit_;
    g.unlock();
    wake_.notify_all();
    return going;
}

void DesktopAudioOutput::opened(Backend backend) {
    std::lock_guard g(lock_);
    known_ = Known::available;
    loggedFailure_ = false;
    if (backend == backend_) return;
    backend_ = backend;
    debugLog(backend == Backend::soundServer
                 ? std::string("Sound: the machine plays through the sound server")
                 : "Sound: no sound server; the machine plays through the ALSA device " +
                       devices_.alsaDevice);
}

void DesktopAudioOutput::failed(const std::string& why) {
    std::lock_guard g(lock_);
    known_ = Known::unavailable;
    backend_ = Backend::none;
    if (loggedFailure_) return;
    loggedFailure_ = true;
    debugLog("Sound: " + why + "; the machine stays silent");
}
