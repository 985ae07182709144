// SPDX-License-Identifier: GPL-2.0-or-later
#include "UpdateController.hpp"

#include <algorithm>

#include "DebugLog.hpp"
#include "LogText.hpp"

namespace {

// Looks for a newer version in an https feed, on a timer or when the user asks, and either opens a
// window about it or leaves a reminder to the delegate. Both kinds of check run through check(),
// then newestAfter() and found(); the user's gets its failures and "no newer version" as messages,
// the scheduled one only logs them. checking_ and windowOpen_ together let one check or window
// exist at a time. Callbacks that may outlive the controller hold a weak reference to alive_ and
// test it before touching a member.
bool isHttps(const std::string& url) {
    return url.rfind("https://", 0) == 0 && url.size() > 8;
}

// One dotted segment's leading digits, without leading zeros ("007b" -> "7").
std::string numberOf(const std::string& segment) {
    std::size_t end = 0;
    while (end < segment.size() && segment[end] >= '0' && segment[end] <= '9')
        ++end;
    std::string digits = segment.substr(0, end);
    // With only zeros, or no digits at all, the search gives npos and min() turns that into the
    // full length, so everything is erased. "0" therefore becomes an empty string, the same as a
    // segment that is absent.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    return digits;
}

std::vector<std::string> segmentsOf(const std::string& version) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = version.find('.', start);
        // For the last segment dot is npos, and the huge count is cut to what remains. "1.20.0"
        // gives "1", "20" and an empty string.
        out.push_back(numberOf(version.substr(start, dot - start)));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

} // namespace

UpdateController::UpdateController(UpdateDelegate& delegate, UserDefaults& defaults, HostTimers& timers,
                                   UpdateFeed* feed, UpdateUserInterface* ui, std::string currentVersion)
    : delegate_(delegate), defaults_(defaults), timers_(timers), feed_(feed), ui_(ui),
      currentVersion_(std::move(currentVersion)) {}

UpdateController::~UpdateController() {
    // The repeating timer's callback holds a bare this, so it must be cancelled before the object
    // goes. The delayed first check has no handle kept and relies on alive_ instead.
    if (dailyTimer_) timers_.cancel(*dailyTimer_);
}

int UpdateController::compareVersions(const std::string& a, const std::string& b) {
    const auto sa = segmentsOf(a), sb = segmentsOf(b);
    for (std::size_t i = 0; i < std::max(sa.size(), sb.size()); ++i) {
        // Missing segments count as zero, so "1.2" equals "1.2.0". In "1.10" against "1.9" the
        // second segments have lengths 2 and 1, which makes 1.10 the newer without converting to
        // an integer that could overflow.
        const std::string x = i < sa.size() ? sa[i] : "", y = i < sb.size() ? sb[i] : "";
        // Numbers of any length: the longer one is larger, else the digits decide.
        if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
        if (const int c = x.compare(y); c != 0) return c < 0 ? -1 : 1;
    }
    return 0;
}

std::optional<UpdateItem> UpdateController::newestAfter(const std::vector<UpdateItem>& items,
                                                        const std::string& current) {
    std::optional<UpdateItem> best;
    for (const UpdateItem& item : items) {
        // Only versions strictly above the current one qualify. Among equals the first in the feed
        // stays, as the next line also asks for strictly greater.
        if (item.version.empty() || compareVersions(item.version, current) <= 0) continue;
        if (!best || compareVersions(item.version, best->version) > 0) best = item;
    }
    if (best) {
        if (best->displayVersion.empty()) best->displayVersion = best->version;
        // Shown in the menu and the log as the feed wrote them, minus anything that could forge a line.
        best->displayVersion = cleanForLog(best->displayVersion);
        best->title = cleanForLog(best->title);
        // The page opens in the browser: never a plain-text or local address from the feed.
        if (!isHttps(best->releasePage)) best->releasePage.clear();
    }
    return best;
}

void UpdateController::startUpdater() {
    if (feedURL().empty()) {
        debugLog("Updater started without an update feed: no checks");
        return;
    }
    debugLog("Updater started");
    if (automaticallyChecksForUpdates()) scheduleChecks();
}

std::string UpdateController::feedURL() {
    return defaults_.text(kFeedKey).value_or("");
}

bool UpdateController::automaticallyChecksForUpdates() {
    // Automatic checks are on until the user turns them off; a value never stored reads as 1.
    return defaults_.integer(kAutoCheckKey).value_or(1) != 0;
}

void UpdateController::setAutomaticallyChecksForUpdates(bool on) {
    defaults_.setInteger(kAutoCheckKey, on ? 1 : 0);
    if (on) {
        scheduleChecks();
    } else if (dailyTimer_) {
        timers_.cancel(*dailyTimer_);
        // The reset matters beyond the cancel: the delayed first check tests dailyTimer_ and so
        // stays silent once checks are off, and scheduleChecks() can start anew.
        dailyTimer_.reset();
    }
    settingsChanged();
}

bool UpdateController::automaticallyDownloadsUpdates() {
    return defaults_.integer(kAutoDownloadKey).value_or(0) != 0;
}

void UpdateController::setAutomaticallyDownloadsUpdates(bool on) {
    defaults_.setInteger(kAutoDownloadKey, on ? 1 : 0);
    settingsChanged();
}

std::uint64_t UpdateController::observeSettings(std::function<void()> changed) {
    const std::uint64_t token = nextObserver_++;
    observers_[token] = std::move(changed);
    return token;
}

void UpdateController::stopObserving(std::uint64_t token) {
    observers_.erase(token);
}

void UpdateController::settingsChanged() {
    // Iterating the copy keeps the loop valid when a callback erases its own entry. An observer
    // removed during the round is still called once in it.
    const auto observers = observers_; // an observer may stop observing
    for (const auto& [token, changed] : observers)
        changed();
}

void UpdateController::scheduleChecks() {
    // A held timer means checks are already scheduled, so turning the setting on twice adds no
    // second timer.
    if (dailyTimer_) return;
    std::weak_ptr<bool> alive = alive_;
    timers_.postAfter(kFirstCheckSeconds, [this, alive] {
        // dailyTimer_ is read when the delay ends, not when this callback is made, so it tells
        // whether checks are still wanted by then.
        if (!alive.expired() && dailyTimer_) check(UpdateCheckKind::scheduled);
    });
    dailyTimer_ =
        timers_.scheduleRepeating(kCheckIntervalSeconds, [this] { check(UpdateCheckKind::scheduled); });
}

void UpdateController::checkForUpdates() {
    check(UpdateCheckKind::userInitiated);
}

void UpdateController::check(UpdateCheckKind kind) {
    const bool user = kind == UpdateCheckKind::userInitiated;
    if (!feed_ || !ui_) {
        debugLog("Update check skipped: this build has no updater window");
        return;
    }
    if (checking_ || windowOpen_) return; // the running check or the open window answers
    const std::string url = feedURL();
    if (url.empty()) {
        debugLog("Update check skipped: no update feed is set");
        if (user) message("No update feed is set, so Pelmora cannot look for a new version.");
        return;
    }
    if (!isHttps(url)) {
        debugLog("Update check skipped: the update feed is not an https address");
        if (user) message("The update feed must be an https:// address.");
        return;
    }
    // Set before the read, so that an answer arriving within the call itself can clear it and does
    // not leave later checks blocked.
    checking_ = true;
    std::weak_ptr<bool> alive = alive_;
    feed_->read(url,
                [this, alive, kind, user](std::optional<std::vector<UpdateItem>> items, std::string error) {
                    if (alive.expired()) return;
                    checking_ = false;
                    // No list means the read failed; an empty list is a successful read and ends
                    // as "no newer version" below.
                    if (!items) {
                        debugLog("Update check failed: " + error);
                        if (user) message("Pelmora could not read the update feed: " + error);
                        return;
                    }
                    const auto best = newestAfter(*items, currentVersion_);
                    if (!best) {
                        debugLog("Update check: no newer version than " + currentVersion_);
                        if (user) message("Pelmora " + currentVersion_ + " is the newest version.");
                        return;
                    }
                    debugLog("Update check: version " + best->displayVersion + " is available");
                    found(*best, kind);
                });
}

void UpdateController::found(const UpdateItem& item, UpdateCheckKind kind) {
    // Only a scheduled check can be gentle here, and only if the delegate supports reminders and
    // declines the window for this item. A check by the user starts as false and turns gentle just
    // below if no window may show now.
    bool gentle = kind == UpdateCheckKind::scheduled && delegate_.supportsGentleScheduledUpdateReminders() &&
                  !delegate_.standardUserDriverShouldHandleShowingScheduledUpdate(item, false);
    // A check asked for just before a show began: no window over the show, the reminder waits.
    if (!gentle && !delegate_.updaterMayShowWindow()) gentle = true;
    // The delegate hears of the update before any window opens, with true when this class will
    // show it and false when the reminder is left to the delegate.
    delegate_.standardUserDriverWillHandleShowingUpdate(!gentle, item, kind);
    if (!gentle) present(item);
}

void UpdateController::present(const UpdateItem& item) {
    windowOpen_ = true;
    std::weak_ptr<bool> alive = alive_;
    // The item is copied into the callback because the reference belongs to the finished check,
    // while the window may close much later.
    ui_->showUpdate(item, currentVersion_, [this, alive, item](bool openPage) {
        if (alive.expired()) return;
        windowOpen_ = false;
        // newestAfter() empties any page address that is not https, so for such an item the
        // browser stays closed even if the user asks for the page.
        if (openPage && !item.releasePage.empty()) {
            debugLog("Opening the release page of version " + item.displayVersion);
            ui_->openInBrowser(item.releasePage);
        }
        delegate_.standardUserDriverWillFinishUpdateSession();
    });
    delegate_.standardUserDriverDidReceiveUserAttention(item);
}

void UpdateController::message(const std::string& text) {
    // While no window may show, the text is dropped and not kept for later.
    if (!delegate_.updaterMayShowWindow()) return;
    windowOpen_ = true;
    std::weak_ptr<bool> alive = alive_;
    ui_->showMessage(text, [this, alive] {
        if (alive.expired()) return;
        windowOpen_ = false;
        delegate_.standardUserDriverWillFinishUpdateSession();
    });
}
