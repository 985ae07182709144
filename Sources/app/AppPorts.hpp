// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Everything the application core is handed by its host: the desktop's services, the machine's
// clock and queue, where the sound plays, and the maker of the settings window.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "AppParts.hpp"
#include "AudioOutput.hpp"
#include "Clock.hpp"
#include "HostPorts.hpp"
#include "MainQueue.hpp"
#include "ShowGuard.hpp"
#include "StatusMenu.hpp"
#include "UpdateController.hpp"
#include "WelcomePanel.hpp"

class DOSLogic;

// The settings window, as the application uses it (the settings work provides the controller).
class PreferencesWindow {
  public:
    virtual ~PreferencesWindow() = default;
    // Closes the window when it is open.
    virtual void close() = 0;
    // Shows the window, key and in front.
    virtual void showWindow() = 0;
};

// What the settings window reaches of the application: the shell, and the parts through their
// narrow interfaces. All of it outlives the window.
struct PreferencesLinks {
    DOSLogic& logic;
    ShowState& show;
    IdleTimeoutSetting& idle;
    UpdaterAccess& updates;
    UserDefaults& defaults;
    Presentation& presentation;
};
using PreferencesFactory = std::function<std::unique_ptr<PreferencesWindow>(const PreferencesLinks& links)>;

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
