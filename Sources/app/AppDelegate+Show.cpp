// SPDX-License-Identifier: GPL-2.0-or-later
#include "AppDelegate.hpp"

#include <unistd.h>

#include <algorithm>

#include "DebugLog.hpp"
#include "Paths.hpp"

// Carries the show from a request to the return of the desktop. enterDOS asks for active lockers
// and for the guard, showAnswered waits for both replies, and beginShow takes the display.
// leaveDOS stops the machine and either calls restoreDesktop directly or covers the desktop in
// black until a lock, a failure or a time limit leads there. isInFullscreen marks a running show,
// showEnding the black phase after it. Late callbacks are sorted out by weak pointers, these flags
// and two counters, showRequest_ and leaveGeneration_. A refused request is logged once per reason
// until a show begins.
void AppDelegate::refuseShow(const std::string& why) {
    // The idle check asks every 5 s while the screen stays locked: said once.
    if (lastRefusal_ != why) debugLog("Show not started: " + why);
    lastRefusal_ = why;
}

void AppDelegate::enterDOS() {
    if (isInFullscreen || showAsked_) return;
    // The lock sequence can outlast showEnding, since the time limit in leaveDOS may bring the
    // desktop back first. A show started then could end up behind the locker.
    if (showEnding || (lockSequence_ && !lockSequence_->finished())) {
        refuseShow("the screen is being locked");
        return;
    }
    if (screenLocked) {
        refuseShow("the screen is locked");
        return;
    }
    // Behind a locker the show would run unseen, without the keyboard, with its sounds. And no
    // show runs unguarded: its guard must watch before the show touches the display.
    showAsked_ = true;
    // Both callbacks carry this number, so an answer to request 1 that arrives during request 2 is
    // dropped.
    const unsigned request = ++showRequest_;
    // Cleared before either question is asked, so a reply given during the call itself is kept.
    // Each answer is an optional in an optional: the outer one says that a reply came, the inner
    // one holds the obstacle, if there is one.
    lockersAnswer_.reset();
    guardAnswer_.reset();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    if (ports_.showGuard) {
        GuardProtocol::Orders orders;
        orders.appPid = static_cast<std::uint32_t>(::getpid());
        // An EXIT password asks for a lock even with lockOnExit off; showLost applies the same
        // condition.
        orders.lock = dosLogic->settings().lockOnExit || !dosLogic->settings().exitPassword.empty();
        // Must stay the folder that noteUnexpectedShowEnd reads, or the next start would miss the
        // marker.
        orders.markerFolder =
            (ports_.supportDir ? *ports_.supportDir : Paths::applicationSupport()) / "Pelmora";
        // Set before the answer is in, so that a request refused because of a locker also lets go
        // of a guard that is just starting.
        guardHeld_ = true;
        ports_.showGuard->start(orders, [weak, request](std::optional<std::string> failure) {
            auto self = weak.lock();
            if (!self || request != self->showRequest_ || self->guardAnswer_) return;
            self->guardAnswer_ = std::move(failure);
            self->showAnswered();
        });
    } else {
        // A host without a guard counts as answered with no failure; left unset, showAnswered
        // would wait for ever.
        guardAnswer_.emplace();
    }
    LockerCheck::anyActive(ports_.locker.lockPaths(), ports_.timers,
                           [weak, request](std::optional<std::string> holder) {
                               auto self = weak.lock();
                               if (!self || request != self->showRequest_ || self->lockersAnswer_) return;
                               self->lockersAnswer_ = std::move(holder);
                               self->showAnswered();
                           });
}

void AppDelegate::showAnswered() {
    // Whichever reply comes first stops here, and the second one carries on. Clearing showAsked_
    // lets a refused request be made again.
    if (!showAsked_ || !lockersAnswer_ || !guardAnswer_) return;
    showAsked_ = false;
    if (*lockersAnswer_) {
        releaseGuard();
        refuseShow(**lockersAnswer_ + " holds the screen");
        return;
    }
    if (*guardAnswer_) {
        // A guard that failed to start has nothing to release, so only the flag is dropped.
        guardHeld_ = false;
        refuseShow("the show guard could not start: " + **guardAnswer_);
        return;
    }
    beginShow();
}

void AppDelegate::releaseGuard() {
    if (!guardHeld_) return;
    guardHeld_ = false;
    if (ports_.showGuard) ports_.showGuard->release();
}

void AppDelegate::beginShow() {
    // State may have changed while the replies were pending; the guard obtained for this request
    // is then let go.
    if (isInFullscreen || showEnding) {
        releaseGuard();
        return;
    }
    // Set before the windows and the screen saver are touched, as updateScreenSaverBlock reads it
    // to hold the saver even with auto-start off.
    isInFullscreen = true;
    lastRefusal_.reset();
    idleTimeoutLogged_ = false;
    debugLog("enterDOS");
    if (lastShowEndedUnexpectedly) {
        lastShowEndedUnexpectedly = false;
        setMenuNotice(kShowEndedMenuTag, kShowEndedText, false);
    }
    if (preferencesController) preferencesController->close();
    // No idle check is needed during a show; restoreDesktop schedules the restart.
    if (idleTimer) {
        ports_.timers.cancel(*idleTimer);
        idleTimer.reset();
    }
    ports_.presentation.setActivationPolicy(ActivationPolicy::regular);
    ports_.presentation.activateIgnoringOtherApps();
    ports_.presentation.orderWindowFront();
    ports_.presentation.setShowPresentation(true);
    ports_.presentation.setCursorHidden(true);
    dosMouse->setEnabled(false);
    dosWindow->mouseCaptureAllowed = true;
    dosView->startRendering();
    if (ports_.presentation.keyboardHeld()) {
        startMachine();
    } else {
        // Keys would reach other programs: the machine waits, silent, on a blank screen.
        machineWaitsForKeyboard_ = true;
        auto screen = dosScreen->lock();
        screen.clearScreen();
        debugLog("Keyboard not held yet: the show waits, paused and silent, until it is");
    }
    updateScreenSaverBlock();
    debugLog("DOS fullscreen active");
}

void AppDelegate::startMachine() {
    dosLogic->sound().setShowRunning(true); // starts the engine under the device's own lock
    {
        auto screen = dosScreen->lock();
        screen.clearScreen();
    }
    {
        auto screen = dosScreen->lock();
        screen->_foreground = 7;
        screen->_background = 0;
    }
    // Drops keys typed before the machine runs, so they do not reach the fresh session as input.
    dosKeyboard->flush();
    dosLogic->startFresh();
}

void AppDelegate::keyboardGrabbed() {
    // Acts only on a machine that is waiting. A keyboard grabbed again in mid-show would otherwise
    // start the session afresh.
    if (!isInFullscreen || !machineWaitsForKeyboard_) return;
    machineWaitsForKeyboard_ = false;
    debugLog("Keyboard held: the show goes on");
    startMachine();
}

void AppDelegate::showLost(const std::string& why) {
    // Losing the window can be reported more than once; lostShowLocking_ keeps a second report
    // from starting another lock while the first is under way.
    if (!isInFullscreen || showEnding || lostShowLocking_) return;
    const MachineSettings& settings = dosLogic->settings();
    if (!settings.lockOnExit && settings.exitPassword.empty()) {
        debugLog("The show was lost (" + why + "): it ends as EXIT does");
        leaveDOS();
        return;
    }
    debugLog("The show was lost (" + why + "): locking the session, the machine stops");
    // isInFullscreen stays true during this lock, so enterDOS does nothing and a sleep event can
    // still end the show through leaveDOS.
    lostShowLocking_ = true;
    stopMachine();
    ports_.presentation.setWindowBlank(true);
    dosView->stopRendering();
    // Back in front of whatever took it, where the desktop lets it.
    ports_.presentation.orderWindowFront();
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    lockSequence_ = ScreenLockSequence::start(ports_.locker.lockPaths(), ports_.timers,
                                              [weak](std::optional<std::string> lockedBy) {
                                                  if (auto self = weak.lock())
                                                      self->lostShowLockFinished(std::move(lockedBy));
                                              });
}

void AppDelegate::lostShowLockFinished(std::optional<std::string> lockedBy) {
    lostShowLocking_ = false;
    // The show may have been ended in the meantime; leaveDOS then handles the rest.
    if (!isInFullscreen || showEnding) return;
    if (lockedBy) {
        // Whoever unlocks has shown who they are: after the lock the desktop is theirs.
        debugLog("Screen locked by " + *lockedBy + " after the show was lost: the show ends as EXIT does");
        setLockFailed(false);
        ports_.presentation.setWindowBlank(false); // the end blanks it again where it locks
        leaveDOS();
        return;
    }
    if (dosLogic->settings().exitPassword.empty()) {
        // leaveDOS makes its own attempt to lock where lockOnExit is set, so the desktop is not
        // simply opened here.
        debugLog("Screen lock failed after the show was lost: the show ends as EXIT does");
        ports_.presentation.setWindowBlank(false);
        leaveDOS();
        return;
    }
    setLockFailed(true);
    if (ports_.notifier) ports_.notifier->notify(kLockFailedText);
    // Ending now would leave the desktop open past the EXIT password.
    debugLog("Screen lock failed after the show was lost: the show goes on behind its EXIT password");
    ports_.presentation.setWindowBlank(false);
    dosWindow->mouseCaptureAllowed = true;
    dosView->startRendering();
    ports_.presentation.orderWindowFront();
    // showLost stopped the machine, so it begins a fresh session here, under the same keyboard
    // condition as in beginShow.
    if (ports_.presentation.keyboardHeld())
        startMachine();
    else
        machineWaitsForKeyboard_ = true;
}

void AppDelegate::stopMachine() {
    // During the lock of a lost show isInFullscreen is still true, so without this a keyboard grab
    // would start the machine again behind the blank window.
    machineWaitsForKeyboard_ = false;
    // Capture is forbidden before syncMouseCapture runs, so that the sync acts on the new state.
    dosWindow->mouseCaptureAllowed = false;
    dosMouse->setEnabled(false);
    dosWindow->syncMouseCapture();
    dosWindow->releaseHeldArrows();
    dosLogic->stop([this](double seconds, std::function<void()> work) {
        ports_.timers.postAfter(seconds, std::move(work));
    });
    dosLogic->sound().setShowRunning(false); // the engine stops 3 s after the last sound
}

void AppDelegate::leaveDOS() {
    if (!isInFullscreen) return;
    debugLog("leaveDOS");
    // Cleared first: a nested call returns at once, and the screen saver pass in restoreDesktop no
    // longer sees a show.
    isInFullscreen = false;
    // The show window goes at once; the machine finishes its stop when its worker has ended.
    stopMachine();
    // A locker needs the keyboard to lock.
    ports_.presentation.setShowPresentation(false);

    if (!dosLogic->settings().lockOnExit) {
        debugLog("Lock on EXIT disabled, skipping screen lock");
        restoreDesktop();
        return;
    }
    // The window covers the desktop, black, until the screen is locked (or for the longest
    // a locker may take), so the desktop never shows unlocked.
    showEnding = true;
    ports_.presentation.setWindowBlank(true);
    dosView->stopRendering();
    debugLog("Locking the screen through the session's lockers");
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Ties the timers to this ending. If the show ends again as number 2 while a timer of number 1
    // is pending, that timer finds 1 != 2 and does nothing.
    const unsigned generation = ++leaveGeneration_;
    // Upper limit for the black window, set before the lock starts, so a locker that never answers
    // or never covers the window cannot keep the desktop hidden.
    ports_.timers.postAfter(kLockWindowSeconds, [weak, generation] {
        auto self = weak.lock();
        if (!self || !self->showEnding || generation != self->leaveGeneration_) return;
        debugLog("The screen did not lock within 5 s: the desktop returns");
        self->restoreDesktop();
    });
    lockSequence_ = ScreenLockSequence::start(ports_.locker.lockPaths(), ports_.timers,
                                              [weak](std::optional<std::string> lockedBy) {
                                                  if (auto self = weak.lock())
                                                      self->lockFinished(std::move(lockedBy));
                                              });
}

void AppDelegate::lockFinished(std::optional<std::string> lockedBy) {
    if (lockedBy) {
        debugLog("Screen locked by " + *lockedBy);
        // A lock that succeeds takes back the notice of an earlier failure, even when the time
        // limit has already restored the desktop.
        setLockFailed(false);
        // A locker says it is locked before its windows are up (xscreensaver fades in first).
        if (showEnding) restoreWhenCovered(leaveGeneration_);
        return;
    }
    debugLog("Screen lock failed: no locker of this session locked the screen");
    setLockFailed(true);
    if (ports_.notifier) ports_.notifier->notify(kLockFailedText);
    if (showEnding) restoreDesktop();
}

// Polls until other windows cover ours, then waits a little longer before the desktop is restored
// beneath them. The polling needs no limit of its own: once the timer in leaveDOS has restored the
// desktop, showEnding is false and the next poll stops.
void AppDelegate::restoreWhenCovered(unsigned generation) {
    if (!showEnding || generation != leaveGeneration_) return;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    if (!ports_.presentation.showCoveredByOthers()) {
        ports_.timers.postAfter(kCoverPollSeconds, [weak, generation] {
            if (auto self = weak.lock()) self->restoreWhenCovered(generation);
        });
        return;
    }
    ports_.timers.postAfter(kUnderLockSeconds, [weak, generation] {
        auto self = weak.lock();
        if (self && self->showEnding && generation == self->leaveGeneration_) self->restoreDesktop();
    });
}

void AppDelegate::setLockFailed(bool failed) {
    if (failed == lockFailed) return;
    lockFailed = failed;
    setMenuNotice(kLockFailedMenuTag, kLockFailedText, failed);
}

void AppDelegate::setMenuNotice(int tag, const char* text, bool shown) {
    // A notice is a disabled entry and a separator at the top of the status menu.
    auto& entries = statusMenu.entries;
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [tag](const MenuEntry& e) { return !e.separator && e.tag == tag; });
    if (shown && at == entries.end()) {
        MenuEntry notice;
        notice.title = text;
        notice.tag = tag;
        notice.enabled = false;
        entries.insert(entries.begin(), {notice, MenuEntry::separatorEntry()});
    } else if (!shown && at != entries.end()) {
        // Removes the notice with the separator behind it: from notice, separator, Start only
        // Start remains. The end is tested before the next entry is read, in case the notice comes
        // last.
        entries.erase(at, std::next(at) != entries.end() && std::next(at)->separator ? at + 2 : at + 1);
    } else {
        return;
    }
    if (statusItem) ports_.menus.refreshStatusMenu(statusMenu);
}

void AppDelegate::noteUnexpectedShowEnd() {
    const std::filesystem::path folder =
        (ports_.supportDir ? *ports_.supportDir : Paths::applicationSupport()) / "Pelmora";
    const std::optional<std::string> note = GuardProtocol::takeMarker(folder);
    if (!note) return;
    std::string what = *note;
    while (!what.empty() && what.back() == '\n')
        what.pop_back();
    debugLog("The last show ended unexpectedly" + (what.empty() ? std::string() : ": " + what));
    lastShowEndedUnexpectedly = true;
    setMenuNotice(kShowEndedMenuTag, kShowEndedText, true);
}

void AppDelegate::restoreDesktop() {
    // Remembered before showEnding is cleared, because only an ending with a lock has blanked the
    // window. Clearing the flag also makes pending cover and limit timers do nothing.
    const bool blanked = showEnding;
    showEnding = false;
    // The show's end is complete, its lock included: the guard leaves.
    releaseGuard();
    ports_.presentation.setCursorHidden(false);
    dosView->stopRendering();
    ports_.presentation.orderWindowOut();
    if (blanked) ports_.presentation.setWindowBlank(false);
    ports_.presentation.setActivationPolicy(ActivationPolicy::accessory);
    updateScreenSaverBlock();

    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // A new show may start within this delay. The idle check and both update calls test
    // isInFullscreen themselves, so they then hold back.
    ports_.timers.postAfter(kIdleResumeSeconds, [weak] {
        auto self = weak.lock();
        if (self) self->startIdleMonitoring();
        debugLog("Idle monitoring restarted");
        if (!self) return;
        self->installPendingUpdateIfPossible();
        self->showWaitingUpdateIfPossible();
    });
    // Comes last, when the guard is released and the window is gone, to finish a quit that
    // menuQuit put off.
    if (terminateWhenShowEnded_) {
        terminateWhenShowEnded_ = false;
        ports_.application.terminate();
    }
}
