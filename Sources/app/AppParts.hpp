// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the parts of the application see of each other, and what the settings window sees of
// them: narrow interfaces, so every part keeps its state to itself. Main thread only.

class UpdateController;

// Whether a show runs.
class ShowState {
  public:
    virtual ~ShowState() = default;
    virtual bool isInFullscreen() const = 0;
};

// Starting and ending the show.
class ShowControl : public ShowState {
  public:
    // A show starts only while no locker holds the screen; the answer may come later.
    virtual void enterDOS() = 0;
    virtual void leaveDOS() = 0;
};

// The idle time before the show starts by itself, kept in the user defaults.
class IdleTimeoutSetting {
  public:
    virtual ~IdleTimeoutSetting() = default;
    // Seconds; below 1: manual start only.
    virtual int idleTimeout() const = 0;
    // Stores it; the auto-start submenu, the idle monitor and the screen-saver hold follow.
    virtual void updateIdleTimeout(int seconds) = 0;
};

// The displays and the session's lock as the watchers saw them last, and the idle time.
class SessionState {
  public:
    virtual ~SessionState() = default;
    virtual bool screensAsleep() const = 0;
    virtual bool screenLocked() const = 0;
    virtual int idleTimeout() const = 0;
};

// What the show tells the application around it.
class ShowListener {
  public:
    virtual ~ShowListener() = default;
    // The show is about to take the screen: nothing else may stay in front or start one.
    virtual void showStarting() = 0;
    // The show runs (or waits for the keyboard) in front of everything.
    virtual void showStarted() = 0;
    // The desktop is back after a show, its lock included.
    virtual void desktopRestored() = 0;
};

// The software updater, for the settings window's switches and its check button.
class UpdaterAccess {
  public:
    virtual ~UpdaterAccess() = default;
    // None before launch or without an updater.
    virtual UpdateController* updaterController() = 0;
    // Beeps while a show runs.
    virtual void checkForUpdates() = 0;
};
