// SPDX-License-Identifier: GPL-2.0-or-later
#include <tuple>

#include "AppDelegate.hpp"
#include "DebugLog.hpp"
#include "Text.hpp"

namespace {
// Gives the width/height and x/y pairs of the log line below one form, such as "(320, 240)".
std::string pair(double a, double b) {
    return "(" + Text::general(a) + ", " + Text::general(b) + ")";
}
} // namespace

// Reached from the launch timer, from a repeated plain launch and from its own retry. Every early
// return comes before the version is stored, so an attempt that shows nothing does not count as a
// welcome already seen.
void AppDelegate::showWelcomePanel() {
    WelcomePresenter* presenter = ports_.welcome;
    const auto button = presenter ? presenter->statusButtonFrame() : std::nullopt;
    if (!button) {
        debugLog("Status button unavailable \u2014 skipping welcome panel");
        return;
    }
    // Over a running show nobody would see it; it comes at the next launch instead.
    if (welcomeWindow || isInFullscreen) return;
    // Next to where the status item ends up, not where it stood before the tray came.
    if (const double wait = presenter->statusItemSettlesIn(); wait > 0) {
        // The retry starts from the top: by then a show may have begun, and the button's frame has
        // to be read afresh. The weak pointer lets it lapse if the delegate is gone.
        std::weak_ptr<AppDelegate> weak = weak_from_this();
        ports_.timers.postAfter(wait, [weak] {
            if (auto self = weak.lock()) self->showWelcomePanel();
        });
        return;
    }
    const auto visible = presenter->visibleFrame();
    const Welcome::Edge edge = Welcome::edgeOf(*button, visible);
    const std::string subtitle = Welcome::subtitleFor(edge);

    std::weak_ptr<AppDelegate> weak = weak_from_this();
    // Shared by both build callbacks, the click monitor and the timeout. Whichever fires first
    // starts the closing, and calls during the fade return at once.
    const auto dismiss = [weak] {
        if (auto self = weak.lock()) self->dismissWelcomePanel();
    };
    // The fitting width depends on the caption, so the panel is built at full width first. If 300
    // fits where the monitor is 400 wide, the second build replaces both sizes together and the
    // layout gets a matching pair.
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
    welcomeWindow = true;
    welcomeMonitor = true;
    ports_.defaults.setText(kWelcomeVersionKey, kVersion);
    debugLog("Welcome panel shown at " + pair(layout.frame.width, layout.frame.height) + ", origin " +
             pair(layout.frame.x, layout.frame.y));

    if (ports_.clickMonitor) welcomeClickMonitor = ports_.clickMonitor->addGlobalClickMonitor(dismiss);
    ports_.timers.postAfter(Welcome::kDismissAfterSeconds, dismiss);
}

void AppDelegate::dismissWelcomePanel() {
    // welcomeWindow stays true until the fade has ended, so welcomeClosing is what keeps a second
    // click from starting another power-off and fade.
    if (!welcomeWindow || welcomeClosing) return;
    welcomeClosing = true;
    if (welcomeClickMonitor) {
        if (ports_.clickMonitor) ports_.clickMonitor->removeGlobalClickMonitor(*welcomeClickMonitor);
        welcomeClickMonitor.reset();
    }
    WelcomePresenter* presenter = ports_.welcome;
    presenter->powerOffMonitor(true);
    const double wait = presenter->reduceMotion() ? 0.0 : Welcome::kPowerOffWaitSeconds;
    std::weak_ptr<AppDelegate> weak = weak_from_this();
    ports_.timers.postAfter(wait, [weak, presenter] {
        if (!weak.lock()) return;
        presenter->fade(0.0, Welcome::kFadeOutSeconds, [weak, presenter] {
            auto self = weak.lock();
            if (!self) return;
            presenter->close();
            // Cleared only after close(): until then showWelcomePanel() sees welcomeWindow and
            // will not build a second panel over the fading one.
            self->welcomeMonitor = false;
            self->welcomeWindow = false;
            self->welcomeClosing = false;
        });
    });
}
