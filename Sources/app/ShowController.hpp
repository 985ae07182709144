// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Starting and ending the show: the lockers and the show guard are asked first, the show window
// takes the screen and the keyboard, the machine runs; at its end the machine stops, the session
// locks where the settings ask for it, and the desktop returns once the locker covers the show.
// Main thread only.
#include <optional>
#include <string>

#include "AppParts.hpp"
#include "AppPorts.hpp"
#include "Lifetime.hpp"
#include "ScreenLock.hpp"
#include "ShowDevices.hpp"
#include "StatusMenuBar.hpp"

class ShowController final : public ShowControl {
  public:
    // The show window stays up black at most this long while the screen locks behind it.
    static constexpr double kLockWindowSeconds = 5.0;
    // How often the show looks whether the locker's windows are up, and how long it stays under
    // them before it goes (a locker may still be fading in what lies beneath).
    static constexpr double kCoverPollSeconds = 0.05;
    static constexpr double kUnderLockSeconds = 0.5;
    static constexpr int kLockFailedMenuTag = 101;
    static constexpr const char* kLockFailedText = "Pelmora could not lock the screen";
    static constexpr int kShowEndedMenuTag = 102;
    static constexpr const char* kShowEndedText = "The last show ended unexpectedly";

    ShowController(const HostPorts& ports, ShowDevices& devices, StatusMenuBar& menu,
                   const SessionState& session, ShowListener& listener);

    // Once the devices are built: EXIT ends the show, and the snake saver may bring it to the front.
    void connectMachine();
    // At launch: the guard of an earlier run left word that its show ended unexpectedly.
    void noteUnexpectedShowEnd();

    bool isInFullscreen() const override { return isInFullscreen_; }
    void enterDOS() override;
    void leaveDOS() override;
    // Quitting: a running show ends first; the application ends once the screen has locked.
    void terminateAfterShow();
    // From the host: the show window holds the keyboard after it was refused at first.
    void keyboardGrabbed();
    // From the host, on a desktop without keyboard grabs: the show lost the keyboard or the front
    // without EXIT (an overview, a window switcher, a refused shortcuts inhibit, a VT switch).
    // Guarded by a lock or a password, the machine stops at once and the session locks; the
    // show then ends as EXIT does, or goes on where no locker locked. Unguarded, it just ends.
    void showLost(const std::string& why);

    // The show is over; its window covers the desktop while it locks.
    bool showEnding() const { return showEnding_; }
    // The last lock at EXIT found no locker that locked.
    bool lockFailed() const { return lockFailed_; }

  private:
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
    void showAnswered();
    void releaseGuard();
    void refuseShow(const std::string& why);
    std::filesystem::path markerFolder() const;

    const HostPorts& ports_;
    ShowDevices& devices_;
    StatusMenuBar& menu_;
    const SessionState& session_;
    ShowListener& listener_;

    bool isInFullscreen_ = false;
    bool showEnding_ = false;
    bool lockFailed_ = false;
    bool lastShowEndedUnexpectedly_ = false; // said in the status menu until the next show
    bool showAsked_ = false;                 // the lockers are being asked before a show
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
    Lifetime life_;
};
