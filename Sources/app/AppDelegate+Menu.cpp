// SPDX-License-Identifier: GPL-2.0-or-later
#include "AppDelegate.hpp"
#include "DebugLog.hpp"

// Builds the status menu, turns a chosen entry into a call on the delegate, and keeps the menu in
// step with the idle timeout. The menu is plain data in statusMenu: a change finds its top-level
// entry by tag, edits it in place and hands the whole menu to the host again. A pointer found this
// way lasts only until entries are inserted or erased. Before setupMenuBar has filled the menu, a
// new timeout is still stored and applied, just without a menu update.
MenuEntry* Menu::entryWithTag(int tag) {
    for (auto& e : entries)
        if (!e.separator && e.tag == tag) return &e;
    return nullptr;
}

// Whole minutes, rounded down: 90 gives "After 1 minute idle", 300 gives "After 5 minutes idle".
// The singular therefore covers 60 to 119, not just 60.
std::string IdleChoices::title(int seconds) {
    if (seconds == 0) return "Off (manual only)";
    const bool single = seconds >= 60 && seconds <= 119;
    return "After " + std::to_string(seconds / 60) + " minute" + (single ? "" : "s") + " idle";
}

std::string AppDelegate::idleTimeoutLabel(int seconds) {
    // Every time below one second means manual start, so it reads as such.
    if (seconds < 1) return "Auto-start: Off";
    return "Auto-start after: " + std::to_string(seconds / 60) + " min";
}

void AppDelegate::setupMenuBar() {
    MenuEntry start;
    start.title = "Start Pelmora";
    start.action = MenuAction::startDOS;

    MenuEntry autoStart;
    autoStart.title = idleTimeoutLabel(idleTimeout);
    autoStart.tag = kAutoStartMenuTag;
    autoStart.hasSubmenu = true;
    for (int seconds : IdleChoices::seconds) {
        MenuEntry choice;
        choice.title = IdleChoices::title(seconds);
        choice.action = MenuAction::setIdleTimeout;
        // The tag carries the seconds back through perform to updateIdleTimeout. It cannot be
        // mistaken for kAutoStartMenuTag, as entryWithTag does not search submenus.
        choice.tag = seconds;
        choice.checked = seconds == idleTimeout;
        autoStart.submenu.push_back(choice);
    }

    const MenuEntry settings = MenuEntry::withShortcut("Settings\u2026", MenuAction::showPreferences, ",");

    const MenuEntry quit = MenuEntry::withShortcut("Quit", MenuAction::quit, "q");

    // The list is replaced as a whole, so a notice put in by setMenuNotice before this point would
    // be lost.
    statusMenu.entries = {start,    MenuEntry::separatorEntry(), autoStart, MenuEntry::separatorEntry(),
                          settings, MenuEntry::separatorEntry(), quit};
    ports_.menus.installStatusItem("C:\\>", statusMenu);
    statusItem = true;
}

void AppDelegate::perform(MenuAction action, int tag) {
    switch (action) {
    case MenuAction::startDOS:
        menuStartDOS();
        break;
    case MenuAction::setIdleTimeout:
        menuSetIdleTimeout(tag);
        break;
    case MenuAction::showPreferences:
        menuShowPreferences();
        break;
    case MenuAction::quit:
        menuQuit();
        break;
    case MenuAction::checkForUpdates:
        checkForUpdates();
        break;
    case MenuAction::none:
        break;
    }
}

void AppDelegate::menuStartDOS() {
    debugLog("Manual start from menu");
    enterDOS();
}

void AppDelegate::menuSetIdleTimeout(int tag) {
    updateIdleTimeout(tag);
}

void AppDelegate::updateIdleTimeout(int seconds) {
    // Set before startIdleMonitoring and updateScreenSaverBlock, which both read it. A choice of 0
    // thus cancels the timer and, with no show running, gives the screen saver back at once.
    idleTimeout = seconds;
    ports_.defaults.setInteger(kIdleTimeoutKey, seconds);
    debugLog("Idle timeout set to " + std::to_string(seconds) + "s");
    if (MenuEntry* autoStart = statusMenu.entryWithTag(kAutoStartMenuTag);
        autoStart && autoStart->hasSubmenu) {
        for (auto& choice : autoStart->submenu)
            choice.checked = choice.tag == seconds;
        autoStart->title = idleTimeoutLabel(seconds);
        ports_.menus.refreshStatusMenu(statusMenu);
    }
    startIdleMonitoring();
    updateScreenSaverBlock();
}

void AppDelegate::menuShowPreferences() {
    if (isInFullscreen) {
        ports_.beeper.beep();
        return;
    }
    // Made on first use and then kept; beginShow closes its window but leaves the controller for
    // the next call.
    if (!preferencesController) {
        if (!ports_.makePreferences) {
            debugLog("Settings requested, but this host has no settings window");
            return;
        }
        preferencesController = ports_.makePreferences(*dosLogic, *this);
        if (!preferencesController) return;
    }
    ports_.presentation.setActivationPolicy(ActivationPolicy::regular);
    ports_.presentation.activateIgnoringOtherApps();
    preferencesController->showWindow();
}

void AppDelegate::menuQuit() {
    debugLog("Quit from menu");
    // Without a lock on EXIT, leaveDOS restores the desktop before it returns and the application
    // ends below. With one, showEnding is set and restoreDesktop ends the application later.
    if (isInFullscreen) leaveDOS();
    // The screen locks first: the application ends once the show window is gone.
    if (showEnding) {
        terminateWhenShowEnded_ = true;
        return;
    }
    ports_.application.terminate();
}
