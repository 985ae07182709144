#include "AppDelegate.hpp"
#include "DebugLog.hpp"

void AppDelegate::enterDOS() {
    if (isInFullscreen) return;
    isInFullscreen = true;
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
    updateScreenSaverBlock();
    debugLog("DOS fullscreen active");
}

void AppDelegate::leaveDOS() {
    if (!isInFullscreen) return;
    debugLog("leaveDOS");
    isInFullscreen = false;

    dosWindow->mouseCaptureAllowed = false;
    dosMouse->setEnabled(false);
    dosWindow->syncMouseCapture();
    dosWindow->releaseHeldArrows();

    // The show window goes at once; the machine finishes its stop when its worker has ended.
    dosLogic->stop([this](double seconds, std::function<void()> work) { ports_.timers.postAfter(seconds, std::move(work)); });
    dosLogic->sound.setShowRunning(false); // the engine stops 3 s after the last sound

    if (dosLogic->settings.lockOnExit)
        lockScreenOnExit();
    else
        debugLog("Lock on EXIT disabled, skipping screen lock");

    ports_.presentation.setShowPresentation(false);
    ports_.presentation.setCursorHidden(false);
    dosView->stopRendering();
    ports_.presentation.orderWindowOut();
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
}

// The show window still covers the desktop here, so the desktop never shows unlocked.
void AppDelegate::lockScreenOnExit() {
    debugLog("Locking screen via the login manager's session lock");
    if (!ports_.locker.lockSession()) {
        debugLog("Session lock failed, falling back to the screen saver's lock");
        if (!ports_.locker.lockScreenSaver()) debugLog("Screen lock failed: the session is not locked");
    }
    ports_.timers.block(kLockPauseSeconds);
}
