// SPDX-License-Identifier: GPL-2.0-or-later
#include "WelcomeController.hpp"

#include <tuple>

#include "DebugLog.hpp"
#include "Text.hpp"

namespace {
std::string pair(double a, double b) {
    return "(" + Text::general(a) + ", " + Text::general(b) + ")";
}
} // namespace

void WelcomeController::scheduleAtLaunch() {
    // Any stored text other than this version lets the panel through, so a downgrade shows it too.
    if (ports_.defaults.text(kWelcomeVersionKey) == std::optional<std::string>(version_)) return;
    std::weak_ptr<const void> alive = life_.watch();
    ports_.timers.postAfter(kWelcomeDelaySeconds, [this, alive] {
        if (!alive.expired()) showWelcomePanel();
    });
}

void WelcomeController::showWelcomePanel() {
    WelcomePresenter* presenter = ports_.welcome;
    // A missing presenter and a missing button end on the same early return, so the code below can
    // use the presenter unchecked.
    const auto button = presenter ? presenter->statusButtonFrame() : std::nullopt;
    if (!button) {
        debugLog("Status button unavailable \u2014 skipping welcome panel");
        return;
    }
    // Over a running show nobody would see it; it comes at the next launch instead.
    if (welcomeWindow_ || show_.isInFullscreen()) return;
    std::weak_ptr<const void> alive = life_.watch();
    // Next to where the status item ends up, not where it stood before the tray came.
    if (const double wait = presenter->statusItemSettlesIn(); wait > 0) {
        // The whole method runs again after the wait, so the button's frame and the show state are
        // read afresh, and it waits again if the item has still not settled.
        ports_.timers.postAfter(wait, [this, alive] {
            if (!alive.expired()) showWelcomePanel();
        });
        return;
    }
    const auto visible = presenter->visibleFrame();
    const Welcome::Edge edge = Welcome::edgeOf(*button, visible);
    const std::string subtitle = Welcome::subtitleFor(edge);

    // One closure serves the panel click, the POWER button, clicks elsewhere and the timeout;
    // calls that come while the panel is closing are dropped by dismissWelcomePanel.
    const auto dismiss = [this, alive] {
        if (!alive.expired()) dismissWelcomePanel();
    };
    // Built at full width first, because the caption's height is needed to work out which monitor
    // width fits.
    auto [monitor, caption] =
        presenter->build(Welcome::kMonitorWidth, Welcome::kTitle, subtitle, dismiss, dismiss);
    // A screen too small for the whole panel gets a smaller monitor.
    if (const double fitting = Welcome::fittingMonitorWidth(*button, visible, caption, edge);
        fitting < monitor.width)
        std::tie(monitor, caption) = presenter->build(fitting, Welcome::kTitle, subtitle, dismiss, dismiss);
    const WelcomeLayout layout = Welcome::layout(*button, visible, monitor, caption, edge);
    presenter->place(layout);
    presenter->fade(1.0, Welcome::kFadeInSeconds, {});
    presenter->powerOnMonitor(true);
    welcomeWindow_ = true;
    welcomeMonitor_ = true;
    // Recorded only once the panel is up: an early return above leaves the old value, and the next
    // launch tries again.
    ports_.defaults.setText(kWelcomeVersionKey, version_);
    debugLog("Welcome panel shown at " + pair(layout.frame.width, layout.frame.height) + ", origin " +
             pair(layout.frame.x, layout.frame.y));

    if (ports_.clickMonitor) welcomeClickMonitor_ = ports_.clickMonitor->addGlobalClickMonitor(dismiss);
    ports_.timers.postAfter(Welcome::kDismissAfterSeconds, dismiss);
}

void WelcomeController::dismissWelcomePanel() {
    // welcomeWindow_ stays true until the fade has ended, so showWelcomePanel cannot build a new
    // panel over one that is closing.
    if (!welcomeWindow_ || welcomeClosing_) return;
    welcomeClosing_ = true;
    if (welcomeClickMonitor_) {
        if (ports_.clickMonitor) ports_.clickMonitor->removeGlobalClickMonitor(*welcomeClickMonitor_);
        welcomeClickMonitor_.reset();
    }
    WelcomePresenter* presenter = ports_.welcome;
    presenter->powerOffMonitor(true);
    // The fade starts after the power-off animation: 0.9 s and then 0.25 s, about 1.15 s in all,
    // or just the fade with reduced motion.
    const double wait = presenter->reduceMotion() ? 0.0 : Welcome::kPowerOffWaitSeconds;
    std::weak_ptr<const void> alive = life_.watch();
    ports_.timers.postAfter(wait, [this, alive, presenter] {
        if (alive.expired()) return;
        presenter->fade(0.0, Welcome::kFadeOutSeconds, [this, alive, presenter] {
            // Checked a second time, since the controller may have gone during the fade.
            if (alive.expired()) return;
            presenter->close();
            welcomeMonitor_ = false;
            welcomeWindow_ = false;
            welcomeClosing_ = false;
        });
    });
}
