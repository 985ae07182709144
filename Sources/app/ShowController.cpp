// SPDX-License-Identifier: GPL-2.0-or-later
#include "ShowController.hpp"

#include <unistd.h>

#include "DebugLog.hpp"
#include "Paths.hpp"

// Takes the show from a request to fullscreen and back to the desktop, locking the session on the
// way out where the settings ask for it. enterDOS puts its questions to the guard and the lockers,
// and showAnswered goes on to beginShow once both have answered. leaveDOS stops the machine, then
// restores the desktop at once or keeps it covered until a locker or a time limit leads to
// restoreDesktop. showLost locks first and decides afterwards whether the show ends. Flags hold
// the phase, and they, with the request and leave numbers, turn late callbacks away.
ShowController::ShowController(const HostPorts& ports, ShowDevices& devices, StatusMenuBar& menu,
                               const SessionState& session, ShowListener& listener)
    : ports_(ports), devices_(devices), menu_(menu), session_(session), listener_(listener) {}

void ShowController::connectMachine() {
    // A weak pointer that expires with life_: a callback that outlives this object stops before it
    // touches `this`.
    std::weak_ptr<const void> alive = life_.watch();
    DOSLogic& logic = devices_.dosLogic();
    logic.setOnExit([this, alive] {
        if (!alive.expired()) leaveDOS();
    });
    // The snake saver brings the show to the front again.
    logic.setOnActivateRequest([this, alive] {
        if (alive.expired() || !isInFullscreen_) return; // a late request after the show changes nothing
        ports_.presentation.activateIgnoringOtherApps();
        ports_.presentation.orderWindowFront();
    });
}

// The guard's orders and the later search for its marker both take the folder from here, so the
// two agree.
std::filesystem::path ShowController::markerFolder() const {
    return (ports_.supportDir ? *ports_.supportDir : Paths::applicationSupport()) / "Pelmora";
}

// Compares with the last reason alone, so two alternating reasons are logged each time. beginShow
// clears it, and the same reason is told again after a show.
void ShowController::refuseShow(const std::string& why) {
    // The idle check asks every 5 s while the screen stays locked: said once.
    if (lastRefusal_ != why) debugLog("Show not started: " + why);
    lastRefusal_ = why;
}

void ShowController::enterDOS() {
    if (isInFullscreen_ || showAsked_) return;
    // The sequence is asked as well as the flag: leaveDOS may have given the desktop back at its
    // time limit while a further locker is still being tried, and that one could lock over a new
    // show.
    if (showEnding_ || (lockSequence_ && !lockSequence_->finished())) {
        refuseShow("the screen is being locked");
        return;
    }
    if (session_.screenLocked()) {
        refuseShow("the screen is locked");
        return;
    }
    // Behind a locker the show would run unseen, without the keyboard, with its sounds. And no
    // show runs unguarded: its guard must watch before the show touches the display.
    showAsked_ = true;
    // An answer to an earlier request carries an older number and cannot fill in for this one.
    const unsigned request = ++showRequest_;
    // Both answers are optionals within optionals: the outer one empty means not answered yet, the
    // inner one empty means good news, no holder or no failure.
    lockersAnswer_.reset();
    guardAnswer_.reset();
    std::weak_ptr<const void> alive = life_.watch();
    if (ports_.showGuard) {
        const MachineSettings& settings = devices_.dosLogic().settings();
        GuardProtocol::Orders orders;
        orders.appPid = static_cast<std::uint32_t>(::getpid());
        // The same condition decides in showLost whether a lost show locks the session.
        orders.lock = settings.lockOnExit || !settings.exitPassword.empty();
        orders.markerFolder = markerFolder();
        // Set before the start, since the guard may answer within the call and showAnswered must
        // know that there is one to release.
        guardHeld_ = true;
        ports_.showGuard->start(orders, [this, alive, request](std::optional<std::string> failure) {
            if (alive.expired() || request != showRequest_ || guardAnswer_) return;
            guardAnswer_ = std::move(failure);
            showAnswered();
        });
    } else {
        // No guard to wait for: this counts as answered without a failure, and the lockers alone
        // decide.
        guardAnswer_.emplace();
    }
    LockerCheck::anyActive(ports_.locker.lockPaths(), ports_.timers,
                           [this, alive, request](std::optional<std::string> holder) {
                               if (alive.expired() || request != showRequest_ || lockersAnswer_) return;
                               lockersAnswer_ = std::move(holder);
                               showAnswered();
                           });
}

void ShowController::showAnswered() {
    if (!showAsked_ || !lockersAnswer_ || !guardAnswer_) return;
    // Cleared before the outcome is known, so that a refused request can be made again.
    showAsked_ = false;
    if (*lockersAnswer_) {
        releaseGuard();
        refuseShow(**lockersAnswer_ + " holds the screen");
        return;
    }
    if (*guardAnswer_) {
        // A guard that did not start has nothing to release, so only the mark is taken back.
        guardHeld_ = false;
        refuseShow("the show guard could not start: " + **guardAnswer_);
        return;
    }
    beginShow();
}

void ShowController::releaseGuard() {
    if (!guardHeld_) return;
    // Cleared first, so the guard is released once however many of the ways out lead here.
    guardHeld_ = false;
    if (ports_.showGuard) ports_.showGuard->release();
}

void ShowController::beginShow() {
    if (isInFullscreen_ || showEnding_) {
        releaseGuard();
        return;
    }
    isInFullscreen_ = true;
    lastRefusal_.reset();
    debugLog("enterDOS");
    if (lastShowEndedUnexpectedly_) {
        lastShowEndedUnexpectedly_ = false;
        menu_.setNotice(kShowEndedMenuTag, kShowEndedText, false);
    }
    listener_.showStarting();
    ports_.presentation.setActivationPolicy(ActivationPolicy::regular);
    ports_.presentation.activateIgnoringOtherApps();
    ports_.presentation.orderWindowFront();
    ports_.presentation.setShowPresentation(true);
    ports_.presentation.setCursorHidden(true);
    devices_.dosMouse().setEnabled(false);
    devices_.dosWindow().mouseCaptureAllowed = true;
    devices_.dosView().startRendering();
    // Where the keyboard is not held yet, keyboardGrabbed starts the machine later. The window,
    // the rendering and the listener go ahead either way.
    if (ports_.presentation.keyboardHeld()) {
        startMachine();
    } else {
        // Keys would reach other programs: the machine waits, silent, on a blank screen.
        machineWaitsForKeyboard_ = true;
        auto screen = devices_.dosScreen().lock();
        screen.clearScreen();
        debugLog("Keyboard not held yet: the show waits, paused and silent, until it is");
    }
    listener_.showStarted();
    debugLog("DOS fullscreen active");
}

void ShowController::startMachine() {
    DOSLogic& logic = devices_.dosLogic();
    logic.sound().setShowRunning(true); // starts the engine under the device's own lock
    {
        // The lock on the screen ends with each block, so none is held here when the keyboard is
        // flushed and the machine starts.
        auto screen = devices_.dosScreen().lock();
        screen.clearScreen();
    }
    {
        auto screen = devices_.dosScreen().lock();
        screen->_foreground = 7;
        screen->_background = 0;
    }
    // Keys typed before the start must not reach the fresh machine.
    devices_.dosKeyboard().flush();
    logic.startFresh();
}

void ShowController::keyboardGrabbed() {
    // The keyboard may be grabbed again during a running show; without the waiting flag that would
    // start the machine over.
    if (!isInFullscreen_ || !machineWaitsForKeyboard_) return;
    machineWaitsForKeyboard_ = false;
    debugLog("Keyboard held: the show goes on");
    startMachine();
}

void ShowController::showLost(const std::string& why) {
    // A show can be reported lost repeatedly; while the first report is still locking, another
    // would replace its sequence.
    if (!isInFullscreen_ || showEnding_ || lostShowLocking_) return;
    const MachineSettings& settings = devices_.dosLogic().settings();
    if (!settings.lockOnExit && settings.exitPassword.empty()) {
        debugLog("The show was lost (" + why + "): it ends as EXIT does");
        leaveDOS();
        return;
    }
    debugLog("The show was lost (" + why + "): locking the session, the machine stops");
    // Set before the sequence starts, because with no lockers its callback runs inside start and
    // clears the flag. isInFullscreen_ stays true meanwhile: the show is not over until the result
    // is known.
    lostShowLocking_ = true;
    stopMachine();
    ports_.presentation.setWindowBlank(true);
    devices_.dosView().stopRendering();
    // Back in front of whatever took it, where the desktop lets it.
    ports_.presentation.orderWindowFront();
    std::weak_ptr<const void> alive = life_.watch();
    lockSequence_ = ScreenLockSequence::start(ports_.locker.lockPaths(), ports_.timers,
                                              [this, alive](std::optional<std::string> lockedBy) {
                                                  if (!alive.expired())
                                                      lostShowLockFinished(std::move(lockedBy));
                                              });
}

void ShowController::lostShowLockFinished(std::optional<std::string> lockedBy) {
    // Cleared before the test below, or a show that ended meanwhile would leave it set and the
    // next lost show would be ignored.
    lostShowLocking_ = false;
    if (!isInFullscreen_ || showEnding_) return;
    if (lockedBy) {
        // Whoever unlocks has shown who they are: after the lock the desktop is theirs.
        debugLog("Screen locked by " + *lockedBy + " after the show was lost: the show ends as EXIT does");
        setLockFailed(false);
        ports_.presentation.setWindowBlank(false); // the end blanks it again where it locks
        leaveDOS();
        return;
    }
    // Without a password, showLost came this far because of lockOnExit; unless the settings
    // changed since, leaveDOS tries the lockers once more before the desktop returns.
    if (devices_.dosLogic().settings().exitPassword.empty()) {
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
    // Takes back what showLost switched off. The machine is not resumed but started afresh, at
    // once or when the keyboard is held, as in beginShow.
    devices_.dosWindow().mouseCaptureAllowed = true;
    devices_.dosView().startRendering();
    ports_.presentation.orderWindowFront();
    if (ports_.presentation.keyboardHeld())
        startMachine();
    else
        machineWaitsForKeyboard_ = true;
}

void ShowController::stopMachine() {
    // A keyboard grab that arrives after the stop must not start the machine again.
    machineWaitsForKeyboard_ = false;
    DOSWindow& window = devices_.dosWindow();
    window.mouseCaptureAllowed = false;
    devices_.dosMouse().setEnabled(false);
    // Comes after the permission is withdrawn, so that the capture is brought in line with it.
    window.syncMouseCapture();
    window.releaseHeldArrows();
    DOSLogic& logic = devices_.dosLogic();
    logic.stop([this](double seconds, std::function<void()> work) {
        ports_.timers.postAfter(seconds, std::move(work));
    });
    logic.sound().setShowRunning(false); // the engine stops 3 s after the last sound
}

void ShowController::leaveDOS() {
    if (!isInFullscreen_) return;
    debugLog("leaveDOS");
    // Cleared before the machine stops: should that stop report an exit, the call comes back here
    // and ends at the test above.
    isInFullscreen_ = false;
    // The show window goes at once; the machine finishes its stop when its worker has ended.
    stopMachine();
    // A locker needs the keyboard to lock.
    ports_.presentation.setShowPresentation(false);

    if (!devices_.dosLogic().settings().lockOnExit) {
        debugLog("Lock on EXIT disabled, skipping screen lock");
        restoreDesktop();
        return;
    }
    // The window covers the desktop, black, until the screen is locked (or for the longest
    // a locker may take), so the desktop never shows unlocked.
    showEnding_ = true;
    ports_.presentation.setWindowBlank(true);
    devices_.dosView().stopRendering();
    debugLog("Locking the screen through the session's lockers");
    std::weak_ptr<const void> alive = life_.watch();
    // Ties the timer to this ending. If this one is over after 1 s and another show ends at 4 s,
    // the timer at 5 s would otherwise uncover the desktop 1 s into the second ending.
    const unsigned generation = ++leaveGeneration_;
    ports_.timers.postAfter(kLockWindowSeconds, [this, alive, generation] {
        if (alive.expired() || !showEnding_ || generation != leaveGeneration_) return;
        debugLog("The screen did not lock within 5 s: the desktop returns");
        restoreDesktop();
    });
    lockSequence_ = ScreenLockSequence::start(ports_.locker.lockPaths(), ports_.timers,
                                              [this, alive](std::optional<std::string> lockedBy) {
                                                  if (!alive.expired()) lockFinished(std::move(lockedBy));
                                              });
}

void ShowController::terminateAfterShow() {
    // Without a lock the desktop is back when this returns, and the application ends below; with
    // one, restoreDesktop ends it later.
    if (isInFullscreen_) leaveDOS();
    // The screen locks first: the application ends once the show window is gone.
    if (showEnding_) {
        terminateWhenShowEnded_ = true;
        return;
    }
    ports_.application.terminate();
}

void ShowController::lockFinished(std::optional<std::string> lockedBy) {
    if (lockedBy) {
        debugLog("Screen locked by " + *lockedBy);
        setLockFailed(false);
        // A locker says it is locked before its windows are up (xscreensaver fades in first).
        if (showEnding_) restoreWhenCovered(leaveGeneration_);
        return;
    }
    debugLog("Screen lock failed: no locker of this session locked the screen");
    setLockFailed(true);
    if (ports_.notifier) ports_.notifier->notify(kLockFailedText);
    // The sequence can outlast the cover: two lockers that stay silent take 5 s each, while the
    // desktop returns after 5 s. The result then changes the notice but restores nothing.
    if (showEnding_) restoreDesktop();
}

void ShowController::restoreWhenCovered(unsigned generation) {
    // Ends the polling too: once the time limit in leaveDOS has restored the desktop, the next
    // poll stops here.
    if (!showEnding_ || generation != leaveGeneration_) return;
    std::weak_ptr<const void> alive = life_.watch();
    if (!ports_.presentation.showCoveredByOthers()) {
        ports_.timers.postAfter(kCoverPollSeconds, [this, alive, generation] {
            if (!alive.expired()) restoreWhenCovered(generation);
        });
        return;
    }
    // Being covered is not the end yet: the window stays a little longer beneath the locker before
    // it goes.
    ports_.timers.postAfter(kUnderLockSeconds, [this, alive, generation] {
        if (!alive.expired() && showEnding_ && generation == leaveGeneration_) restoreDesktop();
    });
}

void ShowController::setLockFailed(bool failed) {
    if (failed == lockFailed_) return;
    lockFailed_ = failed;
    menu_.setNotice(kLockFailedMenuTag, kLockFailedText, failed);
}

void ShowController::noteUnexpectedShowEnd() {
    const std::optional<std::string> note = GuardProtocol::takeMarker(markerFolder());
    if (!note) return;
    std::string what = *note;
    // Keeps the log entry on one line; a note of nothing but line breaks becomes empty and is left
    // out.
    while (!what.empty() && what.back() == '\n')
        what.pop_back();
    debugLog("The last show ended unexpectedly" + (what.empty() ? std::string() : ": " + what));
    // Remembered so that beginShow takes the notice away when the next show starts.
    lastShowEndedUnexpectedly_ = true;
    menu_.setNotice(kShowEndedMenuTag, kShowEndedText, true);
}

void ShowController::restoreDesktop() {
    // Kept before the flag is cleared: leaveDOS blanked the window only on the locking path. It is
    // unblanked after it has been taken out, so the last picture does not flash up.
    const bool blanked = showEnding_;
    showEnding_ = false;
    // The show's end is complete, its lock included: the guard leaves.
    releaseGuard();
    ports_.presentation.setCursorHidden(false);
    devices_.dosView().stopRendering();
    ports_.presentation.orderWindowOut();
    if (blanked) ports_.presentation.setWindowBlank(false);
    ports_.presentation.setActivationPolicy(ActivationPolicy::accessory);
    listener_.desktopRestored();
    // Comes last, so the guard, the cursor and the listener have been dealt with before the
    // application ends.
    if (terminateWhenShowEnded_) {
        terminateWhenShowEnded_ = false;
        ports_.application.terminate();
    }
}
