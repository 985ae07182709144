// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The machine's controller and shell: the settings, the drive, the sound device and the
// configuration file, the start/stop of the worker thread and the delay rule. The shell's
// commands are operations of this class, defined in their own files; programs and guests are
// sessions of their own on GuestContext, reached through the entry table the machine is given.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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

class DOSLogic {
  public:
    DOSLogic(DOSScreen& screen, DOSKeyboard& keyboard, DOSMouse& mouse, MachineServices services = {});
    ~DOSLogic();
    DOSLogic(const DOSLogic&) = delete;
    DOSLogic& operator=(const DOSLogic&) = delete;

    // Devices, fixed for the object's life.
    DOSScreen& screen;
    DOSKeyboard& keyboard;
    DOSMouse& mouse;

  private:
    Clock& clock_;
    MainQueue& mainQueue_;
    RandomSource random_;

  public:
    VornFilesystem fs;

    // Settings, as two copies. `settings` belongs to the main thread: the settings window edits
    // it and every start lays the configuration file over it. Each start copies it into
    // `runSettings`, the worker's own: the shell's toggle verbs (WARP, SOUND ...) change only
    // that copy, and guests read it through GuestContext::settings(). Nobody but the worker
    // touches `runSettings` while a show runs (tests that drive commands on their own thread
    // and the headless driver, while the worker waits for it, stand in for the worker).
    MachineSettings settings;
    MachineSettings runSettings;
    // The main copy's volume; setting it also sets the device's at once.
    int soundVolume() const { return settings.soundVolume; }
    void setSoundVolume(int volume);
    // Lays the configuration file over `settings` and gives the device its volume.
    void loadSettings();

    std::string currentDir = "C:\\";
    std::shared_ptr<AutoMode> autoMode;
    const std::array<std::string, 2> dontTypeList = {".COM", ".EXE"};
    std::vector<int> autoDosBag;

    PelmoraConfig config;
    DOSSound sound;

    std::vector<std::string> doskeyArr;
    static constexpr int doskeyMax = 10;
    int doskeyIndex = -1;
    std::function<void()> onExit;

    std::atomic<bool> isRunning{false};
    std::atomic<bool> shouldStop{false};
    std::atomic<bool> delayInterrupted{false};

    // A password chosen in the settings (host text, UTF-8) becomes its stored form
    // (PasswordHash) in `settings`; empty means none. The configuration file hashes a legacy
    // plain value as it reads it.
    void setExitPassword(const std::string& plain);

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

    // Code page 437 strings are bytes: one byte per cell.
    static std::string cp437(std::uint8_t byte) { return std::string(1, static_cast<char>(byte)); }
    static std::string cp437repeat(std::uint8_t byte, int count) {
        return count > 0 ? std::string(static_cast<std::size_t>(count), static_cast<char>(byte))
                         : std::string();
    }

    // Shell: main loop, line editor, interpreter and services (DOSLogic+Shell.cpp).
    void mainLoop();
    std::string editLine();
    void redrawLine(const std::string& buffer, int startX, int startY);
    void addToDoskey(const std::string& line);
    void executeCommand(const std::string& verb, const Params& params);
    void writeToLog(const std::string& verb, const std::string& params);
    void cmdVer(); // also the DOS banner that the shell and returning guests print
    void cmdPath();
    bool exitPasswordAccepted();
    void doExit();
    void cmdToggle(const std::string& name, bool& key);
    void cmdRealver();
    void cmdPelm();
    std::optional<double> idleGiveUp() const;
    std::optional<DOSKey> readkeyOrIdle();
    std::string readLineInput(const std::string& onIdle, bool masked);
    void dosTone(double frequency, int durationMs);
    bool checkBreak();
    // The worker thread of the last start (the headless driver tells its waits apart).
    std::thread::id workerThreadId() const { return worker_.get_id(); }

  private:
    // Lets an exit posted to the main queue see that this object is gone.
    std::shared_ptr<bool> exitToken_ = std::make_shared<bool>(true);

  public:
    // Drive commands (DOSLogic+Files.cpp).
    void cmdDir(const Params& params);
    void cmdType(const Params& params);
    void cmdCd(const Params& params);
    void cmdTree();
    void drawTree(const std::string& path, const std::string& prefix);
    void cmdFormat(const Params& params);
    void cmdFormat_auto();
    void cmdDel(const Params& params);
    void cmdCopy(const Params& params);
    void cmdMove(const Params& params);

    // Information and setting commands (DOSLogic+Info.cpp).
    void cmdDriveA();
    void cmdVol();
    void cmdHelp();
    void cmdMem();
    void cmdDate();
    void cmdDate_auto();
    void cmdTime();
    void cmdTime_auto();
    void cmdEcho(const Params& params);
    void cmdSet(const Params& params);
    void cmdChkdsk();
    void cmdMode(const Params& params);
    void cmdWarp(const Params& params);
    void cmdBoot(const Params& params);

    // Power-on self-test, startup menu and CRASH (DOSLogic+Boot.cpp).
    bool runBiosPost();
    void cmdBootDOS();
    bool bootDOSOnce();
    void cmdCrash();

    // Entries of the programs and guest systems, each a row of the entry table.
    void cmdDefrag(bool autoMode);
    void cmdRazuDevaders(const Params& params);
    void cmdRidevore(const Params& params);
    void runTurboPascalDemo();
    void cmdPentagon(bool autoMode);
    void cmdLandmark(bool autoMode);
    void cmdDidivivo();
    // Run on the main thread when the snake starts, to bring the show's window to the front;
    // set by the host, empty by default.
    std::function<void()> onActivateRequest;
    // Posts onActivateRequest to the main thread.
    void requestActivation();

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
    // Sleeps on the worker; returns early (false) once the machine is stopping.
    bool sleepMs(double ms);
    // Guests' delays: ms scaled by max((10 - warp) / 9, 0.25).
    double guestScale() const;
    bool ghostActive() const { return autoMode && autoMode->active.load(); }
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
    std::unique_ptr<GuestContext> guestContext_;
    GuestEntries entries_;
    GuestRoster guests_;
    std::jthread worker_;
};
