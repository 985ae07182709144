// SPDX-License-Identifier: GPL-2.0-or-later
// The desktop's audio output: silent and quiet where nothing can play, every sample on ALSA, and
// the machine's sounds heard through a real sound server of its own (a private pulseaudio with
// a null sink, recorded from its monitor and measured with sox).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "DOSSound.hpp"
#include "DesktopAudioOutput.hpp"
#include "ResourceBundle.hpp"
#include "SoundMixer.hpp"
#include "TestDebugLog.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path freshFolder(const std::string& name) {
    const fs::path folder =
        fs::path(PELMORA_TEST_LOG_DIR) / ("audio-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Polls `done` until it holds or a generous deadline passes (real devices, a loaded machine).
bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Counts the log lines the output writes about itself.
struct LogTap {
    std::mutex lock;
    std::vector<std::string> lines;
    LogTap() {
        DebugLog::shared().setTap([this](std::string_view line) {
            std::lock_guard g(lock);
            if (line.rfind("Sound:", 0) == 0) lines.emplace_back(line);
        });
    }
    ~LogTap() { DebugLog::shared().setTap({}); }
    std::vector<std::string> sound() {
        std::lock_guard g(lock);
        return lines;
    }
};

// A source of `count` samples of a known ramp, then idle.
struct FiniteSource final : AudioSource {
    explicit FiniteSource(std::size_t count) : count(count) {}
    std::size_t count;
    std::atomic<std::size_t> pulled{0};
    std::atomic<int> rendersAfterEnd{0};
    static float sample(std::size_t i) {
        return static_cast<float>(static_cast<int>(i % 200) - 100) / 128.0f;
    }
    bool render(float* out, std::size_t frames) override {
        const std::size_t at = pulled;
        if (at >= count) ++rendersAfterEnd;
        for (std::size_t i = 0; i < frames; ++i)
            out[i] = at + i < count ? sample(at + i) : 0.0f;
        pulled = at + frames;
        return at + frames < count;
    }
};

// How often the output's threads were switched to so far, from /proc.
long wakeupsOfAudioThreads() {
    long total = 0;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream status(task.path() / "status");
        std::string line;
        bool ours = false;
        while (std::getline(status, line)) {
            if (line.rfind("Name:", 0) == 0) ours = line.find("pelmora-audio") != std::string::npos;
            if (ours && line.find("ctxt_switches:") != std::string::npos)
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

// A stopped output sleeps: once it has settled after the stop, its thread is not woken at all
// over a while.
void expectNoWakeups() {
    for (int i = 0; i < 100; ++i) {
        const long seen = wakeupsOfAudioThreads();
        std::this_thread::sleep_for(50ms);
        if (wakeupsOfAudioThreads() == seen) break;
    }
    const long before = wakeupsOfAudioThreads();
    std::this_thread::sleep_for(300ms); // real time: the thread's own waits are what is measured
    EXPECT_EQ(wakeupsOfAudioThreads(), before) << "the stopped output's thread woke";
}

const DesktopAudioOutput::Devices kNothing{"unix:/nonexistent/pelmora/native", "pelmora_no_such_device"};

// Neither a server nor an ALSA device: nothing is tried before the first sound; then every
// start answers (false once the first try is in), one line goes to the log, and nothing hangs,
// however often the sound device asks.
TEST(DesktopAudioOutput, WithoutServerOrDeviceStaysSilentAndLogsOnce) {
    LogTap tap;
    FiniteSource source(AudioOutput::kSampleRate / 10);
    {
        DesktopAudioOutput output(kNothing);
        EXPECT_FALSE(output.probed());
        EXPECT_TRUE(output.start(source)); // the first is tried on the thread
        ASSERT_TRUE(eventually([&] { return output.probed(); }));
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(output.start(source));
        output.stop();
        output.stop();
        EXPECT_EQ(output.backend(), DesktopAudioOutput::Backend::none);
        expectNoWakeups();
    }
    const auto lines = tap.sound();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no sound server"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the machine stays silent"), std::string::npos) << lines[0];
    DesktopAudioOutput unused(kNothing); // made and dropped without a start
}

// The first start, answered before anything was tried, is pulled in real time all the same
// when nothing can play, so the engine goes idle as it would; the next start answers false.
TEST(DesktopAudioOutput, TheFirstStartEndsWhenTheSourceGoesIdleThoughNothingPlays) {
    FiniteSource source(AudioOutput::kSampleRate / 2);
    DesktopAudioOutput output(kNothing);
    ASSERT_TRUE(output.start(source));
    ASSERT_TRUE(eventually([&] { return source.pulled >= source.count; }));
    EXPECT_EQ(source.rendersAfterEnd, 0) << "the pulling stops with the source's idle answer";
    EXPECT_TRUE(output.probed());
    EXPECT_FALSE(output.start(source));
}

// A show's silence without any device: the output does not pull a second of silence every
// second, it rests until a sound is said to come, and is pulled again then.
TEST(DesktopAudioOutput, WithoutADeviceAQuietShowRestsUntilTheNextSound) {
    struct QuietSource final : AudioSource {
        std::atomic<bool> silent{true};
        std::atomic<int> renders{0};
        bool render(float* out, std::size_t frames) override {
            std::fill(out, out + frames, 0.0f);
            ++renders;
            return true;
        }
        bool quiet() override { return silent; }
    } source;
    DesktopAudioOutput output(kNothing);
    ASSERT_TRUE(output.start(source));
    ASSERT_TRUE(eventually([&] { return source.renders >= 1; }));
    std::this_thread::sleep_for(1500ms); // real time: the pull's own pace is what is measured
    EXPECT_EQ(source.renders, 1) << "the quiet show was pulled again";
    source.silent = false;
    output.soundComing();
    EXPECT_TRUE(eventually([&] { return source.renders >= 2; }));
    output.stop();
}

// Through ALSA (a file behind the null device): every sample arrives, in order, as 16 bits.
// stop returns with no render running, and no render follows.
TEST(DesktopAudioOutput, AlsaWritesEverySampleAndStopsWhenAsked) {
    const fs::path file = freshFolder("alsa") / "out.raw";
    const DesktopAudioOutput::Devices devices{"unix:/nonexistent/pelmora/native",
                                              "tee:null,'" + file.string() + "',raw"};
    DesktopAudioOutput output(devices);
    FiniteSource source(AudioOutput::kSampleRate / 4);
    ASSERT_TRUE(output.start(source));
    ASSERT_TRUE(eventually([&] { return source.pulled >= source.count; }));
    EXPECT_EQ(output.backend(), DesktopAudioOutput::Backend::alsa);
    ASSERT_TRUE(eventually([&] { return fs::exists(file) && fs::file_size(file) >= source.count * 2; }));
    std::ifstream in(file, std::ios::binary);
    std::vector<std::int16_t> got(source.count);
    in.read(reinterpret_cast<char*>(got.data()), static_cast<std::streamsize>(got.size() * 2));
    ASSERT_TRUE(in);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < got.size(); ++i)
        wrong += std::abs(got[i] - static_cast<int>(FiniteSource::sample(i) * 32767.0f)) > 1;
    EXPECT_EQ(wrong, 0u);

    // Another start plays again; a stop in the middle ends the pulling at once.
    FiniteSource endless(std::size_t(-1) / 2);
    ASSERT_TRUE(output.start(endless));
    ASSERT_TRUE(eventually([&] { return endless.pulled > 0; }));
    output.stop();
    const std::size_t atStop = endless.pulled;
    std::this_thread::sleep_for(50ms); // a render after stop would show in this time
    EXPECT_EQ(endless.pulled, atStop);
}

// --- A private sound server ----------------------------------------------------------------

struct Child {
    pid_t pid = -1;
    void end() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Child() { end(); }
};

bool onPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t end = std::min(rest.find(':', at), rest.size());
        if (access((rest.substr(at, end - at) + "/" + tool).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

pid_t spawn(const std::vector<std::string>& args, const fs::path& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

// A command's standard output (and error); its exit status in `status`.
std::string capture(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int result = pclose(pipe);
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return out;
}

double statOf(const std::string& stat, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(stat, m, std::regex(name + R"(:\s*(-?[0-9.]+))"))) return -1;
    return std::stod(m[1]);
}

class SoundServer : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!onPath("pulseaudio") || !onPath("pactl") || !onPath("parec") || !onPath("sox")) return;
        folder_ = new fs::path(freshFolder("server"));
        // The server, its clients and this process keep every file in the folder, and reach
        // no session bus.
        setenv("HOME", folder_->c_str(), 1);
        setenv("XDG_RUNTIME_DIR", folder_->c_str(), 1);
        setenv("XDG_CONFIG_HOME", (*folder_ / "config").c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (*folder_ / "no-bus").string()).c_str(), 1);
        unsetenv("DISPLAY");
        server_ = "unix:" + (*folder_ / "native").string();
        setenv("PULSE_SERVER", server_.c_str(), 1);
        daemon_ = new Child;
        daemon_->pid = startDaemon("native");
        ready_ = daemon_->pid > 0 && answers(server_);
    }
    // A pulseaudio with one null sink, pelmora_test, listening on the socket `name` in the folder.
    static pid_t startDaemon(const std::string& name) {
        return spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
                      "--use-pid-file=no", "--log-target=stderr", "-L",
                      "module-native-protocol-unix socket=" + (*folder_ / name).string(), "-L",
                      "module-null-sink sink_name=pelmora_test rate=44100 channels=1 format=s16le"},
                     *folder_ / (name + ".log"));
    }
    static bool answers(const std::string& server) {
        return eventually([&] {
            int status = -1;
            capture("pactl -s " + server + " info", &status);
            return status == 0;
        });
    }
    static void TearDownTestSuite() {
        delete daemon_;
        daemon_ = nullptr;
    }
    void SetUp() override {
        if (!folder_) GTEST_SKIP() << "pulseaudio, pactl, parec or sox is not installed";
        ASSERT_TRUE(ready_) << "the private pulseaudio did not start; see " << (*folder_ / "native.log");
    }

    static int linesOf(const std::string& what) {
        const std::string out = capture("pactl list short " + what);
        return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    }
    static bool clientConnected() {
        return capture("pactl list clients").find("application.name = \"Pelmora\"") != std::string::npos;
    }

    static fs::path* folder_;
    static Child* daemon_;
    static bool ready_;
    static std::string server_;
};

fs::path* SoundServer::folder_ = nullptr;
Child* SoundServer::daemon_ = nullptr;
bool SoundServer::ready_ = false;
std::string SoundServer::server_;

// Counts what the server pulls through the real output.
struct CountingOutput final : AudioOutput, AudioSource {
    explicit CountingOutput(DesktopAudioOutput::Devices devices) : real(std::move(devices)) {}
    DesktopAudioOutput real;
    AudioSource* inner = nullptr;
    std::atomic<std::size_t> frames{0};
    bool start(AudioSource& source) override {
        inner = &source;
        return real.start(*this);
    }
    void stop() override { real.stop(); }
    void soundComing() override { real.soundComing(); }
    bool render(float* out, std::size_t n) override {
        frames += n;
        return inner->render(out, n);
    }
    bool quiet() override { return inner->quiet(); }
};

// The sound device's tones and a recording of the bundle, each heard from the server's monitor
// at its pitch and length; between them the stream closes by itself when the engine goes idle,
// and the next sound opens it again.
TEST_F(SoundServer, TheMachinesSoundsAreHeardFromTheServersMonitor) {
    VirtualClock clock;
    auto output = std::make_shared<CountingOutput>(DesktopAudioOutput::Devices{server_, ""});
    DOSSound sound(clock);
    sound.setOutput(output);

    struct Case {
        const char* name;
        std::function<double(DOSSound&)> play; // the sound's length in seconds
        double frequency;                      // of a tone; 0 for a recording
        DOSSound::Recording recording;         // for a recording: heard as its file at the node's volume
    };
    using R = DOSSound::Recording;
    const Case cases[] = {
        {"tone 440 Hz",
         [](DOSSound& s) {
             s.tone(440, 400);
             return 0.4;
         },
         440, R::step},
        {"tone 1000 Hz",
         [](DOSSound& s) {
             s.tone(1000, 150);
             return 0.15;
         },
         1000, R::step},
        {"drive calibration", [](DOSSound& s) { return s.play(R::calibrateShort); }, 0, R::calibrateShort},
    };
    // Every stretch of silence longer than 2 ms goes, inside too: a late wake that left a gap does
    // not count, what is heard does.
    const std::string trim = " silence 1 0.002 1% -1 0.002 1% stat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path wav = *folder_ / (std::string(c.name) + ".wav");
        Child recorder;
        recorder.pid = spawn({"parec", "--device=pelmora_test.monitor", "--rate=44100", "--channels=1",
                              "--format=s16le", "--file-format=wav", "--latency-msec=20", wav.string()},
                             *folder_ / "parec.log");
        ASSERT_TRUE(eventually([] { return linesOf("source-outputs") == 1; })) << "parec did not start";

        const std::size_t before = output->frames;
        const double length = c.play(sound);
        ASSERT_GT(length, 0.0);
        EXPECT_TRUE(sound.engineRunning());
        // The server pulls in real time: once it has taken the sound and half a second more,
        // the sound has reached the monitor.
        const auto needed = static_cast<std::size_t>((length + 0.5) * AudioOutput::kSampleRate);
        ASSERT_TRUE(eventually([&] { return output->frames - before >= needed; }));
        EXPECT_EQ(linesOf("sink-inputs"), 1);
        EXPECT_EQ(output->real.backend(), DesktopAudioOutput::Backend::soundServer);
        std::printf("%s: %s", c.name, capture("pactl list sink-inputs | grep -i latency").c_str());

        // Outside a show the engine stops 3 s after the last sound, and with it the stream.
        clock.advance(DOSSound::kIdleStopDelay + 1s);
        ASSERT_TRUE(eventually([&] { return !sound.engineRunning(); }));
        ASSERT_TRUE(eventually([] { return linesOf("sink-inputs") == 0 && !clientConnected(); }))
            << "the stream and the connection close with the engine";
        recorder.end();
        expectNoWakeups();

        // Measured as heard: the sound's stretch above 1 % of full scale, and below the tone's
        // third harmonic its zero crossings give the pitch.
        const std::string heard = capture("sox '" + wav.string() + "' -n" + trim);
        if (c.frequency > 0) {
            EXPECT_NEAR(statOf(heard, "Length \\(seconds\\)"), length, 0.03 + length * 0.05) << heard;
            // The level by its peak: gaps a busy machine leaves in what the server hears lower the
            // tone's average, not its height.
            EXPECT_NEAR(statOf(heard, "Maximum +amplitude"), 0.8 * SoundMixer::kToneVolume, 0.005) << heard;
            const std::string pitch =
                capture("sox '" + wav.string() + "' -n" + " sinc -" + std::to_string(2 * c.frequency) + trim);
            EXPECT_NEAR(statOf(pitch, "Rough +frequency"), c.frequency, c.frequency * 0.05) << pitch;
        } else {
            const auto file =
                ResourceBundle::resource(std::string(DOSSound::resourceName(c.recording)), "wav");
            ASSERT_TRUE(file);
            const std::string original = capture("sox '" + file->string() + "' -n vol " +
                                                 std::to_string(SoundMixer::kSampleVolume) + trim);
            const double originalLength = statOf(original, "Length \\(seconds\\)");
            ASSERT_GT(originalLength, 0.1) << original;
            EXPECT_NEAR(statOf(heard, "Length \\(seconds\\)"), originalLength, 0.03) << heard << original;
            const double originalPeak = statOf(original, "Maximum +amplitude");
            EXPECT_NEAR(statOf(heard, "Maximum +amplitude"), originalPeak, originalPeak * 0.05)
                << heard << original;
        }
    }
}

// A show keeps the stream open through silence, resting: after two seconds of it the thread
// sleeps until the next sound, which it plays at once; the show's end lets the stream close after
// the idle delay.
TEST_F(SoundServer, AShowKeepsTheStreamOpenUntilItsEnd) {
    VirtualClock clock;
    auto output = std::make_shared<CountingOutput>(DesktopAudioOutput::Devices{server_, ""});
    DOSSound sound(clock);
    sound.setOutput(output);
    EXPECT_FALSE(clientConnected()) << "nothing is opened before a sound";
    sound.setShowRunning(true);
    ASSERT_TRUE(eventually([] { return linesOf("sink-inputs") == 1; }));
    clock.advance(10min);
    const auto silence = [&] {
        const std::size_t at = output->frames;
        std::this_thread::sleep_for(300ms);
        return output->frames == at;
    };
    ASSERT_TRUE(eventually(silence)) << "a silent show goes on pulling";
    expectNoWakeups();
    EXPECT_EQ(linesOf("sink-inputs"), 1) << "the stream stays for the next sound";
    EXPECT_TRUE(sound.engineRunning());

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const std::size_t before = output->frames;
        sound.tone(440, 200);
        ASSERT_TRUE(eventually([&] { return output->frames - before >= AudioOutput::kSampleRate / 5; }, 5s))
            << "a sound after the rest is played";
        ASSERT_TRUE(eventually(silence)) << "the rest comes back after the sound";
    }

    sound.setShowRunning(false);
    clock.advance(DOSSound::kIdleStopDelay + 1s);
    EXPECT_TRUE(eventually([] { return linesOf("sink-inputs") == 0; }));
}

// The server going away in the middle of a show: the machine goes silent, keeps its timing (the
// output pulls its sounds in real time), stops when the show ends, and the next sound is refused
// at once.
TEST_F(SoundServer, AServerThatGoesAwayLeavesTheMachineSilentNotStuck) {
    LogTap tap;
    Child doomed;
    doomed.pid = startDaemon("doomed");
    const std::string server = "unix:" + (*folder_ / "doomed").string();
    ASSERT_TRUE(answers(server));
    VirtualClock clock;
    auto output = std::make_shared<CountingOutput>(DesktopAudioOutput::Devices{server, ""});
    DOSSound sound(clock);
    sound.setOutput(output);
    sound.setShowRunning(true);
    ASSERT_TRUE(eventually([&] { return output->frames > 0; }));

    kill(doomed.pid, SIGKILL);
    waitpid(doomed.pid, nullptr, 0);
    doomed.pid = -1;
    ASSERT_TRUE(eventually([&] {
        for (const auto& line : tap.sound())
            if (line.find("the machine stays silent") != std::string::npos) return true;
        return false;
    }));
    // A sound of the show after it is pulled in real time, unheard.
    const std::size_t at = output->frames;
    sound.tone(440, 300);
    ASSERT_TRUE(eventually([&] { return output->frames - at >= AudioOutput::kSampleRate / 5; }))
        << "without a device the engine is still pulled";
    EXPECT_TRUE(sound.engineRunning());

    sound.setShowRunning(false);
    clock.advance(DOSSound::kIdleStopDelay + 1s);
    ASSERT_TRUE(eventually([&] { return !sound.engineRunning(); }));
    sound.tone(440, 100);
    EXPECT_FALSE(sound.engineRunning()) << "a start without a server is refused, not waited for";
}

} // namespace

int main(int argc, char** argv) {
    useTestDebugLog();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
