// SPDX-License-Identifier: GPL-2.0-or-later
#include "AppDelegate.hpp"
#include "DebugLog.hpp"

void AppDelegate::refuseShow(const std::string& why) {
    // The idle check asks every 5 s while the screen stays locked: said once.
    if (lastRefusal_ != why) debugLog("Show not started: " + why);
    lastRefusal_ = why;
}

void AppDelegate::enterDOS() {
    if (isInFullscreen || showAsked_) return;
    if (showEnding || (lockSequence_ && !lockSequence_->finished())) {
        refuseShow("the screen is being locked");
        return;
    }
    if (screenLocked) {
        refuseShow("the screen is locked");
        return;
    }
    // Behind a locker the show would run unseen, without the keyboard, with its sounds.
    showAsked_ = true;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    LockerCheck::anyActive(ports_.locker.lockPaths(), ports_.timers, [weak](std::optional<std::string> holder) {
        auto self = weak.lock();
        if (!self) return;
        self->showAsked_ = false;
        if (holder) {
            self->refuseShow(*holder + " holds the screen");
            return;
        }
        self->beginShow();
    });
}

void AppDelegate::beginShow() {
    if (isInFullscreen || showEnding) return;
    isInFullscreen = true;
    lastRefusal_.reset();
    idleTimeoutLogged_ = false;
    debugLog("enterDOS");
    if (preferencesController) preferencesController->close();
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
    dosLogic->sound.setShowRunning(true); // starts the engine under the device's own lock
    {
        auto screen = dosScreen->lock();
        screen.clearScreen();
    }
    {
        auto screen = dosScreen->lock();
        screen->_foreground = 7;
        screen->_background = 0;
    }
    dosKeyboard->flush();
    dosLogic->startFresh();
}

void AppDelegate::keyboardGrabbed() {
    if (!isInFullscreen || !machineWaitsForKeyboard_) return;
    machineWaitsForKeyboard_ = false;
    debugLog("Keyboard held: the show goes on");
    startMachine();
}

void AppDelegate::leaveDOS() {
    if (!isInFullscreen) return;
    debugLog("leaveDOS");
    isInFullscreen = false;
    machineWaitsForKeyboard_ = false;

    dosWindow->mouseCaptureAllowed = false;
    dosMouse->setEnabled(false);
    dosWindow->syncMouseCapture();
    dosWindow->releaseHeldArrows();

    // The show window goes at once; the machine finishes its stop when its worker has ended.
    dosLogic->stop([this](double seconds, std::function<void()> work) { ports_.timers.postAfter(seconds, std::move(work)); });
    dosLogic->sound.setShowRunning(false); // the engine stops 3 s after the last sound
    // A locker needs the keyboard to lock.
    ports_.presentation.setShowPresentation(false);

    if (!dosLogic->settings.lockOnExit) {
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
    const unsigned generation = ++leaveGeneration_;
    ports_.timers.postAfter(kLockWindowSeconds, [weak, generation] {
        auto self = weak.lock();
        if (!self || !self->showEnding || generation != self->leaveGeneration_) return;
        debugLog("The screen did not lock within 5 s: the desktop returns");
        self->restoreDesktop();
    });
    lockSequence_ = ScreenLockSequence::start(ports_.locker.lockPaths(), ports_.timers,
                                              [weak](std::optional<std::string> lockedBy) {
                                                  if (auto self = weak.lock()) self->lockFinished(std::move(lockedBy));
                                              });
}

void AppDelegate::lockFinished(std::optional<std::string> lockedBy) {
    if (lockedBy) {
        debugLog("Screen locked by " + *lockedBy);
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
    auto& entries = statusMenu.entries;
    if (failed) {
        MenuEntry notice;
        notice.title = kLockFailedText;
        notice.tag = kLockFailedMenuTag;
        notice.enabled = false;
        entries.insert(entries.begin(), {notice, MenuEntry::separatorEntry()});
    } else if (entries.size() >= 2 && !entries[0].separator && entries[0].tag == kLockFailedMenuTag) {
        entries.erase(entries.begin(), entries.begin() + 2);
    }
    if (statusItem) ports_.menus.refreshStatusMenu(statusMenu);
}

void AppDelegate::restoreDesktop() {
    const bool blanked = showEnding;
    showEnding = false;
    ports_.presentation.setCursorHidden(false);
    dosView->stopRendering();
    ports_.presentation.orderWindowOut();
    if (blanked) ports_.presentation.setWindowBlank(false);
    ports_.presentation.setActivationPolicy(ActivationPolicy::accessory);
    updateScreenSaverBlock();

    std::weak_ptr<AppDelegate> weak = weak_from_this();
    ports_.timers.postAfter(kIdleResumeSeconds, [weak] {
        auto self = weak.lock();
        if (self) self->startIdleMonitoring();
        debugLog("Idle monitoring restarted");
        if (!self) return;
        self->installPendingUpdateIfPossible();
        self->showWaitingUpdateIfPossible();
    });
    if (terminateWhenShowEnded_) {
        terminateWhenShowEnded_ = false;
        ports_.application.terminate();
    }
}
