// SPDX-License-Identifier: GPL-2.0-or-later
// The welcome panel: where it goes, how it comes and how it goes away.
#include "test_idle_host.hpp"

namespace {

// Checks the welcome panel on two levels. The layout tests pass plain rectangles to Welcome:
// edgeOf finds the item's side of the work area, fittingMonitorWidth picks a width for that side,
// and layout turns both into a frame with the monitor and caption inside. The panel tests launch
// an app in AroundHost, step its timers by hand and read back the trace, the placed frame and the
// subtitle. The button and work area must be set before the timer step that places the panel.
// Coordinates grow downwards, so a bottom edge is the larger y.
constexpr PanelSize kMonitor{460, 388.7};
// Narrower than the monitor, so the two get different left offsets in the 600 wide frame: (600 -
// 460) / 2 = 70 for the monitor and (600 - 420) / 2 = 90 for the caption.
constexpr PanelSize kCaption{420, 57};

TEST(WelcomeLayout, MonitorSize) {
    // Ties the height in kMonitor to the function that derives it from the width; the sums with
    // 388.7 below rest on this pair.
    EXPECT_DOUBLE_EQ(Welcome::monitorHeight(460), 388.7);
}

TEST(WelcomeLayout, PlacedUnderTheButtonWithinTheVisibleFrame) {
    const PanelRect screen{0, 24, 1920, 1056};
    // The expected x is written as the formula that decides it: the button's centre less half the
    // monitor (230), or a work area edge with a margin of 8.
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
        const WelcomeLayout l = Welcome::layout(c.button, c.visible, kMonitor, kCaption, Welcome::Edge::top);
        // The monitor's place is relative to the frame, so the sum is its place on the desktop.
        // The clamp acts on the monitor, not on the frame: near the right edge the centred x would
        // be 1900 - 230 = 1670, the limit gives 1452, and the frame then runs from 1382 to 1982,
        // past the screen's 1920.
        EXPECT_DOUBLE_EQ(l.frame.x + l.monitor.x, c.monitorX) << c.name;
        EXPECT_DOUBLE_EQ(l.frame.y, c.button.bottom() + 4) << c.name;
        EXPECT_DOUBLE_EQ(l.frame.width, 600) << c.name;
        // Caption 57, monitor 388.7 and 80 of spacing, 525.7 together. Of the 80, 10 lie between
        // monitor and caption, which leaves 70 below the caption.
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
        const WelcomeLayout l = Welcome::layout(c.button, c.visible, kMonitor, kCaption, Welcome::Edge::top);
        // With the icon's place unknown, the assumed button ends at 0 and the wish is y = 4, which
        // is raised to the work area's 28. On the second monitor 28 is raised to 40 in the same
        // way.
        EXPECT_DOUBLE_EQ(l.frame.y, c.y) << c.name;
    }
}

TEST(WelcomeLayout, AboveAStatusItemAtTheBottomOfTheScreen) {
    const PanelRect screen{0, 0, 1920, 1040}; // a panel of 40 at the bottom
    // The icon lies inside the desktop's own panel, below the work area's end at 1040.
    const PanelRect tray{1800, 1048, 24, 24};
    EXPECT_EQ(Welcome::edgeOf(tray, screen), Welcome::Edge::bottom);
    EXPECT_EQ(Welcome::edgeOf(PanelRect{1800, 0, 24, 24}, PanelRect{0, 28, 1920, 1052}), Welcome::Edge::top);
    // Without a work area there is nothing to compare with, and top is the fallback.
    EXPECT_EQ(Welcome::edgeOf(tray, std::nullopt), Welcome::Edge::top);
    const WelcomeLayout l = Welcome::layout(tray, screen, kMonitor, kCaption, Welcome::Edge::bottom);
    // Four above the icon would be 1048 - 4 = 1044, which is still inside the desktop's panel, so
    // the work area's bottom of 1040 limits it.
    EXPECT_DOUBLE_EQ(l.frame.bottom(), 1040); // not down over the desktop's panel
    const WelcomeLayout high =
        Welcome::layout(PanelRect{1800, 900, 24, 24}, screen, kMonitor, kCaption, Welcome::Edge::bottom);
    // Here 896 is already above 1040, so the gap of 4 to the item decides and no clamp is needed.
    EXPECT_DOUBLE_EQ(high.frame.bottom(), 900 - 4);
    // The horizontal rule is the same as for the top edge: centred would be 1812 - 230 = 1582, and
    // the right limit of 1452 takes over.
    EXPECT_DOUBLE_EQ(l.frame.x + l.monitor.x, 1920 - 460 - 8);
}

// An item outside the work area belongs to the side it lies beyond. One inside still has to get a
// side: the C:\> window touches both the top and the right edge and counts as top, and the tray at
// 1000 to 1024, 16 short of the bottom at 1040, counts as bottom.
TEST(WelcomeLayout, TheItemsSideOfTheWorkArea) {
    const PanelRect visible{0, 28, 1920, 1012}; // panels of 28 at the top and 40 at the bottom
    struct Case {
        const char* name;
        PanelRect button;
        Welcome::Edge edge;
        const char* subtitle;
    };
    const Case cases[] = {
        {"in a top panel",
         {1800, 2, 24, 24},
         Welcome::Edge::top,
         "Start it from C:\\> in the menu bar above."},
        {"in a bottom panel",
         {1800, 1050, 24, 24},
         Welcome::Edge::bottom,
         "Start it from C:\\> in the menu bar below."},
        {"in a left panel",
         {-30, 600, 24, 24},
         Welcome::Edge::left,
         "Start it from C:\\> in the menu bar on the left."},
        {"in a right panel",
         {1930, 600, 24, 24},
         Welcome::Edge::right,
         "Start it from C:\\> in the menu bar on the right."},
        // The C:\> window stands inside the work area, at its top right.
        {"the C:\\> window",
         {1844, 28, 76, 44},
         Welcome::Edge::top,
         "Start it from C:\\> in the menu bar above."},
        {"a tray over the work area, low",
         {1800, 1000, 24, 24},
         Welcome::Edge::bottom,
         "Start it from C:\\> in the menu bar below."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Welcome::edgeOf(c.button, visible), c.edge) << c.name;
        // The wording depends on the edge alone, so a wrong edge would also send the reader to the
        // wrong place on the screen.
        EXPECT_STREQ(Welcome::subtitleFor(Welcome::edgeOf(c.button, visible)), c.subtitle) << c.name;
    }
}

// When the tray does not tell where the icon is, the place is worked out from the strips the work
// area leaves free on the screen. The thickest strip wins: with 24 free at the top and 1080 - 1040
// = 40 at the bottom, the icon is put at the bottom. It is 24 square and touches the work area
// from outside, at the right end of a horizontal panel or the lower end of a vertical one.
TEST(WelcomeLayout, AnIconWhosePlaceTheTrayKeepsIsAtTheEndOfThePanel) {
    const PanelRect screen{0, 0, 1920, 1080};
    struct Case {
        const char* name;
        PanelRect visible;
        Welcome::Edge edge;
        PanelPoint corner; // the assumed icon's top left
    };
    const Case cases[] = {
        {"top panel", {0, 28, 1920, 1052}, Welcome::Edge::top, {1896, 4}},
        {"bottom panel", {0, 0, 1920, 1040}, Welcome::Edge::bottom, {1896, 1040}},
        {"left panel", {48, 0, 1872, 1080}, Welcome::Edge::left, {24, 1056}},
        {"right panel", {0, 0, 1872, 1080}, Welcome::Edge::right, {1872, 1056}},
        {"panels top and bottom, the bottom one taller",
         {0, 24, 1920, 1016},
         Welcome::Edge::bottom,
         {1896, 1040}},
        {"no panel", {0, 0, 1920, 1080}, Welcome::Edge::top, {1896, -24}},
    };
    for (const Case& c : cases) {
        const PanelRect b = Welcome::assumedButton(screen, c.visible);
        // The guess has to survive the round trip: edgeOf must read the same side back from the
        // assumed rectangle, since the layout and the subtitle follow from it. Without a panel the
        // icon goes above the screen, at y = -24, which reads as top.
        EXPECT_EQ(Welcome::edgeOf(b, c.visible), c.edge) << c.name;
        EXPECT_EQ((PanelPoint{b.x, b.y}), c.corner) << c.name;
    }
}

TEST(WelcomeLayout, BesideAnItemInASidePanel) {
    const double height = 57 + 388.7 + 80;
    const PanelRect left{48, 0, 1872, 1080}, right{0, 0, 1872, 1080};
    const WelcomeLayout l =
        Welcome::layout(PanelRect{12, 500, 24, 24}, left, kMonitor, kCaption, Welcome::Edge::left);
    EXPECT_DOUBLE_EQ(l.frame.x + l.monitor.x, 48 + 8) << "the monitor 8 inside the work area";
    // The monitor's middle, not the frame's, is level with the item's centre at 500 + 12 = 512, so
    // the frame starts at 512 - 194.35 = 317.65.
    EXPECT_DOUBLE_EQ(l.frame.y + 388.7 / 2, 512) << "level with the item";
    const WelcomeLayout r =
        Welcome::layout(PanelRect{1884, 1040, 24, 24}, right, kMonitor, kCaption, Welcome::Edge::right);
    EXPECT_DOUBLE_EQ(r.frame.x + r.monitor.x + 460, 1872 - 8);
    // Level with the item's centre at 1052, the frame would start at 857.65 and end at 1383.35. It
    // is moved up to start at 554.3 instead.
    EXPECT_DOUBLE_EQ(r.frame.bottom(), 1080) << "pulled up into the work area";
    EXPECT_DOUBLE_EQ(r.frame.height, height);
}

// At scale 2 a 1920 by 1080 monitor is 960 by 540: the panel's monitor shrinks until the whole
// panel fits the work area; where it fits, it keeps its 460.
TEST(WelcomeLayout, TheMonitorShrinksToFitASmallWorkArea) {
    struct Case {
        const char* name;
        std::optional<PanelRect> visible;
        std::optional<PanelRect> button; // none: a tray icon just above the work area's right end
        double width;
    };
    // Height is the usual limit. With the top panel at scale 2 the icon ends at 40, the gap takes
    // it to 44, and 540 - 44 - 57 - 80 leaves 359 for the monitor. Under the C:\> window it is 540
    // - 48 - 137 = 355, hence the narrower result. In the narrow case the width decides: 400 less
    // 8 on both sides is 384.
    const Case cases[] = {
        {"1080 lines", PanelRect{0, 28, 1920, 1052}, std::nullopt, 460},
        {"scale 2 with a top panel", PanelRect{0, 40, 960, 500}, std::nullopt, 420},
        // The C:\> window, 44 high, stands in the work area: the panel goes under it.
        {"scale 2 under the C:\\> window", PanelRect{0, 0, 960, 540}, PanelRect{884, 0, 76, 44}, 415},
        {"scale 2, panel at the bottom", PanelRect{0, 0, 960, 500}, PanelRect{936, 505, 24, 24}, 425},
        {"no screen", std::nullopt, std::nullopt, 460},
        {"narrow", PanelRect{0, 0, 400, 1000}, std::nullopt, 384},
        {"tiny: not below 200", PanelRect{0, 0, 300, 200}, std::nullopt, 200},
    };
    for (const Case& c : cases) {
        const PanelRect button = c.button ? *c.button
                                          : PanelRect{c.visible ? c.visible->right() - 24 : 0,
                                                      c.visible ? c.visible->y - 24 : 0, 24, 24};
        const Welcome::Edge edge = Welcome::edgeOf(button, c.visible);
        const double width = Welcome::fittingMonitorWidth(button, c.visible, kCaption, edge);
        EXPECT_DOUBLE_EQ(width, c.width) << c.name;
        // These cases have no fit to check: one has no work area, and at the lower limit of 200
        // the panel may be larger than the work area.
        if (!c.visible || width == 200) continue;
        const PanelSize monitor{width, Welcome::monitorHeight(width)};
        const WelcomeLayout l = Welcome::layout(button, c.visible, monitor, kCaption, edge);
        EXPECT_GE(l.frame.y, c.visible->y) << c.name;
        // The bottom is a sum of fractions such as 388.7, so it may pass the limit by a rounding
        // error.
        EXPECT_LE(l.frame.bottom(), c.visible->bottom() + 1e-9) << c.name;
        // Clear of the button: under it, or above it at the bottom.
        if (edge == Welcome::Edge::top) {
            EXPECT_GE(l.frame.y, button.bottom()) << c.name;
        }
        if (edge == Welcome::Edge::bottom) {
            EXPECT_LE(l.frame.bottom(), button.y) << c.name;
        }
    }
}

TEST(WelcomePanel, OnASmallScreenTheMonitorIsBuiltToFit) {
    AroundHost h;
    h.welcome.button = PanelRect{936, 10, 24, 24};
    h.welcome.visible = PanelRect{0, 40, 960, 500};
    h.launch();
    h.trace.clear();
    h.timers.advance(0.2);
    // The fitted build is the second entry of the trace here, whereas a panel that keeps 460 has
    // its build as the first.
    EXPECT_EQ(h.trace.at(1), "build 425 Welcome to Pelmora!");
    EXPECT_LE(h.welcome.placed.frame.bottom(), 540);
    EXPECT_GE(h.welcome.placed.frame.y, 40);
}

TEST(WelcomePanel, BesideATrayAtTheLeftTheCaptionSaysSo) {
    AroundHost h;
    h.welcome.button = PanelRect{12, 500, 24, 24};
    h.welcome.visible = PanelRect{48, 0, 1872, 1080};
    h.launch();
    h.timers.advance(0.2);
    EXPECT_EQ(h.welcome.subtitle, "Start it from C:\\> in the menu bar on the left.");
    // 70 is the monitor's offset in the frame, so this is the monitor's left side: 48 + 8 = 56.
    EXPECT_DOUBLE_EQ(h.welcome.placed.frame.x + 70, 56);
}

TEST(WelcomePanel, ShownFadedInAndSwitchedOn) {
    AroundHost h;
    h.launch();
    h.trace.clear();
    h.timers.advance(0.2);
    // The order matters: the panel is built and placed before it fades in, so it does not appear
    // elsewhere first. The last entry is the timer that dismisses it after 8 seconds.
    EXPECT_EQ(h.trace, (Trace{"build 460 Welcome to Pelmora!", "place", "fade 1 over 0.15",
                              "power on animated", "post after 8"}));
    EXPECT_EQ(h.welcome.subtitle, "Start it from C:\\> in the menu bar above.");
    EXPECT_TRUE(h.app->welcome().welcomeWindow());
    EXPECT_TRUE(h.app->welcome().welcomeMonitor());
    // One monitor for clicks elsewhere is installed with the panel; closing has to remove it
    // again.
    EXPECT_EQ(h.clicks.monitors.size(), 1u);
    // Hung 4 under the button, the monitor centred under it.
    EXPECT_DOUBLE_EQ(h.welcome.placed.frame.y, 28);
    // 70 for the monitor's offset and 230 for half its width give the monitor's centre, so the
    // frame starts at 1220.
    EXPECT_DOUBLE_EQ(h.welcome.placed.frame.x + 70 + 230, 1520);
}

TEST(WelcomePanel, AboveABottomTrayTheCaptionPointsDown) {
    AroundHost h;
    h.welcome.button = PanelRect{1800, 1048, 24, 24};
    h.welcome.visible = PanelRect{0, 0, 1920, 1040};
    h.launch();
    h.timers.advance(0.2);
    EXPECT_EQ(h.welcome.subtitle, "Start it from C:\\> in the menu bar below.");
    EXPECT_DOUBLE_EQ(h.welcome.placed.frame.bottom(), 1040);
}

// At login the tray comes moments after Pelmora: the panel waits for the item to settle and then
// goes where the item went.
TEST(WelcomePanel, WaitsForTheStatusItemToSettle) {
    AroundHost h;
    // Two further waits are asked for: the first look comes at 0.2, the next at 0.7, and the panel
    // is placed at 1.2.
    h.welcome.settles = {0.5, 0.5};
    h.launch();
    h.trace.clear();
    h.timers.advance(0.2);
    h.timers.advance(0.5);
    EXPECT_EQ(h.count("place"), 0);
    // The button moves during the last wait. A place read at launch or at the first look would put
    // the panel at the top with the wrong caption.
    h.welcome.button = PanelRect{1800, 1048, 24, 24}; // the tray came, at the bottom
    h.welcome.visible = PanelRect{0, 0, 1920, 1040};
    h.timers.advance(0.5);
    EXPECT_EQ(h.count("place"), 1);
    EXPECT_EQ(h.welcome.subtitle, "Start it from C:\\> in the menu bar below.");
    EXPECT_DOUBLE_EQ(h.welcome.placed.frame.bottom(), 1040);
}

TEST(WelcomePanel, WithoutAStatusButtonNothingIsShown) {
    AroundHost h;
    h.welcome.button.reset();
    h.launch();
    h.trace.clear();
    // Long enough for the first look and for a dismissal, had a panel been shown.
    h.run(10);
    EXPECT_EQ(h.count("place"), 0);
    EXPECT_FALSE(h.app->welcome().welcomeWindow());
    EXPECT_TRUE(h.clicks.monitors.empty());
}

TEST(WelcomePanel, EveryTriggerDismissesOnceWithTheMonitorSwitchedOffFirst) {
    const char* triggers[] = {"8 s", "panel click", "power button", "click elsewhere"};
    // The std::string copy makes the comparisons below compare text; with const char* they would
    // compare addresses.
    for (const std::string trigger : triggers) {
        AroundHost h;
        h.launch();
        h.timers.advance(0.2);
        h.trace.clear();
        if (trigger == "8 s") h.timers.advance(8);
        if (trigger == "panel click") h.welcome.onClick();
        if (trigger == "power button") h.welcome.onPowerButton();
        if (trigger == "click elsewhere") h.clicks.click();
        // From here to the end of the fade the window still exists but is marked as closing, which
        // is what makes further triggers do nothing.
        EXPECT_TRUE(h.app->welcome().welcomeClosing()) << trigger;
        EXPECT_TRUE(h.clicks.monitors.empty()) << trigger;
        // More clicks while the monitor goes dark change nothing.
        h.welcome.onClick();
        h.clicks.click();
        h.welcome.onPowerButton();
        // One power off and one timer, although the trigger was followed by three more. A second
        // pass would add another pair and start the fade twice.
        EXPECT_EQ(h.trace, (Trace{"power off animated", "post after 0.9"})) << trigger;
        h.timers.advance(0.9);
        EXPECT_EQ(h.trace.back(), "fade 0 over 0.25") << trigger;
        // The host holds back the end of the fade until the test reports it; the window and its
        // monitor are let go at that point, not when the fade starts.
        h.welcome.finishFade();
        EXPECT_EQ(h.trace.back(), "panel closed") << trigger;
        EXPECT_FALSE(h.app->welcome().welcomeWindow()) << trigger;
        EXPECT_FALSE(h.app->welcome().welcomeMonitor()) << trigger;
        EXPECT_FALSE(h.app->welcome().welcomeClosing()) << trigger;
        h.trace.clear();
        // The dismissal timer is not cancelled by an earlier click, so it still fires and must
        // cope with a panel that is gone.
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
    // Reduced motion changes the wait from 0.9 to 0 but keeps the same path through the timer, so
    // the fade starts at the next timer step and not inside the click.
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
    // Taken from the app itself, so the table stays right when the version changes.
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
        // The defaults are read during the launch and the step after it, so both keys must be
        // stored first.
        if (c.seenVersion) h.defaults.setText(WelcomeController::kWelcomeVersionKey, *c.seenVersion);
        if (c.relaunchedByUpdater) h.defaults.setBoolean(UpdateHooks::kRelaunchedKey, true);
        h.launch();
        h.timers.advance(0.2);
        EXPECT_EQ(h.app->welcome().welcomeWindow(), c.shown) << c.name;
        // The stored version is what makes the panel due: the updater's relaunch leaves 0.0.1 in
        // place, and the next ordinary launch still counts as a new version.
        EXPECT_EQ(h.defaults.text(WelcomeController::kWelcomeVersionKey), c.storedAfter) << c.name;
    }
}

TEST(WelcomePanel, NotOverARunningShowAndThenStillDue) {
    AroundHost h;
    h.launch();
    // The show starts after the launch but before the 0.2 second timer, so the panel finds it
    // running when its turn comes.
    h.app->show().enterDOS(); // a launch with --start
    h.timers.advance(0.2);
    EXPECT_FALSE(h.app->welcome().welcomeWindow());
    // Storing the version without showing the panel would lose it for good; left unset, the next
    // launch tries again.
    EXPECT_FALSE(h.defaults.text(WelcomeController::kWelcomeVersionKey));
}

TEST(WelcomePanel, ASecondLaunchPointsAtTheRunningInstance) {
    AroundHost h;
    // With the current version stored, the first launch shows nothing, so a window seen later must
    // come from the second request.
    h.defaults.setText(WelcomeController::kWelcomeVersionKey, AppDelegate::kVersion);
    h.launch();
    h.timers.advance(0.2);
    // Stops the test here, because a panel already up would let the last check pass for the wrong
    // reason.
    ASSERT_FALSE(h.app->welcome().welcomeWindow());
    h.app->handleLaunchRequest(LaunchRequest::none, true);
    EXPECT_TRUE(h.app->welcome().welcomeWindow());
}

} // namespace
