// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>

#include "AppDelegate.hpp"
#include "DebugLog.hpp"

#ifndef PELMORA_VERSION
// Links the updater to the application so that installs and update windows wait while
// isInFullscreen is set. The updater's callbacks pass through a small adapter to AppDelegate,
// which keeps a postponed install in pendingUpdateInstall and an update not yet shown in
// updateWaiting. After a show, the delayed step in restoreDesktop tries the install first and then
// the window. Meanwhile an entry in the status menu offers the update, provided the menu exists. A
// build that defines no version reports "0" to the updater.
#define PELMORA_VERSION "0"
#endif

namespace {

// The updater's callbacks, handed on to the delegate; held by the delegate, so never dangling.
class DelegateForUpdater final : public UpdateDelegate {
  public:
    explicit DelegateForUpdater(AppDelegate& app) : app_(app) {}
    bool updaterWillInstallUpdateOnQuit(const UpdateItem&, std::function<void()> install) override {
        return app_.updaterWillInstallUpdateOnQuit(std::move(install));
    }
    void updaterWillRelaunchApplication() override { app_.updaterWillRelaunchApplication(); }
    bool supportsGentleScheduledUpdateReminders() override {
        return app_.supportsGentleScheduledUpdateReminders();
    }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem&,
                                                              bool immediateFocus) override {
        return app_.standardUserDriverShouldHandleShowingScheduledUpdate(immediateFocus);
    }
    void standardUserDriverWillHandleShowingUpdate(bool handle, const UpdateItem& item,
                                                   UpdateCheckKind) override {
        app_.standardUserDriverWillHandleShowingUpdate(handle, item);
    }
    void standardUserDriverDidReceiveUserAttention(const UpdateItem&) override {
        app_.standardUserDriverDidReceiveUserAttention();
    }
    void standardUserDriverWillFinishUpdateSession() override {
        app_.standardUserDriverWillFinishUpdateSession();
    }
    // Reads the flag at the moment of asking, so the answer follows a show that starts or ends
    // during an update session.
    bool updaterMayShowWindow() override { return !app_.isInFullscreen; }

  private:
    AppDelegate& app_;
};

bool isUpdateEntry(const MenuEntry& e) {
    return !e.separator && e.action == MenuAction::checkForUpdates;
}

} // namespace

void AppDelegate::startUpdater() {
    // Made before the controller, which is handed a reference to it.
    updateDelegate_ = std::make_unique<DelegateForUpdater>(*this);
    updaterController =
        std::make_unique<UpdateController>(*updateDelegate_, ports_.defaults, ports_.timers,
                                           ports_.updateFeed, ports_.updateInterface, PELMORA_VERSION);
    updaterController->startUpdater();
}

// Reached from the menu entry. During a show it only beeps, as menuShowPreferences does, because a
// window would have to appear over the show.
void AppDelegate::checkForUpdates() {
    if (isInFullscreen) {
        ports_.beeper.beep();
        return;
    }
    ports_.presentation.activateIgnoringOtherApps();
    if (updaterController) updaterController->checkForUpdates();
}

bool AppDelegate::updaterWillInstallUpdateOnQuit(std::function<void()> install) {
    // Stored first in either case: with a show running it simply stays there until
    // installPendingUpdateIfPossible collects it. The return value is true both ways, whether the
    // install ran now or is put off.
    pendingUpdateInstall = std::move(install);
    if (!isInFullscreen) {
        auto run = std::move(pendingUpdateInstall);
        // A moved-from std::function may still test as set, so it is emptied explicitly. Done
        // before run, this keeps the same install from being started a second time.
        pendingUpdateInstall = nullptr;
        debugLog("Installing downloaded update and relaunching");
        run();
    }
    return true;
}

void AppDelegate::updaterWillRelaunchApplication() {
    ports_.defaults.setBoolean(kRelaunchedKey, true);
}

void AppDelegate::installPendingUpdateIfPossible() {
    // Runs some time after a show has ended, when the next one may already be on; the install then
    // stays stored for the following end.
    if (isInFullscreen || !pendingUpdateInstall) return;
    auto run = std::move(pendingUpdateInstall);
    pendingUpdateInstall = nullptr;
    debugLog("Installing downloaded update and relaunching");
    run();
}

void AppDelegate::showWaitingUpdateIfPossible() {
    if (!updateWaiting || isInFullscreen) return;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Posted, so that the check starts outside the updater callback that may have led here. A show
    // can begin before the queue gets to it, hence the second test of the same conditions.
    ports_.mainQueue.post([weak] {
        auto self = weak.lock();
        if (!self || !self->updateWaiting || self->isInFullscreen) return;
        debugLog("Showing update window for a new version");
        self->ports_.presentation.activateIgnoringOtherApps();
        if (self->updaterController) self->updaterController->checkForUpdates();
    });
}

void AppDelegate::standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate,
                                                            const UpdateItem& item) {
    // True means the updater shows the update itself, so there is nothing to remember or to offer.
    if (handleShowingUpdate) return;
    showUpdateMenuItem(item.displayVersion);
    // Set before the attempt below, which does nothing without it. During a show the flag stays
    // set and restoreDesktop tries again later.
    updateWaiting = true;
    showWaitingUpdateIfPossible();
}

void AppDelegate::standardUserDriverDidReceiveUserAttention() {
    // Only the menu entry goes; updateWaiting stays set until the update session finishes.
    removeUpdateMenuItem();
}

void AppDelegate::standardUserDriverWillFinishUpdateSession() {
    updateWaiting = false;
    removeUpdateMenuItem();
}

void AppDelegate::showUpdateMenuItem(const std::string& version) {
    if (!statusItem) return;
    // Keeps the menu to one update entry when a newer version is reported. It must precede the
    // search below, since erasing entries would invalidate the iterator found there.
    removeUpdateMenuItem();
    MenuEntry entry;
    entry.title = "Update to " + version + "\u2026";
    entry.action = MenuAction::checkForUpdates;
    auto& entries = statusMenu.entries;
    const auto settings = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& e) {
        return !e.separator && e.action == MenuAction::showPreferences;
    });
    // Goes directly above Settings. If that entry were missing, the search would give the end of
    // the list and the update would be appended.
    entries.insert(settings, entry);
    updateMenuItem = true;
    ports_.menus.refreshStatusMenu(statusMenu);
}

void AppDelegate::removeUpdateMenuItem() {
    // The flag spares the host a menu refresh when no entry was added, as when attention and the
    // end of the session both call this.
    if (!updateMenuItem) return;
    auto& entries = statusMenu.entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), isUpdateEntry), entries.end());
    updateMenuItem = false;
    ports_.menus.refreshStatusMenu(statusMenu);
}
