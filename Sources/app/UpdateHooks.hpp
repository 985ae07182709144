// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application's side of the updater, in both of the updater's delegate roles: nothing of it
// runs during a show. An install waits for the show's end, a scheduled update is announced in
// the status menu and its window opens when no show runs. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "AppParts.hpp"
#include "AppPorts.hpp"
#include "Lifetime.hpp"
#include "StatusMenuBar.hpp"
#include "UpdateController.hpp"

class UpdateHooks final : public UpdateDelegate, public UpdaterAccess {
  public:
    static constexpr const char* kRelaunchedKey = "Pelmora_RelaunchedByUpdater";

    UpdateHooks(const HostPorts& ports, const ShowState& show, StatusMenuBar& menu)
        : ports_(ports), show_(show), menu_(menu) {}
    ~UpdateHooks() override;
    UpdateHooks(const UpdateHooks&) = delete;
    UpdateHooks& operator=(const UpdateHooks&) = delete;

    void startUpdater();
    // At launch: the updater relaunched the application; the mark is gone afterwards.
    bool takeRelaunchedFlag();
    UpdateController* updaterController() override { return updaterController_.get(); }
    void checkForUpdates() override;
    // After a show: what waited for its end.
    void installPendingUpdateIfPossible();
    void showWaitingUpdateIfPossible();

    // A scheduled update waits to be shown.
    bool updateWaiting() const { return updateWaiting_; }
    // An install waits for the show's end.
    bool installPending() const { return pendingUpdateInstall_ != nullptr; }

    // The updater's callbacks.
    bool updaterWillInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> install) override;
    void updaterWillRelaunchApplication() override;
    bool supportsGentleScheduledUpdateReminders() override { return true; }
    bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem&, bool) override {
        return false;
    }
    void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                                                   UpdateCheckKind kind) override;
    void standardUserDriverDidReceiveUserAttention(const UpdateItem& item) override;
    void standardUserDriverWillFinishUpdateSession() override;
    bool updaterMayShowWindow() override { return !show_.isInFullscreen(); }

  private:
    void runPendingInstall();

    const HostPorts& ports_;
    const ShowState& show_;
    StatusMenuBar& menu_;
    std::unique_ptr<UpdateController> updaterController_;
    std::function<void()> pendingUpdateInstall_;
    bool updateWaiting_ = false;
    Lifetime life_;
};
