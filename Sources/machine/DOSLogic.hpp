// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine: the devices, the settings and the configuration file, the drive, the start and
// stop of the worker thread, the delay rule, the PC's restart and the services that guests,
// programs, the shell and the ghost writer share. What runs on the worker are rows of the
// entry table the machine is given, the DOS shell (DOSShell) first among them.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "AutoMode.hpp"
#include "Clock.hpp"
#include "Config.hpp"
#include "DOSKeyboard.hpp"
#include "DOSMouse.hpp"
#include "DOSScreen.hpp"
#include "DOSShell.hpp"
#include "DOSSound.hpp"
#include "GuestContext.hpp"
#include "GuestEntry.hpp"
#include "MachineSettings.hpp"
#include "MainQueue.hpp"
#include "RandomSource.hpp"
#include "SoundEffects.hpp"
#include "VornFilesystem.hpp"

// What the machine needs from outside, injectable for tests.
struct MachineServices {
    Clock* clock = nullptr;                          // default: the steady clock
    std::optional<std::uint64_t> seed;               // default: a fresh random seed
    MainQueue* mainQueue = nullptr;                  // default: a queue that runs work at once
    std::optional<std::filesystem::path> supportDir; // default: Paths::applicationSupport()
    GuestEntries entries;                            // the guests and programs; default: none
};

class MachineContext;

class DOSLogic {
  public:
    DOSLogic(DOSScreen& screen, DOSKeyboard& keyboard, DOSMouse& mouse, MachineServices services = {});
    ~DOSLogic();
    DOSLogic(const DOSLogic&) = delete;
    DOSLogic& operator=(const DOSLogic&) = delete;

    // Devices, fixed for the object's life.
    DOSScreen& screen() { return screen_; }
    DOSKeyboard& keyboard() { return keyboard_; }
    DOSMouse& mouse() { return mouse_; }
    DOSSound& sound() { return sound_; }
    VornFilesystem& fs() { return fs_; }
    const VornFilesystem& fs() const { return fs_; }
    PelmoraConfig& config() { return config_; }

    // Settings, as two copies. `settings` belongs to the main thread: the settings window edits
    // it and every start lays the configuration file over it. Each start copies it into
    // `runSettings`, the worker's own: the shell's toggle verbs (WARP, SOUND ...) change only
    // that copy, and guests read it through GuestContext::settings(). Nobody but the worker
    // touches `runSettings` while a show runs (tests that drive commands on their own thread
    // and the headless driver, while the worker waits for it, stand in for the worker).
    MachineSettings& settings() { return settings_; }
    const MachineSettings& settings() const { return settings_; }
    MachineSettings& runSettings() { return runSettings_; }
    const MachineSettings& runSettings() const { return runSettings_; }
    // The main copy's volume; setting it also sets the device's at once.
    int soundVolume() const { return settings_.soundVolume; }
    void setSoundVolume(int volume);
    // Lays the configuration file over `settings` and gives the device its volume.
    void loadSettings();
    // A password chosen in the settings (host text, UTF-8) becomes its stored form
    // (PasswordHash) in `settings`; empty means none. The configuration file hashes a legacy
    // plain value as it reads it.
    void setExitPassword(const std::string& plain);

    // The shell, and the ghost writer of the current run: none until the first start, a new one
    // at every start.
    DOSShell& shell() { return *shell_; }
    std::shared_ptr<AutoMode> autoMode() const { return autoMode_; }
    // Makes the ghost writer anew, as every start does (tests call it without a start).
    void newGhostWriter();
    bool ghostActive() const { return autoMode_ && autoMode_->active(); }
    // The ghost's shuffled commands, kept across runs.
    std::vector<int>& autoDosBag() { return autoDosBag_; }

    // Run on the main thread: the show's end, which EXIT asks for (doExit), and bringing the
    // show's window to the front, which the snake asks for (requestActivation). Set by the host.
    void setOnExit(std::function<void()> onExit) { onExit_ = std::move(onExit); }
    void setOnActivateRequest(std::function<void()> onActivate) {
        onActivateRequest_ = std::move(onActivate);
    }
    const std::function<void()>& onActivateRequest() const { return onActivateRequest_; }

    bool isRunning() const { return isRunning_; }
    bool shouldStop() const { return shouldStop_; }
    // Sets the stop flag alone, as a guest does right after doExit.
    void requestStop() { shouldStop_ = true; }
    // Set when a real key cut a ghost delay short, or the machine stops.
    std::atomic<bool>& delayInterrupted() { return delayInterrupted_; }

    // By this run's switches.
    bool playable(SoundEffect effect) const;
    void useSoundOf(SoundSystem system);
    std::string logPath() const;

    void startFresh();
    // Runs `work` on the main thread `seconds` from now (the host's timers).
    using PostAfter = std::function<void(double seconds, std::function<void()> work)>;
    // Tells the worker to end. With `after`, returns at once and finishes (the keyboard
    // flushed, isRunning false) on the main thread when the worker has ended, or at the latest
    // after 0.2 s. Without it, waits here for the worker's end, at most 0.2 s (0.2 s when the
    // caller runs the machine itself), then finishes.
    void stop(const PostAfter& after = {});
    void mydelay(int ms);
    // The delay rule for frame loops: where the rule skips its wait (high warp, an interrupted
    // delay) it still sleeps 1 ms, so a loop never spins a core flat out.
    void framePause(int ms);
    // Sleeps on the worker; returns early (false) once the machine is stopping.
    bool sleepMs(double ms);
    // Guests' delays: ms scaled by max((10 - warp) / 9, 0.25).
    double guestScale() const;

    // Code page 437 strings are bytes: one byte per cell.
    static std::string cp437(std::uint8_t byte) { return std::string(1, static_cast<char>(byte)); }
    static std::string cp437repeat(std::uint8_t byte, int count) {
        return count > 0 ? std::string(static_cast<std::size_t>(count), static_cast<char>(byte))
                         : std::string();
    }

    // Services of the shell, the guests and the programs (DOSLogic+Services.cpp).
    // The four-line MS-DOS banner.
    void printDOSBanner();
    bool exitPasswordAccepted();
    void doExit();
    // Posts the host's activation handler to the main thread.
    void requestActivation();
    std::optional<double> idleGiveUp() const;
    std::optional<DOSKey> readkeyOrIdle();
    std::string readLineInput(const std::string& onIdle, bool masked);
    void dosTone(double frequency, int durationMs);

    // Power-on self-test and startup menu (DOSLogic+Boot.cpp).
    bool runBiosPost();
    void cmdBootDOS();
    bool bootDOSOnce();

    // The one interface programs and guest sessions are given (DOSLogic+Guests.cpp).
    GuestContext& guestContext();
    // The guests of the entry table, in its order.
    const GuestRoster& guests() const { return guests_; }
    // Runs the entry of that name on guestContext() and says how it ended; `stopped` (and a
    // log line) where the table has no such row.
    GuestEnd runEntry(std::string_view name, const Params& params);
    GuestEnd runEntry(const GuestDescriptor& guest, const Params& params);
    // runEntry, then what follows that end at the prompt: the restart or the banner.
    void enterGuest(std::string_view name, const Params& params);
    void enterGuest(const GuestDescriptor& guest, const Params& params);
    // The guest a verb of its own starts (ATA, QL.EXE), if any.
    const GuestDescriptor* guestOfProgram(std::string_view verb) const;
    // The startup menu's own guest, none when the table has none.
    const GuestDescriptor* startupMenuGuest() const;

    // Machine services for the code that runs on the worker.
    Clock& clock() { return clock_; }
    RandomSource& random() { return random_; }
    MainQueue& mainQueue() { return mainQueue_; }
    // The worker thread of the last start (the headless driver tells its waits apart).
    std::thread::id workerThreadId() const { return worker_.get_id(); }
    // Whether the worker of the last start is still running (tests).
    bool workerRunning() const { return workerAlive_.load(); }
    // The most workers ever seen running at once (1 unless two runs overlapped).
    int maxConcurrentWorkers() const { return maxLiveWorkers_.load(); }
    // Waits until the worker of the last start has ended.
    void joinWorker();

  private:
    void wakeSleepers();
    // The end of a stop, once: a later start or a second call finds nothing left to do.
    void finishStop(std::uint64_t ticket);

    DOSScreen& screen_;
    DOSKeyboard& keyboard_;
    DOSMouse& mouse_;
    Clock& clock_;
    MainQueue& mainQueue_;
    RandomSource random_;
    VornFilesystem fs_;
    MachineSettings settings_;
    MachineSettings runSettings_;
    PelmoraConfig config_;
    DOSSound sound_;
    std::vector<int> autoDosBag_;
    std::function<void()> onExit_;
    std::function<void()> onActivateRequest_;

    std::atomic<bool> isRunning_{false};
    std::atomic<bool> shouldStop_{false};
    std::atomic<bool> delayInterrupted_{false};

    // Lets work posted to the main queue see that this object is gone.
    std::shared_ptr<bool> exitToken_ = std::make_shared<bool>(true);
    std::mutex sleepLock_;
    std::condition_variable sleepCv_;
    std::atomic<bool> workerAlive_{false};
    // The worker's end, for a stop that waits for it; `workerEnded_` is posted to the main
    // queue by the ending worker (both under workerEndLock_).
    std::mutex workerEndLock_;
    std::condition_variable workerEndCv_;
    std::function<void()> workerEnded_;
    // The stop still to finish (0 for none).
    std::atomic<std::uint64_t> pendingStop_{0};
    std::atomic<std::uint64_t> stops_{0};
    // Posted work holds this weakly: a finish that comes after the object is gone does nothing.
    std::shared_ptr<char> alive_ = std::make_shared<char>();
    std::atomic<int> liveWorkers_{0};
    std::atomic<int> maxLiveWorkers_{0};
    GuestEntries entries_;
    GuestRoster guests_;
    std::unique_ptr<MachineContext> guestContext_;
    std::unique_ptr<DOSShell> shell_;
    std::shared_ptr<AutoMode> autoMode_;
    std::jthread worker_;
};
