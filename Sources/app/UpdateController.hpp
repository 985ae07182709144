// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The updater: reads a release feed (an RSS channel of items with versions and release pages),
// announces a newer version to its delegate in the two roles of a standard updater (updater
// delegate and user-driver delegate) and, when the person asks, opens the release page in the
// browser. It downloads no program and runs nothing it fetched. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostPorts.hpp"

struct UpdateItem {
    std::string version;        // compared with ours, dotted numbers ("1.2.0")
    std::string displayVersion; // shown to people
    std::string title;
    std::string releasePage; // https address; empty when the feed names none
};

// Fetches and reads the feed. `done` runs later on the main thread with the feed's items, or with
// none and a reason.
class UpdateFeed {
  public:
    using Done = std::function<void(std::optional<std::vector<UpdateItem>> items, std::string error)>;
    virtual ~UpdateFeed() = default;
    virtual void read(const std::string& url, Done done) = 0;
};

// The updater's own window and the browser.
class UpdateUserInterface {
  public:
    virtual ~UpdateUserInterface() = default;
    // Offers a newer version; `done` runs once, with true when the person chose its release page.
    virtual void showUpdate(const UpdateItem& item, const std::string& currentVersion,
                            std::function<void(bool openPage)> done) = 0;
    // A check that found nothing to offer: up to date, no feed, or the feed could not be read.
    virtual void showMessage(const std::string& text, std::function<void()> done) = 0;
    virtual void openInBrowser(const std::string& url) = 0;
};

enum class UpdateCheckKind { userInitiated, scheduled };

// The answers the updater asks of the application.
class UpdateDelegate {
  public:
    virtual ~UpdateDelegate() = default;
    // Updater delegate: an update will be installed when the application quits; `install` installs
    // it at once and relaunches. True: the application takes care of it.
    virtual bool updaterWillInstallUpdateOnQuit(const UpdateItem& item, std::function<void()> install) = 0;
    virtual void updaterWillRelaunchApplication() = 0;
    // User-driver delegate.
    virtual bool supportsGentleScheduledUpdateReminders() = 0;
    virtual bool standardUserDriverShouldHandleShowingScheduledUpdate(const UpdateItem& item,
                                                                      bool immediateFocus) = 0;
    virtual void standardUserDriverWillHandleShowingUpdate(bool handleShowingUpdate, const UpdateItem& item,
                                                           UpdateCheckKind kind) = 0;
    virtual void standardUserDriverDidReceiveUserAttention(const UpdateItem& item) = 0;
    virtual void standardUserDriverWillFinishUpdateSession() = 0;
    // False while the updater must not open a window (a show runs).
    virtual bool updaterMayShowWindow() = 0;
};

class UpdateController {
  public:
    static constexpr const char* kFeedKey = "Pelmora_UpdateFeedURL";
    static constexpr const char* kAutoCheckKey = "Pelmora_UpdateAutoCheck";
    static constexpr const char* kAutoDownloadKey = "Pelmora_UpdateAutoDownload";
    static constexpr double kFirstCheckSeconds = 60;
    static constexpr double kCheckIntervalSeconds = 24 * 3600;

    // `feed` and `ui` may be missing: then no check runs.
    UpdateController(UpdateDelegate& delegate, UserDefaults& defaults, HostTimers& timers, UpdateFeed* feed,
                     UpdateUserInterface* ui, std::string currentVersion);
    ~UpdateController();
    UpdateController(const UpdateController&) = delete;
    UpdateController& operator=(const UpdateController&) = delete;

    // Starts the daily check when it is switched on.
    void startUpdater();
    // A check the person asked for; its window reports the result.
    void checkForUpdates();

    // The three switches. The feed address lives in the user defaults beside them.
    bool automaticallyChecksForUpdates();
    void setAutomaticallyChecksForUpdates(bool on);
    bool automaticallyDownloadsUpdates();
    void setAutomaticallyDownloadsUpdates(bool on);
    // Nothing fetched is ever installed, so installing by itself is never allowed.
    bool allowsAutomaticUpdates() const { return false; }
    // `changed` runs after any of the three switches changed.
    std::uint64_t observeSettings(std::function<void()> changed);
    void stopObserving(std::uint64_t token);

    std::string feedURL();
    const std::string& currentVersion() const { return currentVersion_; }

    // Negative, zero or positive as dotted version `a` is older than, equal to or newer than `b`.
    static int compareVersions(const std::string& a, const std::string& b);
    // The newest item newer than `current`, its release page kept only when it is https.
    static std::optional<UpdateItem> newestAfter(const std::vector<UpdateItem>& items,
                                                 const std::string& current);

  private:
    void scheduleChecks();
    void check(UpdateCheckKind kind);
    void found(const UpdateItem& item, UpdateCheckKind kind);
    void present(const UpdateItem& item);
    void message(const std::string& text);
    void settingsChanged();

    UpdateDelegate& delegate_;
    UserDefaults& defaults_;
    HostTimers& timers_;
    UpdateFeed* feed_;
    UpdateUserInterface* ui_;
    std::string currentVersion_;
    std::optional<HostTimers::TimerId> dailyTimer_;
    bool checking_ = false;
    bool windowOpen_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t nextObserver_ = 1;
};
