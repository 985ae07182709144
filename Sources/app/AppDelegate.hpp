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
#include "StatusMenu.hpp"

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
};

enum class TerminateReply { cancel, now };

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  public:
    static constexpr const char* kIdleTimeoutKey = "Pelmora_IdleTimeout";
    static constexpr const char* kRelaunchedKey = "Pelmora_RelaunchedByUpdater";
    static constexpr int kAutoStartMenuTag = 100;
    static constexpr double kLockPauseSeconds = 0.5;
    static constexpr double kIdleResumeSeconds = 10.0;
    static constexpr double kWelcomeDelaySeconds = 0.2;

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
    void enterDOS();
    void leaveDOS();

    // Idle monitor and watchers (AppDelegate+Idle.cpp).
    void startIdleMonitoring();
    void watchScreenSleep();
    // Screen-saver block, display sleep, video detection (AppDelegate+ScreenSaver.cpp).
    void updateScreenSaverBlock();
    // Welcome panel (AppDelegate+Welcome.cpp).
    void showWelcomePanel();
    void dismissWelcomePanel();
    // Software updates (AppDelegate+Update.cpp).
    void startUpdater();
    void installPendingUpdateIfPossible();
    void showWaitingUpdateIfPossible();

    const HostPorts& ports() const { return ports_; }

  private:
    void lockScreenOnExit();

    HostPorts ports_;
};
