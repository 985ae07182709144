// SPDX-License-Identifier: GPL-2.0-or-later
// The welcome panel: where it goes, how it comes and how it goes away.
#include "test_idle_host.hpp"

namespace {

constexpr PanelSize kMonitor{460, 388.7};
constexpr PanelSize kCaption{420, 57};

TEST(WelcomeLayout, MonitorSize) {
    EXPECT_DOUBLE_EQ(Welcome::monitorHeight(460), 388.7);
}

TEST(WelcomeLayout, PlacedUnderTheButtonWithinTheVisibleFrame) {
    const PanelRect screen{0, 24, 1920, 1056};
    struct Case {
        const char* name;
        PanelRect button;
        std::optional<PanelRect> visible;
        double monitorX; // on the desktop
    };
    const Case cases[] = {
        {"centred under the button", {900, 0, 40, 24}, screen, 920 - 230},
        {"near the right edge", {1880, 0, 40, 24}, screen, 1920 - 460 - 8},
        {"near the left edge", {4, 0, 40, 24}, screen, 8},
        {"exactly at the left limit", {214, 0, 40, 24}, screen, 8},
        {"no screen: not clamped", {1880, 0, 40, 24}, std::nullopt, 1900 - 230},
        {"screen narrower than the monitor: the right edge wins",
         {100, 0, 40, 24},
         PanelRect{0, 24, 300, 1000},
         300 - 460 - 8},
        {"second screen to the left", {-40, 0, 40, 24}, PanelRect{-1280, 0, 1280, 1024}, -460 - 8},
    };
    for (const auto& c : cases) {
        const WelcomeLayout l = Welcome::layout(c.button, c.visible, kMonitor, kCaption, false);
        EXPECT_DOUBLE_EQ(l.frame.x + l.monitor.x, c.monitorX) << c.name;
        EXPECT_DOUBLE_EQ(l.frame.y, c.button.bottom() + 4) << c.name;
        EXPECT_DOUBLE_EQ(l.frame.width, 600) << c.name;
        EXPECT_DOUBLE_EQ(l.frame.height, 57 + 388.7 + 80) << c.name;
        EXPECT_EQ(l.monitor, (PanelPoint{70, 0})) << c.name;
        EXPECT_EQ(l.caption, (PanelPoint{90, 398.7})) << c.name; // centred, 10 under the monitor
    }
}

TEST(WelcomeLayout, InsideTheWorkAreaFromTopToBottom) {
    const double height = 57 + 388.7 + 80;
    struct Case {
        const char* name;
        PanelRect button;
        PanelRect visible;
        double y;
    };
    const Case cases[] = {
        {"under a button in a top panel", {1800, 0, 24, 24}, {0, 28, 1920, 1052}, 28},
        // A tray that keeps its icon's place to itself: the icon is assumed above the work area.
        {"icon place unknown", {1896, -24, 24, 24}, {0, 28, 1920, 1052}, 28},
        {"the second monitor's work area", {3700, 0, 24, 24}, {1920, 40, 1920, 1040}, 40},
        {"button low on the screen, panel below it", {1800, 400, 24, 24}, {0, 0, 1920, 800}, 800 - height},
        {"a screen lower than the panel: the top wins", {1800, 0, 24, 24}, {0, 28, 1920, 400}, 28},
    };
    for (const Case& c : cases) {
        const WelcomeLayout l = Welcome::layout(c.button, c.visible, kMonitor, kCaption, false);
        EXPECT_DOUBLE_EQ(l.frame.y, c.y) << c.name;
    }
}

TEST(WelcomeLayout, AboveAStatusItemAtTheBottomOfTheScreen) {
    const PanelRect screen{0, 0, 1920, 1040}; // a panel of 40 at the bottom
    const PanelRect tray{1800, 1048, 24, 24};
    EXPECT_TRUE(Welcome::panelAbove(tray, screen));
    EXPECT_FALSE(Welcome::panelAbove(PanelRect{1800, 0, 24, 24}, PanelRect{0, 28, 1920, 1052}));
    EXPECT_FALSE(Welcome::panelAbove(tray, std::nullopt));
    const WelcomeLayout l = Welcome::layout(tray, screen, kMonitor, kCaption, true);
    EXPECT_DOUBLE_EQ(l.frame.bottom(), 1040); // not down over the desktop's panel
    const WelcomeLayout high =
        Welcome::layout(PanelRect{1800, 900, 24, 24}, screen, kMonitor, kCaption, true);
    EXPECT_DOUBLE_EQ(high.frame.bottom(), 900 - 4);
    EXPECT_DOUBLE_EQ(l.frame.x + l.monitor.x, 1920 - 460 - 8);
}

TEST(WelcomePanel, ShownFadedInAndSwitchedOn) {
    AroundHost h;
    h.launch();
    h.trace.clear();
    h.timers.advance(0.2);
    EXPECT_EQ(h.trace, (Trace{"build 460 Welcome to Pelmora!", "place", "fade 1 over 0.15",
                              "power on animated", "post after 8"}));
    EXPECT_EQ(h.welcome.subtitle, "Start it any time from C:\\> above.");
    EXPECT_TRUE(h.app->welcomeWindow);
    EXPECT_TRUE(h.app->welcomeMonitor);
    EXPECT_EQ(h.clicks.monitors.size(), 1u);
    // Hung 4 under the button, the monitor centred under it.
    EXPECT_DOUBLE_EQ(h.welcome.placed.frame.y, 28);
    EXPECT_DOUBLE_EQ(h.welcome.placed.frame.x + 70 + 230, 1520);
}

TEST(WelcomePanel, AboveABottomTrayTheCaptionPointsDown) {
    AroundHost h;
    h.welcome.button = PanelRect{1800, 1048, 24, 24};
    h.welcome.visible = PanelRect{0, 0, 1920, 1040};
    h.launch();
    h.timers.advance(0.2);
    EXPECT_EQ(h.welcome.subtitle, "Start it any time from C:\\> below.");
    EXPECT_DOUBLE_EQ(h.welcome.placed.frame.bottom(), 1040);
}

TEST(WelcomePanel, WithoutAStatusButtonNothingIsShown) {
    AroundHost h;
    h.welcome.button.reset();
    h.launch();
    h.trace.clear();
    h.run(10);
    EXPECT_EQ(h.count("place"), 0);
    EXPECT_FALSE(h.app->welcomeWindow);
    EXPECT_TRUE(h.clicks.monitors.empty());
}

TEST(WelcomePanel, EveryTriggerDismissesOnceWithTheMonitorSwitchedOffFirst) {
    const char* triggers[] = {"8 s", "panel click", "power button", "click elsewhere"};
    for (const std::string trigger : triggers) {
        AroundHost h;
        h.launch();
        h.timers.advance(0.2);
        h.trace.clear();
        if (trigger == "8 s") h.timers.advance(8);
        if (trigger == "panel click") h.welcome.onClick();
        if (trigger == "power button") h.welcome.onPowerButton();
        if (trigger == "click elsewhere") h.clicks.click();
        EXPECT_TRUE(h.app->welcomeClosing) << trigger;
        EXPECT_TRUE(h.clicks.monitors.empty()) << trigger;
        // More clicks while the monitor goes dark change nothing.
        h.welcome.onClick();
        h.clicks.click();
        h.welcome.onPowerButton();
        EXPECT_EQ(h.trace, (Trace{"power off animated", "post after 0.9"})) << trigger;
        h.timers.advance(0.9);
        EXPECT_EQ(h.trace.back(), "fade 0 over 0.25") << trigger;
        h.welcome.finishFade();
        EXPECT_EQ(h.trace.back(), "panel closed") << trigger;
        EXPECT_FALSE(h.app->welcomeWindow) << trigger;
        EXPECT_FALSE(h.app->welcomeMonitor) << trigger;
        EXPECT_FALSE(h.app->welcomeClosing) << trigger;
        h.trace.clear();
        h.timers.advance(10); // the 8-second timer finds no panel
        EXPECT_EQ(h.count("power off animated"), 0) << trigger;
    }
}

TEST(WelcomePanel, ReduceMotionFadesOutAtOnce) {
    AroundHost h;
    h.welcome.reduce = true;
    h.launch();
    h.timers.advance(0.2);
    h.trace.clear();
    h.welcome.onClick();
    EXPECT_EQ(h.trace, (Trace{"power off animated", "post after 0"}));
    h.timers.advance(0);
    EXPECT_EQ(h.trace.back(), "fade 0 over 0.25");
}

} // namespace

namespace {

TEST(WelcomePanel, ShownAtTheFirstLaunchAndAfterAnUpdateNotAtEveryLogin) {
    struct Case {
        const char* name;
        std::optional<std::string> seenVersion; // stored before the launch
        bool relaunchedByUpdater;
        bool shown;
        std::optional<std::string> storedAfter;
    };
    const std::string now = AppDelegate::kVersion;
    const Case cases[] = {
        {"first launch", std::nullopt, false, true, now},
        {"same version again", now, false, false, now},
        {"a new version", "0.0.1", false, true, now},
        // The updater's relaunch shows nothing and leaves the panel to the next ordinary launch.
        {"relaunched by the updater", "0.0.1", true, false, "0.0.1"},
    };
    for (const Case& c : cases) {
        AroundHost h;
        if (c.seenVersion) h.defaults.setText(AppDelegate::kWelcomeVersionKey, *c.seenVersion);
        if (c.relaunchedByUpdater) h.defaults.setBoolean(AppDelegate::kRelaunchedKey, true);
        h.launch();
        h.timers.advance(0.2);
        EXPECT_EQ(h.app->welcomeWindow, c.shown) << c.name;
        EXPECT_EQ(h.defaults.text(AppDelegate::kWelcomeVersionKey), c.storedAfter) << c.name;
    }
}

TEST(WelcomePanel, NotOverARunningShowAndThenStillDue) {
    AroundHost h;
    h.launch();
    h.app->enterDOS(); // a launch with --start
    h.timers.advance(0.2);
    EXPECT_FALSE(h.app->welcomeWindow);
    EXPECT_FALSE(h.defaults.text(AppDelegate::kWelcomeVersionKey));
}

TEST(WelcomePanel, ASecondLaunchPointsAtTheRunningInstance) {
    AroundHost h;
    h.defaults.setText(AppDelegate::kWelcomeVersionKey, AppDelegate::kVersion);
    h.launch();
    h.timers.advance(0.2);
    ASSERT_FALSE(h.app->welcomeWindow);
    h.app->handleLaunchRequest(LaunchRequest::none, true);
    EXPECT_TRUE(h.app->welcomeWindow);
}

} // namespace
