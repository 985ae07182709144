// SPDX-License-Identifier: GPL-2.0-or-later
#include <algorithm>
#include <chrono>
#include <limits>

#include "AppDelegate.hpp"
#include "DebugLog.hpp"
#include "LogText.hpp"

namespace {

// Starts the show by itself after a stretch without use, and follows the session's sleep, wake and
// lock events. A repeating timer runs idleCheck, which takes the shortest of the times since
// input, screen wake and video end, and calls enterDOS once that exceeds idleTimeout. Session
// events set screensAsleep, screenLocked and screensWokeAt, which the idle check, enterDOS and
// updateScreenSaverBlock go by; sleep also ends a running show. Stored times come from hostNow and
// mean something only as differences on that clock.
constexpr double kLongAgo = std::numeric_limits<double>::max();

const char* nameOf(SessionEvent event) {
    switch (event) {
    case SessionEvent::screensDidSleep:
        return "ScreensDidSleep";
    case SessionEvent::willSleep:
        return "WillSleep";
    case SessionEvent::screensDidWake:
        return "ScreensDidWake";
    case SessionEvent::didWake:
        return "DidWake";
    case SessionEvent::screenLocked:
        return "ScreenLocked";
    case SessionEvent::screenUnlocked:
        return "ScreenUnlocked";
    }
    return "?";
}

} // namespace

double AppDelegate::hostNow() {
    if (ports_.hostClock) return ports_.hostClock->now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// An unset date gives the largest double, so it drops out of the std::min in idleCheck: with no
// wake and no video seen yet, input alone decides.
double AppDelegate::secondsSince(const std::optional<double>& date) {
    return date ? hostNow() - *date : kLongAgo;
}

void AppDelegate::startIdleMonitoring() {
    // The old timer goes first, so calling this again after a timeout change leaves one timer at
    // most.
    if (idleTimer) {
        ports_.timers.cancel(*idleTimer);
        idleTimer.reset();
    }
    if (idleTimeout < 1) {
        debugLog("Idle monitoring disabled");
        return;
    }
    debugLog("Starting idle monitoring, checking every 5s");
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    idleTimer = ports_.timers.scheduleRepeating(kIdleCheckSeconds, [weak] {
        if (auto self = weak.lock()) self->idleCheck();
    });
}

void AppDelegate::idleCheck() {
    if (isInFullscreen || screensAsleep) return;
    checkVideoPlaying();
    if (videoKeepsDisplayOn) return;

    // Only movement and key presses count as use; clicks and scrolling do not.
    std::optional<double> use;
    // Input of any kind counts only when neither the mouse nor the key time is known; with just
    // one of them known, that one decides.
    if (ports_.idleSource) {
        const auto mouse = ports_.idleSource->secondsSinceMouseMoved();
        const auto key = ports_.idleSource->secondsSinceKeyDown();
        if (mouse && key)
            use = std::min(*mouse, *key);
        else if (mouse || key)
            use = mouse ? mouse : key;
        else
            use = ports_.idleSource->secondsSinceAnyInput();
    }
    if (!use) {
        if (!idleUnknownLogged_)
            debugLog("Idle time unknown on this desktop: the show starts only from the menu");
        idleUnknownLogged_ = true;
        return;
    }
    // With a timeout of 300, input 400 s ago and a wake 100 s ago give 100, so no show starts.
    // Exactly 300 is still too short.
    const double idle = std::min({*use, secondsSince(screensWokeAt), secondsSince(videoEndedAt)});
    if (!(idle > static_cast<double>(idleTimeout))) {
        idleTimeoutLogged_ = false;
        return;
    }
    // The display is due to go dark: a show now would only be ended again at the next check.
    if (displayOffRuleApplies()) return;
    if (!idleTimeoutLogged_)
        debugLog("Idle timeout reached (" + wholeSeconds(idle) + "s > " + std::to_string(idleTimeout) + "s)");
    idleTimeoutLogged_ = true;
    // enterDOS may refuse, for example on a locked screen. The timer keeps running, so the next
    // check asks again.
    enterDOS();
}

void AppDelegate::watchScreenSleep() {
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    if (ports_.sessionWatcher)
        ports_.sessionWatcher->watch([weak](SessionEvent event) {
            auto self = weak.lock();
            if (self)
                self->sessionEvent(event);
            else if (event == SessionEvent::screensDidWake || event == SessionEvent::didWake)
                debugLog(nameOf(event));
        });
    else
        debugLog("Sleep, wake and screen lock are not followed on this desktop");
    updateScreenSaverBlock();
    screenSaverTimer = ports_.timers.scheduleRepeating(kScreenSaverCheckSeconds, [weak] {
        if (auto self = weak.lock()) self->updateScreenSaverBlock();
    });
}

void AppDelegate::sessionEvent(SessionEvent event) {
    switch (event) {
    case SessionEvent::screensDidSleep:
    case SessionEvent::willSleep:
        // willSleep leaves screensAsleep alone because didWake does not clear it: a sleep without
        // screen events would otherwise keep the idle checks off.
        if (event == SessionEvent::screensDidSleep) screensAsleep = true;
        debugLog(std::string(nameOf(event)) + ", show running: " + (isInFullscreen ? "true" : "false"));
        if (isInFullscreen) leaveDOS();
        break;
    case SessionEvent::screensDidWake:
    case SessionEvent::didWake:
        if (event == SessionEvent::screensDidWake) screensAsleep = false;
        screensWokeAt = hostNow();
        debugLog(nameOf(event));
        break;
    case SessionEvent::screenLocked:
        screenLocked = true;
        break;
    case SessionEvent::screenUnlocked:
        screenLocked = false;
        break;
    }
    updateScreenSaverBlock();
}
