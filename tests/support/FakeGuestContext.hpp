// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A guest's whole world on virtual time, for tests of programs and guest sessions: its own
// devices, a seeded random source, settings the test may change, and counters for the shell
// services a guest's exit calls. Keys and checks fire at chosen virtual milliseconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GuestContext.hpp"
#include "MainQueue.hpp"
#include "PasswordHash.hpp"

class FakeGuestContext : public GuestContext {
  public:
    explicit FakeGuestContext(std::uint64_t seed = 7, std::time_t wallStart = 0)
        : clock_(wallStart), random_(seed), keyboard_(clock_), mouse_(queue_), sound_(clock_) {
        keyboard_.setAbortFlag(&stop_);
        mouse_.setOnInput([this] { keyboard_.signalInput(); });
    }
    ~FakeGuestContext() override { keyboard_.setAbortFlag(nullptr); }

    // What the test sets up.
    MachineSettings settingsValue;
    bool ghost = false;
    std::atomic<bool> interrupted{false};
    // Answers of the shell services, and how often each was called.
    bool biosPostAnswer = false;
    std::vector<bool> bootAnswers; // bootDOSOnce answers in turn, then false
    bool passwordAnswer = true;
    int biosPostCalls = 0, bootCalls = 0, passwordCalls = 0, exitCalls = 0, bannerCalls = 0,
        activationCalls = 0, matchCalls = 0;
    std::vector<std::string> bootWordsValue = {"LINUX", "UNIX", "C64", "ATARI", "ST", "TOS", "QL"};
    std::string typed;                         // what typeSlow was asked to type, lines joined by '\n'
    std::vector<std::pair<double, int>> tones; // dosTone calls that sounded (frequency, ms)

    VirtualClock& virtualClock() { return clock_; }
    ManualMainQueue& mainQueue() { return queue_; }
    long long nowMs() { return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.now()).count(); }

    // Runs `work` at virtual time `ms`, on the thread that waits at that moment.
    void at(long long ms, std::function<void()> work) {
        // Kept in time order; events at the same moment run in the order they were added.
        events_.emplace(ms, std::move(work));
        clock_.setBlockedHandler([this] { fire(); });
        arm();
    }
    void keyAt(long long ms, DOSKey key) {
        at(ms, [this, key] { keyboard_.inject(key); });
    }
    // Stops the machine at `ms`, as the end of the show would.
    void stopAt(long long ms) {
        at(ms, [this] { requestStop(); });
    }

    // GuestContext
    DOSScreen& screen() override { return screen_; }
    DOSKeyboard& keyboard() override { return keyboard_; }
    DOSMouse& mouse() override { return mouse_; }
    DOSSound& sound() override { return sound_; }
    Clock& clock() override { return clock_; }
    RandomSource& random() override { return random_; }
    const VornFilesystem& drive() override { return writableDrive(); }
    VornFilesystem& writableDrive() {
        std::call_once(driveBuilt_, [this] { drive_.emplace(std::nullopt); });
        return *drive_;
    }
    const MachineSettings& settings() override { return settingsValue; }

    bool stopping() const override { return stop_.load(); }
    void requestStop() override {
        stop_ = true;
        { std::lock_guard g(sleepLock_); }
        sleepCv_.notify_all();
        keyboard_.wakeWaiters();
    }

    bool ghostActive() override { return ghost; }
    void setGhostActive(bool active) override { ghost = active; }
    void typeSlow(std::string_view text, bool) override {
        for (char c : text) {
            if (keyboard_.keypressed() || interrupted) return;
            if (c == '@') {
                mydelay(100);
                continue;
            }
            screen_.write(std::string(1, c));
            typed += c;
            mydelay(100);
        }
        screen_.writeln();
        typed += '\n';
    }
    std::atomic<bool>& delayInterrupted() override { return interrupted; }

    // The shell's delay rule, without the ghost's key slices.
    void mydelay(int ms) override {
        const long long t = settingsValue.delayMs(ms);
        if (t == 0 || interrupted) return;
        if (ghost) {
            for (long long left = t; left > 0; left -= 50) {
                if (!sleepMs(static_cast<double>(std::min<long long>(left, 50)))) return;
                if (keyboard_.keypressed()) {
                    interrupted = true;
                    return;
                }
            }
            return;
        }
        sleepMs(static_cast<double>(t));
    }
    void framePause(int ms) override {
        const auto before = clock_.now();
        mydelay(ms);
        if (clock_.now() == before) sleepMs(1);
    }
    bool sleepMs(double ms) override {
        if (!(ms > 0)) return !stop_;
        std::unique_lock lk(sleepLock_);
        const auto deadline = clock_.now() + msToNanos(std::min(ms, 1e9));
        return !clock_.waitUntil(lk, sleepCv_, deadline, [this] { return stop_.load(); });
    }
    void useSoundOf(SoundSystem system) override { sound_.muted = !settingsValue.systemSoundOn(system); }
    std::optional<double> idleGiveUp() override {
        if (!settingsValue.autorunEnabled) return std::nullopt;
        return std::max(5.0, static_cast<double>(settingsValue.autoTypeStart));
    }
    // The shell's line input without its editing: characters echoed (or '*'), Backspace, Enter.
    std::string readLineInput(const std::string& onIdle, bool masked) override {
        std::string line;
        while (!stopping()) {
            const std::optional<DOSKey> key = readkeyOrIdle();
            if (!key) break;
            if (key->kind == DOSKey::Kind::enter) {
                screen_.writeln();
                return line;
            }
            if (key->kind == DOSKey::Kind::backspace && !line.empty()) {
                line.pop_back();
                screen_.backspace();
            } else if (key->kind == DOSKey::Kind::character) {
                line += static_cast<char>(key->value);
                screen_.write(masked ? std::string("*") : std::string(1, static_cast<char>(key->value)));
            }
        }
        screen_.writeln();
        return onIdle;
    }
    void dosTone(double frequency, int durationMs) override {
        if (!settingsValue.soundEnabled) return;
        tones.emplace_back(frequency, durationMs);
        sound_.tone(frequency, durationMs);
    }

    bool runBiosPost() override {
        ++biosPostCalls;
        return biosPostAnswer;
    }
    bool bootDOSOnce() override {
        const std::size_t i = static_cast<std::size_t>(bootCalls++);
        return i < bootAnswers.size() && bootAnswers[i];
    }
    bool exitPasswordAccepted() override {
        ++passwordCalls;
        return passwordAnswer;
    }
    // The shell's matcher over settingsValue.exitPassword (a plain value compares plainly).
    bool exitPasswordMatches(std::string_view typed) override {
        ++matchCalls;
        return settingsValue.exitPassword.empty() || PasswordHash::verify(typed, settingsValue.exitPassword);
    }
    void doExit() override { ++exitCalls; }
    void printDOSBanner() override {
        ++bannerCalls;
        screen_.writeln();
        screen_.writeln("MS-DOS banner");
        screen_.writeln();
    }
    void requestActivation() override { ++activationCalls; }
    std::vector<std::string> bootWords() override { return bootWordsValue; }

  private:
    void arm() {
        if (events_.empty()) {
            clock_.setHorizon(Clock::Nanos::max());
            return;
        }
        clock_.setHorizon(std::chrono::milliseconds(events_.begin()->first));
    }
    void fire() {
        if (events_.empty()) {
            // Nothing more is scripted: a guest waiting for a key without limit would wait
            // forever, so the test's machine stops.
            requestStop();
            return;
        }
        // A wait without a deadline jumps to the next scripted moment.
        const auto due = std::chrono::milliseconds(events_.begin()->first);
        if (clock_.now() < due) clock_.advance(due - clock_.now());
        while (!events_.empty() && clock_.now() >= std::chrono::milliseconds(events_.begin()->first)) {
            auto work = std::move(events_.begin()->second);
            events_.erase(events_.begin());
            arm();
            work();
        }
        arm();
    }

    VirtualClock clock_;
    RandomSource random_;
    ManualMainQueue queue_;
    DOSScreen screen_;
    DOSKeyboard keyboard_;
    DOSMouse mouse_;
    DOSSound sound_;
    // Built on first use: most guests never look at drive C:, and a context per fuzz input
    // would otherwise build it every time.
    std::once_flag driveBuilt_;
    std::optional<VornFilesystem> drive_;
    std::atomic<bool> stop_{false};
    std::mutex sleepLock_;
    std::condition_variable sleepCv_;
    std::multimap<long long, std::function<void()>> events_;
};
