// SPDX-License-Identifier: GPL-2.0-or-later
#include "IdleMonitor.hpp"

#include <algorithm>
#include <limits>

#include "DebugLog.hpp"
#include "LogText.hpp"

namespace {

// Starts the show once the desktop has been idle longer than the timeout, and ends it when the
// displays or the system go to sleep. A repeating timer runs idleCheck, which weighs the last
// input against the last wake and the end of a video, while session events keep the sleep and lock
// state. stopForShow cancels that timer, so startIdleMonitoring has to be called again before idle
// checks resume.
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

void IdleMonitor::loadIdleTimeout() {
    if (auto stored = ports_.defaults.integer(kIdleTimeoutKey)) {
        // A stored value that does not fit an int is ignored and the current timeout stays.
        if (*stored >= std::numeric_limits<int>::min() && *stored <= std::numeric_limits<int>::max())
            idleTimeout_ = static_cast<int>(*stored);
    }
}

void IdleMonitor::updateIdleTimeout(int seconds) {
    idleTimeout_ = seconds;
    ports_.defaults.setInteger(kIdleTimeoutKey, seconds);
    debugLog("Idle timeout set to " + std::to_string(seconds) + "s");
    menu_.showIdleTimeout(seconds);
    startIdleMonitoring();
    saver_.updateScreenSaverBlock();
}

void IdleMonitor::startIdleMonitoring() {
    // Cancelling first keeps a single idle timer however often this is called, as it is on every
    // timeout change.
    if (idleTimer_) {
        ports_.timers.cancel(*idleTimer_);
        idleTimer_.reset();
    }
    if (idleTimeout_ < 1) {
        debugLog("Idle monitoring disabled");
        return;
    }
    debugLog("Starting idle monitoring, checking every 5s");
    // The callback holds a plain this, so it tests the token before touching the object.
    std::weak_ptr<const void> alive = life_.watch();
    idleTimer_ = ports_.timers.scheduleRepeating(kIdleCheckSeconds, [this, alive] {
        if (!alive.expired()) idleCheck();
    });
}

void IdleMonitor::stopForShow() {
    idleTimeoutLogged_ = false;
    if (idleTimer_) {
        ports_.timers.cancel(*idleTimer_);
        idleTimer_.reset();
    }
}

void IdleMonitor::idleCheck() {
    if (show_.isInFullscreen() || screensAsleep_) return;
    // Must come before the question below, which relies on what this check found.
    saver_.checkVideoPlaying();
    if (saver_.videoKeepsDisplayOn()) return;

    // Only movement and key presses count as use; clicks and scrolling do not.
    std::optional<double> use;
    if (ports_.idleSource) {
        const auto mouse = ports_.idleSource->secondsSinceMouseMoved();
        const auto key = ports_.idleSource->secondsSinceKeyDown();
        // The more recent of the two inputs counts; with one reading missing the other stands
        // alone, and any input is the last resort.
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
    // The shortest span wins: input 900 s ago but a wake 40 s ago gives 40, so a timeout of 300 is
    // not reached. A date that was never set counts as the largest double and so never shortens
    // the result.
    const double idle = std::min({*use, secondsSince(screensWokeAt_), secondsSince(saver_.videoEndedAt())});
    // Strictly longer: exactly 300 s does not yet pass a timeout of 300.
    if (!(idle > static_cast<double>(idleTimeout_))) {
        idleTimeoutLogged_ = false;
        return;
    }
    // The display is due to go dark: a show now would only be ended again at the next check.
    if (saver_.displayOffRuleApplies()) return;
    if (!idleTimeoutLogged_)
        debugLog("Idle timeout reached (" + wholeSeconds(idle) + "s > " + std::to_string(idleTimeout_) +
                 "s)");
    idleTimeoutLogged_ = true;
    // The timer keeps running here, so a show that did not start is tried again at the next check.
    show_.enterDOS();
}

void IdleMonitor::watchScreenSleep() {
    std::weak_ptr<const void> alive = life_.watch();
    if (ports_.sessionWatcher)
        ports_.sessionWatcher->watch([this, alive](SessionEvent event) {
            if (!alive.expired())
                sessionEvent(event);
            else if (event == SessionEvent::screensDidWake || event == SessionEvent::didWake)
                debugLog(nameOf(event));
        });
    else
        debugLog("Sleep, wake and screen lock are not followed on this desktop");
    saver_.updateScreenSaverBlock();
    screenSaverTimer_ =
        ports_.timers.scheduleRepeating(ScreenSaverHold::kScreenSaverCheckSeconds, [this, alive] {
            if (!alive.expired()) saver_.updateScreenSaverBlock();
        });
}

void IdleMonitor::sessionEvent(SessionEvent event) {
    switch (event) {
    case SessionEvent::screensDidSleep:
    case SessionEvent::willSleep:
        // Only screensDidSleep sets the flag, because only screensDidWake clears it; a system wake
        // alone would leave idle checks blocked.
        if (event == SessionEvent::screensDidSleep) screensAsleep_ = true;
        debugLog(std::string(nameOf(event)) +
                 ", show running: " + (show_.isInFullscreen() ? "true" : "false"));
        if (show_.isInFullscreen()) show_.leaveDOS();
        break;
    case SessionEvent::screensDidWake:
    case SessionEvent::didWake:
        if (event == SessionEvent::screensDidWake) screensAsleep_ = false;
        // Idle time counts afresh from the wake, so the show does not start at once after a long
        // sleep.
        screensWokeAt_ = now();
        debugLog(nameOf(event));
        break;
    case SessionEvent::screenLocked:
        screenLocked_ = true;
        break;
    case SessionEvent::screenUnlocked:
        screenLocked_ = false;
        break;
    }
    // Runs after the switch so that the new sleep and lock state is already in place.
    saver_.updateScreenSaverBlock();
}
