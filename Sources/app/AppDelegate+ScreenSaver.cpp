// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <unistd.h>

#include "AppDelegate.hpp"
#include "DebugLog.hpp"
#include "LogText.hpp"

namespace {

// Decides whether the desktop's screen saver is held off, whether another program keeps the
// display on, and when the display goes dark. updateScreenSaverBlock is the way in: it runs on a
// timer, after session events, after a timeout change and when a show starts or ends. It looks for
// a video first, because one suspends the display-off rule, and then takes or gives back the hold.
// screenSaverAssertion keeps the cookie of that hold, so repeated passes neither stack holds nor
// release one twice.
constexpr std::uint32_t kGnomeIdleFlag = 8;

// Compares whole items of a colon-separated list: in "sleep:idle" the first pass tests "sleep",
// the second starts at 6 and matches. An item such as "idle-x" does not match, nor does an empty
// list.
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

std::optional<std::string> AppDelegate::describeOtherIdleInhibitor(const SessionInhibitors& inhibitors,
                                                                   std::uint32_t ownPid) {
    // Sorted on a copy so that the same set of holds yields the same description whatever order it
    // arrives in; checkVideoPlaying compares descriptions to notice a change.
    std::vector<SessionInhibitor> entries = inhibitors.entries;
    // Lowest process first; entries without one (the GNOME session manager's) keep their order after.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const SessionInhibitor& a, const SessionInhibitor& b) {
                         if (a.pid.has_value() != b.pid.has_value()) return a.pid.has_value();
                         return a.pid && *a.pid < *b.pid;
                     });
    for (const SessionInhibitor& e : entries) {
        const bool logind = e.source == SessionInhibitor::Source::logind;
        // A logind hold counts only in mode "block", not when it merely delays. Other entries are
        // judged by one bit: flags 12 contain 8 and count, flags 4 do not.
        const bool idle = logind ? e.mode == "block" && listsIdle(e.what) : (e.flags & kGnomeIdleFlag) != 0;
        if (!idle) continue;
        if (e.pid && *e.pid == ownPid) continue;
        // Our own hold, passed on by the desktop's screen saver service.
        if (!logind && e.who == kInhibitApplication && e.why == kInhibitReason) continue;
        // Should the session manager repeat our hold at logind under its own process, neither test
        // above would recognise it and we would take ourselves for a video.
        if (logind && e.pid && inhibitors.sessionManagerPid && *e.pid == *inhibitors.sessionManagerPid)
            continue;
        std::string who = e.who;
        if (who.empty()) who = e.pid ? "pid " + std::to_string(*e.pid) : "?";
        return cleanForLog(who + ": " + (e.why.empty() ? "?" : e.why));
    }
    return std::nullopt;
}

std::optional<std::string> AppDelegate::otherAppKeepingDisplayOn() {
    if (!ports_.sessionInhibitors) return std::nullopt;
    return describeOtherIdleInhibitor(ports_.sessionInhibitors->sessionInhibitors(),
                                      static_cast<std::uint32_t>(::getpid()));
}

void AppDelegate::checkVideoPlaying() {
    if (auto description = otherAppKeepingDisplayOn()) {
        // Both the idle check and the screen saver pass come here, so an unchanged video must do
        // nothing. A change from one program to another is logged but does not set videoEndedAt.
        if (description == videoKeepsDisplayOn) return;
        debugLog("Video playing (" + *description + "): no auto-start, display stays on");
        videoKeepsDisplayOn = std::move(description);
        return;
    }
    if (!videoKeepsDisplayOn) return;
    videoEndedAt = hostNow();
    debugLog("Video stopped: idle time counts from now");
    videoKeepsDisplayOn.reset();
}

int AppDelegate::desktopDisplaySleepMinutes() {
    if (!ports_.displayPower) return 0;
    return std::max(0, ports_.displayPower->displaySleepMinutes());
}

double AppDelegate::secondsSinceAnyInput() {
    double idle = 0; // unknown: the display-off rule never applies
    if (ports_.idleSource)
        if (auto any = ports_.idleSource->secondsSinceAnyInput()) idle = *any;
    // The end of a video counts as input: after 900 s without a key and a video that ended 60 s
    // ago, the result is 60.
    if (videoEndedAt) idle = std::min(idle, secondsSince(videoEndedAt));
    return idle;
}

bool AppDelegate::displayOffRuleApplies() {
    return !videoKeepsDisplayOn && displayOffMinutes > 0 &&
           secondsSinceAnyInput() >= static_cast<double>(displayOffMinutes) * 60.0;
}

void AppDelegate::updateScreenSaverBlock() {
    checkVideoPlaying();
    // A sleeping or locked screen belongs to the desktop, so the hold is given back even while
    // auto-start is on.
    if (screensAsleep || screenLocked) {
        setScreenSaverBlocked(false);
        return;
    }
    if (!isInFullscreen && idleTimeout <= 0) {
        setScreenSaverBlocked(false);
        return;
    }
    // The desktop's setting is kept for a while instead of being asked for on each pass; a change
    // there takes effect once the stored value is too old.
    if (!displayOffMinutesReadAt || secondsSince(displayOffMinutesReadAt) >= kDisplayMinutesMaxAge) {
        displayOffMinutes = desktopDisplaySleepMinutes();
        displayOffMinutesReadAt = hostNow();
    }
    if (displayOffRuleApplies()) {
        const double idle = secondsSinceAnyInput();
        setScreenSaverBlocked(false);
        if (isInFullscreen) {
            debugLog("Display-off time reached (" + wholeSeconds(idle) +
                     "s idle, desktop: " + std::to_string(displayOffMinutes) + " min): ending the show");
            // Without a lock on EXIT this calls restoreDesktop, which enters
            // updateScreenSaverBlock again. That inner pass may already request display-off; the
            // time it stores keeps the code below from asking twice.
            leaveDOS();
        }
        // One request per idle stretch: none since the last input.
        if (!displayOffRequestedAt || secondsSince(displayOffRequestedAt) > idle) {
            // A request older than the idle time was made before the last input. One 900 s ago
            // with 600 s idle allows a new request; one 200 s ago with 800 s idle does not.
            displayOffRequestedAt = hostNow();
            debugLog("Display-off time reached: switching the display off");
            if (ports_.displayPower) ports_.displayPower->switchDisplayOff();
        }
        return;
    }
    setScreenSaverBlocked(true);
}

void AppDelegate::setScreenSaverBlocked(bool blocked) {
    // Comes first because the next call reads screenSaverAssertion: without a granted hold the
    // display is not kept on, and with auto-start merely waiting it may still power down.
    holdScreenSaver(blocked);
    // The display's own power saving would blank a running show before the display-off rule.
    if (ports_.displayPower) ports_.displayPower->keepDisplayOn(isInFullscreen && screenSaverAssertion);
}

void AppDelegate::holdScreenSaver(bool blocked) {
    ScreenSaverInhibitor* inhibitor = ports_.screenSaverInhibitor;
    if (!blocked) {
        if (!screenSaverAssertion) return;
        if (inhibitor) inhibitor->uninhibit(*screenSaverAssertion);
        screenSaverAssertion.reset();
        debugLog("Desktop screen saver free again");
        return;
    }
    if (screenSaverAssertion) return;
    if (inhibitor) screenSaverAssertion = inhibitor->inhibit(kInhibitApplication, kInhibitReason);
    if (!screenSaverAssertion) {
        // Asked again at the next check; said once until a hold is granted.
        if (!inhibitRefusedLogged_)
            debugLog("Desktop screen saver could not be blocked: no screen saver service granted it");
        inhibitRefusedLogged_ = true;
        return;
    }
    inhibitRefusedLogged_ = false;
    debugLog("Desktop screen saver blocked (inhibit cookie " + std::to_string(*screenSaverAssertion) + ")");
}
