// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application delegate: the one owner of the desktop side. At launch it builds the devices,
// the menus and the parts around the show, and wires them together; it answers the status menu,
// the command line and the termination questions. Each part keeps its own state: the show, the
// idle monitor, the screen-saver hold, the welcome panel and the updater's hooks. Plain C++ over
// the ports of HostPorts.hpp; the Qt adapter feeds it and draws what it asks for. Main thread only.
#include <memory>
#include <string>

#include "AppParts.hpp"
#include "AppPorts.hpp"
#include "IdleMonitor.hpp"
#include "Lifetime.hpp"
#include "ScreenSaverHold.hpp"
#include "ShowController.hpp"
#include "ShowDevices.hpp"
#include "StatusMenuBar.hpp"
#include "UpdateHooks.hpp"
#include "WelcomeController.hpp"

enum class TerminateReply { cancel, now };

// What the command line asks of the application.
enum class LaunchRequest { none, start, settings, quit };

class AppDelegate final : private ShowListener, private SessionState {
  public:
    static constexpr double kIdleResumeSeconds = 10.0;
    static const char* const kVersion;

    explicit AppDelegate(HostPorts ports);
    ~AppDelegate() override;
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Launch and termination.
    void applicationDidFinishLaunching();
    TerminateReply applicationShouldTerminate();
    void applicationWillTerminate();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    // A command line's request; `again` when a later launch handed it to this running instance
    // (a plain second launch points at the tray with the welcome panel).
    void handleLaunchRequest(LaunchRequest request, bool again);

    // The status menu's and the main menu's actions.
    void perform(MenuAction action, int tag);
    void menuStartDOS();
    void menuShowPreferences();
    void menuQuit();

    bool isInFullscreen() const { return show_.isInFullscreen(); }
    // From the host, about the show window (ShowController says what they do).
    void keyboardGrabbed() { show_.keyboardGrabbed(); }
    void showLost(const std::string& why) { show_.showLost(why); }

    // The parts.
    ShowDevices& devices() { return devices_; }
    ShowController& show() { return show_; }
    IdleMonitor& idle() { return idle_; }
    ScreenSaverHold& screenSaver() { return saver_; }
    WelcomeController& welcome() { return welcome_; }
    UpdateHooks& updates() { return updates_; }
    StatusMenuBar& menus() { return menu_; }
    // None until the settings are first asked for; then kept.
    PreferencesWindow* preferencesController() { return preferencesController_.get(); }

  private:
    void showStarting() override;
    void showStarted() override;
    void desktopRestored() override;
    bool screensAsleep() const override { return idle_.screensAsleep(); }
    bool screenLocked() const override { return idle_.screenLocked(); }
    int idleTimeout() const override { return idle_.idleTimeout(); }

    HostPorts ports_;
    ShowDevices devices_;
    StatusMenuBar menu_;
    ShowController show_;
    ScreenSaverHold saver_;
    IdleMonitor idle_;
    UpdateHooks updates_;
    WelcomeController welcome_;
    std::unique_ptr<PreferencesWindow> preferencesController_; // made on first use, then kept
    Lifetime life_;
};
