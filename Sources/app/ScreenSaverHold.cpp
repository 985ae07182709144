// SPDX-License-Identifier: GPL-2.0-or-later
#include "ScreenSaverHold.hpp"

#include <unistd.h>

#include <algorithm>

#include "DebugLog.hpp"
#include "LogText.hpp"

namespace {

// Decides at each check whether the desktop's screen saver is held off, and switches the display
// off once the desktop's own sleep time is reached. updateScreenSaverBlock first refreshes who
// else keeps the display on, then settles on releasing the hold, releasing it and switching the
// display off, or holding it. The end of another program's hold counts like input, so idle time
// starts again from there. The cookie doubles as the state: while it is set, a hold is granted and
// no second one is requested.
constexpr std::uint32_t kGnomeIdleFlag = 8;

// Compares whole items of a colon-separated list. For "sleep:idle" the first pass compares
// "sleep", then start becomes 6 and "idle" matches; an item that merely contains the word does not
// count.
bool listsIdle(const std::string& what) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = what.find(':', start);
        if (what.compare(start, colon == std::string::npos ? std::string::npos : colon - start, "idle") == 0)
            return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

} // namespace

std::optional<std::string> ScreenSaverHold::describeOtherIdleInhibitor(const SessionInhibitors& inhibitors,
                                                                       std::uint32_t ownPid) {
    std::vector<SessionInhibitor> entries = inhibitors.entries;
    // Lowest process first; entries without one (the GNOME session manager's) keep their order after.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SessionInhibitor& a, const SessionInhibitor& b) {
                         // Two entries without a process compare as equal, so the stable sort
                         // keeps their order: none A, 900, none B, 40 becomes 40, 900, A, B.
                         if (a.pid.has_value() != b.pid.has_value()) return a.pid.has_value();
                         return a.pid && *a.pid < *b.pid;
                     });
    for (const SessionInhibitor& e : entries) {
        const bool logind = e.source == SessionInhibitor::Source::logind;
        // A logind entry has to block, so one that merely delays is passed over. For the others
        // the bit decides: flags of 12 count, 4 do not.
        const bool idle = logind ? e.mode == "block" && listsIdle(e.what) : (e.flags & kGnomeIdleFlag) != 0;
        if (!idle) continue;
        if (e.pid && *e.pid == ownPid) continue;
        // Our own hold, passed on by the desktop's screen saver service.
        if (!logind && e.who == kInhibitApplication && e.why == kInhibitReason) continue;
        if (logind && e.pid && inhibitors.sessionManagerPid && *e.pid == *inhibitors.sessionManagerPid)
            continue;
        std::string who = e.who;
        // Missing parts are filled in, so the text is never empty: no name, process 412 and no
        // reason give "pid 412: ?".
        if (who.empty()) who = e.pid ? "pid " + std::to_string(*e.pid) : "?";
        return cleanForLog(who + ": " + (e.why.empty() ? "?" : e.why));
    }
    return std::nullopt;
}

std::optional<std::string> ScreenSaverHold::otherAppKeepingDisplayOn() {
    if (!ports_.sessionInhibitors) return std::nullopt;
    return describeOtherIdleInhibitor(ports_.sessionInhibitors->sessionInhibitors(),
                                      static_cast<std::uint32_t>(::getpid()));
}

void ScreenSaverHold::checkVideoPlaying() {
    if (auto description = otherAppKeepingDisplayOn()) {
        // The same holder is reported once. A change from one program straight to another is
        // logged, but sets no end time, since the display was kept on throughout.
        if (description == videoKeepsDisplayOn_) return;
        debugLog("Video playing (" + *description + "): no auto-start, display stays on");
        videoKeepsDisplayOn_ = std::move(description);
        return;
    }
    if (!videoKeepsDisplayOn_) return;
    videoEndedAt_ = now();
    debugLog("Video stopped: idle time counts from now");
    videoKeepsDisplayOn_.reset();
}

int ScreenSaverHold::desktopDisplaySleepMinutes() {
    if (!ports_.displayPower) return 0;
    // Negative values become 0, which displayOffRuleApplies takes as no sleep time.
    return std::max(0, ports_.displayPower->displaySleepMinutes());
}

double ScreenSaverHold::secondsSinceAnyInput() {
    double idle = 0; // unknown: the display-off rule never applies
    if (ports_.idleSource)
        if (auto any = ports_.idleSource->secondsSinceAnyInput()) idle = *any;
    // The later event wins: with the last input 900 s ago and the video ended 30 s ago, the idle
    // time is 30 s.
    if (videoEndedAt_) idle = std::min(idle, secondsSince(videoEndedAt_));
    return idle;
}

bool ScreenSaverHold::displayOffRuleApplies() {
    return !videoKeepsDisplayOn_ && displayOffMinutes_ > 0 &&
           secondsSinceAnyInput() >= static_cast<double>(displayOffMinutes_) * 60.0;
}

void ScreenSaverHold::updateScreenSaverBlock() {
    // Comes before the early returns, so a video that ends while the screen is locked is still
    // noted, and the display-off rule below works with the present state.
    checkVideoPlaying();
    if (session_.screensAsleep() || session_.screenLocked()) {
        setScreenSaverBlocked(false);
        return;
    }
    if (!show_.isInFullscreen() && session_.idleTimeout() <= 0) {
        setScreenSaverBlocked(false);
        return;
    }
    if (!displayOffMinutesReadAt_ || secondsSince(displayOffMinutesReadAt_) >= kDisplayMinutesMaxAge) {
        displayOffMinutes_ = desktopDisplaySleepMinutes();
        displayOffMinutesReadAt_ = now();
    }
    if (displayOffRuleApplies()) {
        const double idle = secondsSinceAnyInput();
        // Also withdraws the request to keep the display on, which has to be gone before the
        // display is switched off.
        setScreenSaverBlocked(false);
        if (show_.isInFullscreen()) {
            debugLog("Display-off time reached (" + wholeSeconds(idle) +
                     "s idle, desktop: " + std::to_string(displayOffMinutes_) + " min): ending the show");
            show_.leaveDOS();
        }
        // One request per idle stretch: none since the last input.
        if (!displayOffRequestedAt_ || secondsSince(displayOffRequestedAt_) > idle) {
            // Asked 100 s ago at 700 s idle, the request belongs to this stretch and is not
            // repeated; asked 2000 s ago, there was input since, and a new one is due.
            displayOffRequestedAt_ = now();
            debugLog("Display-off time reached: switching the display off");
            if (ports_.displayPower) ports_.displayPower->switchDisplayOff();
        }
        return;
    }
    setScreenSaverBlocked(true);
}

void ScreenSaverHold::setScreenSaverBlocked(bool blocked) {
    // Goes first because the line below reads its result: without a granted hold the display is
    // not kept on either. Both run at unchanged checks too, so a show that starts under an
    // existing hold is covered.
    holdScreenSaver(blocked);
    // The display's own power saving would blank a running show before the display-off rule.
    if (ports_.displayPower)
        ports_.displayPower->keepDisplayOn(show_.isInFullscreen() && screenSaverAssertion_);
}

void ScreenSaverHold::holdScreenSaver(bool blocked) {
    ScreenSaverInhibitor* inhibitor = ports_.screenSaverInhibitor;
    if (!blocked) {
        if (!screenSaverAssertion_) return;
        if (inhibitor) inhibitor->uninhibit(*screenSaverAssertion_);
        screenSaverAssertion_.reset();
        debugLog("Desktop screen saver free again");
        return;
    }
    // A second cookie would overwrite the first, which could then no longer be given back.
    if (screenSaverAssertion_) return;
    if (inhibitor) screenSaverAssertion_ = inhibitor->inhibit(kInhibitApplication, kInhibitReason);
    if (!screenSaverAssertion_) {
        // Asked again at the next check; said once until a hold is granted.
        if (!inhibitRefusedLogged_)
            debugLog("Desktop screen saver could not be blocked: no screen saver service granted it");
        inhibitRefusedLogged_ = true;
        return;
    }
    inhibitRefusedLogged_ = false;
    debugLog("Desktop screen saver blocked (inhibit cookie " + std::to_string(*screenSaverAssertion_) + ")");
}
