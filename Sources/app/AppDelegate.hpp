// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application delegate: the one owner of the desktop side. It builds the simulated PC's
// devices, the show window and view and the shell at launch, starts and ends the show, answers
// the status menu and the termination questions. Plain C++ over the ports of HostPorts.hpp; the
// Qt adapter feeds it and draws what it asks for. Main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AudioOutput.hpp"
#include "Clock.hpp"
#include "DOSFont.hpp"
#include "DOSKeyboard.hpp"
#include "DOSLogic.hpp"
#include "DOSMouse.hpp"
#include "DOSScreen.hpp"
#include "DOSView.hpp"
#include "DOSWindow.hpp"
#include "HostPorts.hpp"
#include "MainQueue.hpp"
#include "ScreenLock.hpp"
#include "ShowGuard.hpp"
#include "StatusMenu.hpp"
#include "UpdateController.hpp"
#include "WelcomePanel.hpp"

class AppDelegate;

// The settings window, as the delegate uses it (the settings work provides the controller).
class PreferencesWindow {
  public:
    virtual ~PreferencesWindow() = default;
    // Closes the window when it is open.
    virtual void close() = 0;
    // Shows the window, key and in front.
    virtual void showWindow() = 0;
};
using PreferencesFactory =
    std::function<std::unique_ptr<PreferencesWindow>(DOSLogic& logic, AppDelegate& app)>;

struct HostPorts {
    HostTimers& timers;
    Presentation& presentation;
    PointerGrab& pointer;
    ScreenLocker& locker;
    UserDefaults& defaults;
    Beeper& beeper;
    ApplicationControl& application;
    MenuPresenter& menus;
    MainQueue& mainQueue;
    Clock& machineClock;                             // the machine's clock; stamps input events
    std::optional<std::filesystem::path> supportDir; // default: Paths::applicationSupport()
    PreferencesFactory makePreferences;              // empty until the settings window exists
    std::shared_ptr<AudioOutput> audioOutput;        // where the sound device plays; none: silent

    // Around the show. A service left out is missing on the desktop: its feature logs and rests.
    HostClock* hostClock = nullptr; // default: the steady clock
    InputIdleSource* idleSource = nullptr;
    GlobalClickMonitor* clickMonitor = nullptr;
    ScreenSaverInhibitor* screenSaverInhibitor = nullptr;
    SessionInhibitorList* sessionInhibitors = nullptr;
    DisplayPower* displayPower = nullptr;
    SessionWatcher* sessionWatcher = nullptr;
    Notifier* notifier = nullptr;
    WelcomePresenter* welcome = nullptr;
    UpdateFeed* updateFeed = nullptr;
    UpdateUserInterface* updateInterface = nullptr;
    // Left out (tests of other things): shows run without a guard process.
    ShowGuard* showGuard = nullptr;
};

enum class TerminateReply { cancel, now };

// What the command line asks of the application.
enum class LaunchRequest { none, start, settings, quit };

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  public:
    static constexpr const char* kIdleTimeoutKey = "Pelmora_IdleTimeout";
    static constexpr const char* kRelaunchedKey = "Pelmora_RelaunchedByUpdater";
    static constexpr int kAutoStartMenuTag = 100;
    // The show window stays up black at most this long while the screen locks behind it.
    static constexpr double kLockWindowSeconds = 5.0;
    // How often the show looks whether the locker's windows are up, and how long it stays under
    // them before it goes (a locker may still be fading in what lies beneath).
    static constexpr double kCoverPollSeconds = 0.05;
    static constexpr double kUnderLockSeconds = 0.5;
    static constexpr int kLockFailedMenuTag = 101;
    static constexpr const char* kLockFailedText = "Pelmora could not lock the screen";
    static constexpr double kIdleResumeSeconds = 10.0;
    static constexpr double kWelcomeDelaySeconds = 0.2;
    // The version whose welcome panel was shown last: the panel comes at the first launch and
    // after an update, not at every login.
    static constexpr const char* kWelcomeVersionKey = "Pelmora_WelcomeVersion";
    static const char* const kVersion;

    explicit AppDelegate(HostPorts ports);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Set once at launch and never replaced. In this order so the shell ends first.
    std::unique_ptr<DOSWindow> dosWindow;
    std::unique_ptr<DOSView> dosView;
    std::unique_ptr<DOSScreen> dosScreen;
    std::unique_ptr<DOSFont> dosFont;
    std::unique_ptr<DOSKeyboard> dosKeyboard;
    std::unique_ptr<DOSMouse> dosMouse;
    std::unique_ptr<DOSLogic> dosLogic;

    bool statusItem = false; // the "C:\>" item is installed
    Menu statusMenu;
    Menu mainMenu;
    std::unique_ptr<PreferencesWindow> preferencesController; // made on first use, then kept
    std::optional<HostTimers::TimerId> idleTimer;
    int idleTimeout = 300; // seconds; below 1: manual start only
    bool isInFullscreen = false;

    // Launch and termination (AppDelegate.cpp).
    void applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    // A command line's request; `again` when a later launch handed it to this running instance
    // (a plain second launch points at the tray with the welcome panel).
    void handleLaunchRequest(LaunchRequest request, bool again);

    // Status menu (AppDelegate+Menu.cpp).
    void setupMenuBar();
    void perform(MenuAction action, int tag);
    void menuStartDOS();
    void menuSetIdleTimeout(int tag);
    void updateIdleTimeout(int seconds);
    static std::string idleTimeoutLabel(int seconds);
    void menuShowPreferences();
    void menuQuit();

    // Show start and end (AppDelegate+Show.cpp).
    // A show starts only while no locker holds the screen; the answer may come later.
    void enterDOS();
    void leaveDOS();
    // From the host: the show window holds the keyboard after it was refused at first.
    void keyboardGrabbed();
    // From the host, on a desktop without keyboard grabs: the show lost the keyboard or the front
    // without EXIT (an overview, a window switcher, a refused shortcuts inhibit, a VT switch).
    // Guarded by a lock or a password, the machine stops at once and the session locks; the
    // show then ends as EXIT does, or goes on where no locker locked. Unguarded, it just ends.
    void showLost(const std::string& why);
    bool showEnding = false; // the show is over; its window covers the desktop while it locks
    bool lockFailed = false; // the last lock at EXIT found no locker that locked
    static constexpr int kShowEndedMenuTag = 102;
    static constexpr const char* kShowEndedText = "The last show ended unexpectedly";
    // At launch: the guard of an earlier run left word that its show ended unexpectedly.
    void noteUnexpectedShowEnd();
    bool lastShowEndedUnexpectedly = false; // said in the status menu until the next show

    // Idle monitor and watchers (AppDelegate+Idle.cpp).
    static constexpr double kIdleCheckSeconds = 5.0;
    void startIdleMonitoring();
    void watchScreenSleep();
    void idleCheck();
    void sessionEvent(SessionEvent event);
    bool screensAsleep = false;
    std::optional<double> screensWokeAt; // host clock seconds
    bool screenLocked = false;
    std::optional<HostTimers::TimerId> screenSaverTimer;

    // Screen-saver block, display sleep, video detection (AppDelegate+ScreenSaver.cpp).
    static constexpr double kScreenSaverCheckSeconds = 5.0;
    static constexpr double kDisplayMinutesMaxAge = 60.0;
    static constexpr const char* kInhibitApplication = "Pelmora";
    static constexpr const char* kInhibitReason = "Pelmora keeps the screen saver away";
    void updateScreenSaverBlock();
    void setScreenSaverBlocked(bool blocked);
    void checkVideoPlaying();
    std::optional<std::string> otherAppKeepingDisplayOn();
    // The first idle inhibitor of another program, as "who: why" fit for the log.
    static std::optional<std::string> describeOtherIdleInhibitor(const SessionInhibitors& inhibitors,
                                                                 std::uint32_t ownPid);
    int desktopDisplaySleepMinutes();
    // The display's sleep time is reached and nothing keeps the display on.
    bool displayOffRuleApplies();
    std::optional<std::uint32_t> screenSaverAssertion; // our hold's cookie; none: nothing held
    int displayOffMinutes = 0;
    std::optional<double> displayOffMinutesReadAt; // none: never read
    std::optional<double> displayOffRequestedAt;
    std::optional<std::string> videoKeepsDisplayOn;
    std::optional<double> videoEndedAt;

    // Welcome panel (AppDelegate+Welcome.cpp).
    void showWelcomePanel();
    void dismissWelcomePanel();
    bool welcomeWindow = false; // the presenter holds the panel while this is set
    std::optional<std::uint64_t> welcomeClickMonitor;
    bool welcomeMonitor = false;
    bool welcomeClosing = false;

    // Software updates (AppDelegate+Update.cpp).
    void startUpdater();
    void checkForUpdates();
    void installPendingUpdateIfPossible();
    void showWaitingUpdateIfPossible();
    void showUpdateMenuItem(const std::string& version);
    void removeUpdateMenuItem();
    // The updater's callbacks (both of its delegate roles).
    bool updaterWillInstallUpdateOnQuit(std::function<void()> install);
    void updaterWillRelaunchApplication();
    bool supportsGentleScheduledUpdateReminders() const { return true; }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(bool) const { return false; }
    void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item);
    void standardUserDriverDidReceiveUserAttention();
    void standardUserDriverWillFinishUpdateSession();
    std::unique_ptr<UpdateController> updaterController;
    bool updateMenuItem = false; // the "Update to" entry stands in the status menu
    std::function<void()> pendingUpdateInstall;
    bool updateWaiting = false;

    const HostPorts& ports() const { return ports_; }

  private:
    void holdScreenSaver(bool blocked);
    void beginShow();
    void startMachine();
    void restoreDesktop();
    void lockFinished(std::optional<std::string> lockedBy);
    void lostShowLockFinished(std::optional<std::string> lockedBy);
    // The machine and the input to it stop, as at every end of a show.
    void stopMachine();
    // After the lock: the desktop returns once the locker's windows cover the show's.
    void restoreWhenCovered(unsigned generation);
    void setLockFailed(bool failed);
    void setMenuNotice(int tag, const char* text, bool shown);
    void showAnswered();
    void releaseGuard();
    void refuseShow(const std::string& why);
    double hostNow();
    double secondsSince(const std::optional<double>& date);
    double secondsSinceAnyInput();

    HostPorts ports_;
    bool idleUnknownLogged_ = false;
    // The idle time is past the timeout and that was said: said again only after a show began
    // or someone used the desktop (a locked screen refuses the show at every check).
    bool idleTimeoutLogged_ = false;
    bool inhibitRefusedLogged_ = false;
    bool showAsked_ = false; // the lockers are being asked before a show
    // The answers a show waits for: the lockers' (a holder, or none) and its guard's (why it
    // could not start, or none).
    std::optional<std::optional<std::string>> lockersAnswer_, guardAnswer_;
    unsigned showRequest_ = 0;
    bool guardHeld_ = false;               // a guard was started for the show asked for or running
    bool machineWaitsForKeyboard_ = false; // the show runs, paused, until the grab holds
    bool lostShowLocking_ = false;         // the show was lost; the session is being locked
    bool terminateWhenShowEnded_ = false;
    unsigned leaveGeneration_ = 0;
    std::optional<std::string> lastRefusal_; // said once until it changes
    std::shared_ptr<ScreenLockSequence> lockSequence_;
    std::unique_ptr<UpdateDelegate> updateDelegate_;
};
