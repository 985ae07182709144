// SPDX-License-Identifier: GPL-2.0-or-later
#include "UpdateHooks.hpp"

#include "DebugLog.hpp"

#ifndef PELMORA_VERSION
#define PELMORA_VERSION "0"
#endif

UpdateHooks::~UpdateHooks() = default;

// Creating the controller here, not in the constructor, leaves updaterController() null until this
// has run; checkForUpdates then only activates the application.
void UpdateHooks::startUpdater() {
    updaterController_ = std::make_unique<UpdateController>(
        *this, ports_.defaults, ports_.timers, ports_.updateFeed, ports_.updateInterface, PELMORA_VERSION);
    updaterController_->startUpdater();
}

// The mark is removed as soon as it is read, so one set by updaterWillRelaunchApplication counts
// for a single launch.
bool UpdateHooks::takeRelaunchedFlag() {
    const bool relaunched = ports_.defaults.boolean(kRelaunchedKey);
    ports_.defaults.remove(kRelaunchedKey);
    return relaunched;
}

void UpdateHooks::checkForUpdates() {
    if (show_.isInFullscreen()) {
        ports_.beeper.beep();
        return;
    }
    ports_.presentation.activateIgnoringOtherApps();
    if (updaterController_) updaterController_->checkForUpdates();
}

void UpdateHooks::runPendingInstall() {
    // The callback moves to a local and the member is cleared before it runs, so installPending()
    // is already false during the call and a new install stored meanwhile is not wiped.
    auto run = std::move(pendingUpdateInstall_);
    pendingUpdateInstall_ = nullptr;
    debugLog("Installing downloaded update and relaunching");
    run();
}

bool UpdateHooks::updaterWillInstallUpdateOnQuit(const UpdateItem&, std::function<void()> install) {
    // Stored first even when it can run at once, because runPendingInstall takes it from the
    // member; during a show it stays there for installPendingUpdateIfPossible.
    pendingUpdateInstall_ = std::move(install);
    if (!show_.isInFullscreen()) runPendingInstall();
    return true;
}

void UpdateHooks::updaterWillRelaunchApplication() {
    ports_.defaults.setBoolean(kRelaunchedKey, true);
}

void UpdateHooks::installPendingUpdateIfPossible() {
    if (show_.isInFullscreen() || !pendingUpdateInstall_) return;
    runPendingInstall();
}

void UpdateHooks::showWaitingUpdateIfPossible() {
    if (!updateWaiting_ || show_.isInFullscreen()) return;
    std::weak_ptr<const void> alive = life_.watch();
    ports_.mainQueue.post([this, alive] {
        // Asked again because a show may have started, or the update session ended, between
        // posting and running.
        if (alive.expired() || !updateWaiting_ || show_.isInFullscreen()) return;
        debugLog("Showing update window for a new version");
        ports_.presentation.activateIgnoringOtherApps();
        if (updaterController_) updaterController_->checkForUpdates();
    });
}

void UpdateHooks::standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                                                            UpdateCheckKind) {
    if (handleShowingUpdate) return;
    menu_.showUpdateMenuItem(item.displayVersion);
    // Must be set before the next call, which returns at once without it.
    updateWaiting_ = true;
    showWaitingUpdateIfPossible();
}

void UpdateHooks::standardUserDriverDidReceiveUserAttention(const UpdateItem&) {
    menu_.removeUpdateMenuItem();
}

void UpdateHooks::standardUserDriverWillFinishUpdateSession() {
    updateWaiting_ = false;
    menu_.removeUpdateMenuItem();
}
