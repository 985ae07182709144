// SPDX-License-Identifier: GPL-2.0-or-later
// The idle monitor and the sleep, wake and lock watchers, in host virtual time.
#include "test_idle_host.hpp"

namespace {

TEST(IdleMonitor, StartsOnlyWhenTheIdleTimeIsStrictlyOverTheTimeout) {
    // The checks run at 5, 10, 15 ... s after launch.
    struct Case {
        double lastInput;
        double startsAt;
    };
    const Case cases[] = {
        {0.5, 305}, // 304.5 s idle at the first check past the timeout
        {4.9, 305}, // 300.1 s
        {5.0, 310}, // exactly 300 s at 305 does not start
        {7.0, 310}, // 303 s
    };
    for (const auto& c : cases) {
        AroundHost h;
        h.launch();
        h.run(c.lastInput);
        h.idle.move();
        const auto started = h.runUntilShow(400);
        ASSERT_TRUE(started) << c.lastInput;
        EXPECT_EQ(*started, c.startsAt) << c.lastInput;
        EXPECT_GE(*started - c.lastInput, 300.0);
        EXPECT_LE(*started - c.lastInput, 306.0);
    }
}

TEST(IdleMonitor, ManualOnlyRunsNoCheck) {
    for (const char* stored : {"0", "-5"}) {
        AroundHost h;
        h.defaults.values[IdleMonitor::kIdleTimeoutKey] = stored;
        h.launch();
        EXPECT_FALSE(h.app->idle().monitoring()) << stored;
        EXPECT_FALSE(h.runUntilShow(4000)) << stored;
    }
}

TEST(IdleMonitor, OnlyMovementAndKeysCountAsUse) {
    struct Case {
        const char* input;
        bool apartKnown; // the desktop tells movement and keys from other input
        bool starts;     // within 400 s of input every 10 s
    };
    const Case cases[] = {
        {"click", true, true},
        {"move", true, false},
        {"key", true, false},
        {"click", false, false}, // without the distinction every input counts
    };
    for (const auto& c : cases) {
        AroundHost h;
        h.idle.apartKnown = c.apartKnown;
        h.launch();
        bool started = false;
        for (int i = 0; i < 40 && !started; ++i) {
            const std::string input = c.input;
            if (input == "click") h.idle.click();
            if (input == "move") h.idle.move();
            if (input == "key") h.idle.key();
            started = h.runUntilShow(10).has_value();
        }
        EXPECT_EQ(started, c.starts) << c.input << " apart " << c.apartKnown;
    }
}

TEST(IdleMonitor, UnknownIdleTimeNeverStarts) {
    AroundHost h;
    h.idle.anyKnown = false;
    h.idle.apartKnown = false;
    h.launch();
    EXPECT_FALSE(h.runUntilShow(1000));
    h.app->menuStartDOS(); // the menu still starts it
    EXPECT_TRUE(h.app->isInFullscreen());
}

TEST(IdleMonitor, DisplaysAsleepEndTheShowAndTheIdleTimeCountsFromTheWake) {
    AroundHost h;
    h.launch();
    ASSERT_TRUE(h.runUntilShow(400));
    h.trace.clear();
    h.watcher.fire(SessionEvent::screensDidSleep);
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_TRUE(h.app->idle().screensAsleep());
    EXPECT_EQ(h.count("lock logind"), 1); // ended with its lock on exit
    EXPECT_FALSE(h.runUntilShow(2000));   // asleep: no show, though nobody touches anything

    h.watcher.fire(SessionEvent::screensDidWake);
    const double wokeAt = h.timers.now;
    EXPECT_FALSE(h.app->idle().screensAsleep());
    const auto started = h.runUntilShow(400);
    ASSERT_TRUE(started);
    EXPECT_GT(*started - wokeAt, 300.0);
    EXPECT_LE(*started - wokeAt, 306.0);
}

TEST(IdleMonitor, SystemSleepEndsTheShowButLeavesTheDisplaysAwake) {
    AroundHost h;
    h.launch();
    h.app->menuStartDOS();
    h.watcher.fire(SessionEvent::willSleep);
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_FALSE(h.app->idle().screensAsleep());
    h.run(100);
    h.watcher.fire(SessionEvent::didWake);
    EXPECT_EQ(h.app->idle().screensWokeAt(), h.timers.now);
    const double wokeAt = h.timers.now;
    const auto started = h.runUntilShow(400);
    ASSERT_TRUE(started);
    EXPECT_GT(*started - wokeAt, 300.0);
}

TEST(IdleMonitor, AVideoHoldsTheShowBackAndTheIdleTimeCountsFromItsEnd) {
    AroundHost h;
    h.inhibitors.playVideo("Film Player");
    h.launch();
    EXPECT_FALSE(h.runUntilShow(3600));
    EXPECT_EQ(h.app->screenSaver().videoKeepsDisplayOn(), "Film Player: Playing a video");

    h.inhibitors.stopVideo();
    h.run(5); // the next check sees it gone
    ASSERT_TRUE(h.app->screenSaver().videoEndedAt());
    const double endedAt = *h.app->screenSaver().videoEndedAt();
    EXPECT_FALSE(h.app->screenSaver().videoKeepsDisplayOn());
    const auto started = h.runUntilShow(400);
    ASSERT_TRUE(started);
    EXPECT_GT(*started - endedAt, 300.0);
    EXPECT_LE(*started - endedAt, 306.0);
}

TEST(IdleMonitor, NoShowStartsOnceTheDisplayIsDueToGoDark) {
    // Display sleep after 10 min, auto-start after 30: starting at 30 min would only be ended by
    // the display-off rule 5 s later, again and again.
    AroundHost h;
    h.defaults.setInteger(IdleMonitor::kIdleTimeoutKey, 1800);
    h.display.minutes = 10;
    h.launch();
    EXPECT_FALSE(h.runUntilShow(4000));
    EXPECT_EQ(h.count("enterDOS"), 0);
    EXPECT_EQ(h.display.switchedOff, 1);

    // The same with display sleep off starts at 30 min.
    AroundHost never;
    never.defaults.setInteger(IdleMonitor::kIdleTimeoutKey, 1800);
    never.launch();
    const auto started = never.runUntilShow(4000);
    ASSERT_TRUE(started);
    EXPECT_EQ(*started, 1805);
}

TEST(IdleMonitor, ShowEndedByTheDisplayOffRuleIsNotStartedAgain) {
    AroundHost h;
    h.display.minutes = 10;
    h.launch();
    ASSERT_TRUE(h.runUntilShow(400)); // after 5 min
    int ends = 0;
    for (int i = 0; i < 3600; ++i) {
        const bool before = h.app->isInFullscreen();
        h.run(1);
        if (before && !h.app->isInFullscreen()) ++ends;
        ASSERT_FALSE(!before && h.app->isInFullscreen()) << "restarted at " << h.timers.now;
    }
    EXPECT_EQ(ends, 1);
}

TEST(Watchers, LockAndUnlockFollowTheSessionAndTheBlock) {
    AroundHost h;
    h.launch();
    ASSERT_TRUE(h.app->screenSaver().screenSaverAssertion());
    h.trace.clear();
    h.watcher.fire(SessionEvent::screenLocked);
    EXPECT_TRUE(h.app->idle().screenLocked());
    EXPECT_FALSE(h.app->screenSaver().screenSaverAssertion());
    EXPECT_EQ(h.trace, (Trace{"uninhibit 41"}));
    h.trace.clear();
    h.watcher.fire(SessionEvent::screenUnlocked);
    EXPECT_FALSE(h.app->idle().screenLocked());
    EXPECT_EQ(h.app->screenSaver().screenSaverAssertion(), 42u);
    EXPECT_EQ(h.trace, (Trace{"inhibit Pelmora: Pelmora keeps the screen saver away"}));
}

TEST(Watchers, AfterTheDelegateIsGoneEventsDoNothing) {
    AroundHost h;
    h.launch();
    auto handler = h.watcher.handler;
    h.app.reset();
    handler(SessionEvent::screensDidWake);
    handler(SessionEvent::screensDidSleep);
    h.run(30); // and its timers find nobody
}

} // namespace
