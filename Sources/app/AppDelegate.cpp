// SPDX-License-Identifier: GPL-2.0-or-later
#include "AppDelegate.hpp"

#include "DebugLog.hpp"

#ifndef PELMORA_VERSION
#define PELMORA_VERSION "0"
#endif

const char* const AppDelegate::kVersion = PELMORA_VERSION;

// The parts are made in this order so each finds those it asks already made; the show and the
// screen-saver hold learn the session's state through the delegate.
AppDelegate::AppDelegate(HostPorts ports)
    : ports_(std::move(ports)), devices_(ports_), menu_(ports_.menus),
      show_(ports_, devices_, menu_, *this, *this), saver_(ports_, show_, *this),
      idle_(ports_, show_, saver_, menu_), updates_(ports_, show_, menu_), welcome_(ports_, show_, kVersion) {
}

AppDelegate::~AppDelegate() {
    // The settings window watches the updater and edits the shell: it goes before both.
    preferencesController_.reset();
}

void AppDelegate::applicationDidFinishLaunching() {
    debugLog("applicationDidFinishLaunching called");
    ports_.presentation.setActivationPolicy(ActivationPolicy::accessory);
    devices_.build();
    show_.connectMachine();
    devices_.dosLogic().loadSettings();
    idle_.loadIdleTimeout();
    menu_.installMainMenu();
    menu_.setupMenuBar(idle_.idleTimeout());
    show_.noteUnexpectedShowEnd();
    updates_.startUpdater();
    // After a relaunch by the updater no welcome panel comes.
    if (!updates_.takeRelaunchedFlag()) welcome_.scheduleAtLaunch();
    idle_.watchScreenSleep();
    idle_.startIdleMonitoring();
    debugLog("App ready, idle timeout = " + std::to_string(idle_.idleTimeout()) + "s");
}

void AppDelegate::handleLaunchRequest(LaunchRequest request, bool again) {
    switch (request) {
    case LaunchRequest::none:
        if (!again) return;
        debugLog("Launched again: pointing at the running instance");
        welcome_.showWelcomePanel();
        return;
    case LaunchRequest::start:
        debugLog("Start from the command line");
        show_.enterDOS();
        return;
    case LaunchRequest::settings:
        menuShowPreferences();
        return;
    case LaunchRequest::quit:
        debugLog("Quit from the command line");
        menuQuit();
        return;
    }
}

TerminateReply AppDelegate::applicationShouldTerminate() {
    if (show_.isInFullscreen()) {
        debugLog("Termination refused: a show is running");
        return TerminateReply::cancel;
    }
    return TerminateReply::now;
}

void AppDelegate::applicationWillTerminate() {
    // Whatever state the show window left, the pointer belongs to the desktop again.
    ports_.pointer.release();
}

void AppDelegate::perform(MenuAction action, int tag) {
    switch (action) {
    case MenuAction::startDOS:
        menuStartDOS();
        break;
    case MenuAction::setIdleTimeout:
        idle_.updateIdleTimeout(tag);
        break;
    case MenuAction::showPreferences:
        menuShowPreferences();
        break;
    case MenuAction::quit:
        menuQuit();
        break;
    case MenuAction::checkForUpdates:
        updates_.checkForUpdates();
        break;
    case MenuAction::none:
        break;
    }
}

void AppDelegate::menuStartDOS() {
    debugLog("Manual start from menu");
    show_.enterDOS();
}

void AppDelegate::menuShowPreferences() {
    if (show_.isInFullscreen()) {
        ports_.beeper.beep();
        return;
    }
    if (!preferencesController_) {
        if (!ports_.makePreferences) {
            debugLog("Settings requested, but this host has no settings window");
            return;
        }
        preferencesController_ = ports_.makePreferences(PreferencesLinks{
            devices_.dosLogic(), show_, idle_, updates_, ports_.defaults, ports_.presentation});
        if (!preferencesController_) return;
    }
    ports_.presentation.setActivationPolicy(ActivationPolicy::regular);
    ports_.presentation.activateIgnoringOtherApps();
    preferencesController_->showWindow();
}

void AppDelegate::menuQuit() {
    debugLog("Quit from menu");
    show_.terminateAfterShow();
}

void AppDelegate::showStarting() {
    if (preferencesController_) preferencesController_->close();
    idle_.stopForShow();
}

void AppDelegate::showStarted() {
    saver_.updateScreenSaverBlock();
}

void AppDelegate::desktopRestored() {
    saver_.updateScreenSaverBlock();
    std::weak_ptr<const void> alive = life_.watch();
    ports_.timers.postAfter(kIdleResumeSeconds, [this, alive] {
        const bool here = !alive.expired();
        if (here) idle_.startIdleMonitoring();
        debugLog("Idle monitoring restarted");
        if (!here) return;
        updates_.installPendingUpdateIfPossible();
        updates_.showWaitingUpdateIfPossible();
    });
}
