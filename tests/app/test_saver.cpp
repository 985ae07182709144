// SPDX-License-Identifier: GPL-2.0-or-later
// The screen-saver block, the display-off rule and the video detection, in host virtual time.
#include "LogText.hpp"
#include "test_idle_host.hpp"

namespace {

// The hold stands while there is something to protect, auto-start on or a show running, with the
// displays awake and the session unlocked, until the idle time reaches the display-sleep minutes.
// Ten minutes make 600 s: 599 keeps the hold, 600 drops it and asks once for the display to go
// off. A video keeps it past that point, and 0 minutes means no limit.
TEST(ScreenSaverBlock, DecisionTable) {
    struct Case {
        const char* name;
        bool asleep, locked, show;
        int idleTimeout, displayMinutes;
        double anyIdle; // seconds since the last input of any kind
        bool video;
        bool held;
        int switchedOff;
    };
    const Case cases[] = {
        {"auto-start on, awake", false, false, false, 300, 0, 10, false, true, 0},
        {"displays asleep", true, false, false, 300, 0, 10, false, false, 0},
        {"screen locked", false, true, false, 300, 0, 10, false, false, 0},
        {"locked during a show", false, true, true, 0, 0, 10, false, false, 0},
        {"manual start, no show", false, false, false, 0, 10, 900, false, false, 0},
        {"manual start, show", false, false, true, 0, 0, 10, false, true, 0},
        {"below the display-sleep time", false, false, false, 300, 10, 599, false, true, 0},
        {"at the display-sleep time", false, false, false, 300, 10, 600, false, false, 1},
        {"display sleep never", false, false, false, 300, 0, 99999, false, true, 0},
        {"a video keeps the display on", false, false, false, 300, 10, 900, true, true, 0},
    };
    for (const auto& c : cases) {
        AroundHost h;
        h.display.minutes = c.displayMinutes;
        h.defaults.setInteger(IdleMonitor::kIdleTimeoutKey, c.idleTimeout);
        h.launch();
        if (c.show) h.app->menuStartDOS();
        if (c.video) h.inhibitors.playVideo("Film Player");
        h.timers.now += c.anyIdle; // nobody touched anything meanwhile
        if (c.asleep) h.watcher.fire(SessionEvent::screensDidSleep);
        if (c.locked) h.watcher.fire(SessionEvent::screenLocked);
        // The sleep and lock events may already have led to a check, so the count starts again and
        // measures only the explicit one below.
        h.display.switchedOff = 0;
        h.app->screenSaver().forgetDisplaySleepMinutes(); // read the minutes afresh
        h.app->screenSaver().updateScreenSaverBlock();
        EXPECT_EQ(h.app->screenSaver().screenSaverAssertion().has_value(), c.held) << c.name;
        EXPECT_EQ(h.display.switchedOff, c.switchedOff) << c.name;
    }
}

TEST(ScreenSaverBlock, OneSwitchOffPerIdleStretch) {
    // Auto-start after 5 min, display sleep after 10, nobody there.
    AroundHost h;
    h.display.minutes = 10;
    h.launch();
    EXPECT_TRUE(h.app->screenSaver().screenSaverAssertion());
    // The show starts after about 300 s without input and does not restart the idle count: 290 s
    // more make 590, still short of 600. The next 10 s reach the limit, which ends the show, drops
    // the hold and asks once.
    ASSERT_TRUE(h.runUntilShow(400));
    h.run(290);
    EXPECT_TRUE(h.app->isInFullscreen());
    EXPECT_EQ(h.display.switchedOff, 0);
    h.run(10); // 600 s idle
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_FALSE(h.app->screenSaver().screenSaverAssertion());
    EXPECT_EQ(h.display.switchedOff, 1);
    // The idle time stays over the limit for another hour, so a request tied to the limit alone
    // would be repeated at later checks.
    h.run(3600);
    EXPECT_EQ(h.display.switchedOff, 1);

    // Back, then away again: a second stretch, a second request.
    h.idle.move();
    h.run(5);
    EXPECT_TRUE(h.app->screenSaver().screenSaverAssertion());
    // 5 + 585 = 590 s since the movement, so the count must not change yet; the next 15 s pass
    // 600.
    h.run(585);
    EXPECT_EQ(h.display.switchedOff, 1);
    h.run(15);
    EXPECT_EQ(h.display.switchedOff, 2);
}

TEST(ScreenSaverBlock, TheShowEndedByTheRuleMakesExactlyOneRequest) {
    // The show end runs the check from inside: with auto-start on that inner check asks, with
    // auto-start off the outer one does.
    for (int idleTimeout : {300, 0}) {
        AroundHost h;
        h.display.minutes = 10;
        h.defaults.setInteger(IdleMonitor::kIdleTimeoutKey, idleTimeout);
        h.launch();
        h.app->menuStartDOS();
        // 600 s reach the limit, and the 5 s on top leave room for one more periodic check, in
        // which a doubled request would show.
        h.run(605);
        EXPECT_FALSE(h.app->isInFullscreen()) << idleTimeout;
        EXPECT_EQ(h.display.switchedOff, 1) << idleTimeout;
        EXPECT_FALSE(h.app->screenSaver().screenSaverAssertion()) << idleTimeout;
    }
}

TEST(ScreenSaverBlock, ARefusedHoldIsNotKeptAndIsAskedForAgain) {
    DebugLogTap log;
    AroundHost h;
    h.inhibitor.grants = false;
    h.launch();
    EXPECT_FALSE(h.app->screenSaver().screenSaverAssertion());
    // The count after launch is the baseline: with a check every 5 s, the 10 s that follow add two
    // requests.
    const int asked = h.inhibitor.asked;
    h.run(10);
    EXPECT_EQ(h.inhibitor.asked, asked + 2);
    EXPECT_FALSE(h.app->screenSaver().screenSaverAssertion());
    // Nothing is logged as held; the refusal is said once, not every 5 s.
    EXPECT_EQ(log.starting("Desktop screen saver blocked"), 0);
    EXPECT_EQ(log.starting("Desktop screen saver could not be blocked"), 1);
    h.inhibitor.grants = true;
    h.run(5);
    ASSERT_TRUE(h.app->screenSaver().screenSaverAssertion());
    EXPECT_EQ(log.count("Desktop screen saver blocked (inhibit cookie 41)"), 1);
    // Once granted, the same hold is kept: a minute of checks asks for no second one and releases
    // none.
    const int held = h.inhibitor.asked;
    h.run(60);
    EXPECT_EQ(h.inhibitor.asked, held); // a hold is asked for once
    EXPECT_EQ(h.count("uninhibit " + std::to_string(*h.app->screenSaver().screenSaverAssertion())), 0);
}

// The minutes are cached: launch reads them, checks up to 55 s reuse the value and the one at 60 s
// reads again. With auto-start off and no show there is no hold to decide about, so 300 s pass
// without a read.
TEST(ScreenSaverBlock, DisplaySleepMinutesAreReadAtMostOnceAMinute) {
    AroundHost h;
    h.launch();
    EXPECT_EQ(h.display.reads, 1);
    h.run(55);
    EXPECT_EQ(h.display.reads, 1);
    h.run(5);
    EXPECT_EQ(h.display.reads, 2);

    // Not at all while nothing is to be held.
    AroundHost manual;
    manual.defaults.setInteger(IdleMonitor::kIdleTimeoutKey, 0);
    manual.launch();
    manual.run(300);
    EXPECT_EQ(manual.display.reads, 0);
}

// The video is already playing at launch, and a minute of checks logs it once. A switch to another
// video counts as continued playing, so videoEndedAt stays empty until a check finds none; with a
// check every 5 s the stamp is at most that old.
TEST(VideoDetection, ReportedOnceAndItsEndIsStamped) {
    const std::string marker = "Film Player";
    DebugLogTap log;
    AroundHost h;
    h.inhibitors.playVideo(marker);
    h.launch();
    h.run(60);
    EXPECT_EQ(h.app->screenSaver().videoKeepsDisplayOn(), marker + ": Playing a video");
    EXPECT_EQ(log.count("Video playing (" + marker + ": Playing a video): no auto-start, display stays on"),
              1);
    EXPECT_FALSE(h.app->screenSaver().videoEndedAt());

    h.inhibitors.playVideo(marker + "-other", 4000); // another one is found first
    h.run(5);
    EXPECT_EQ(h.app->screenSaver().videoKeepsDisplayOn(), marker + "-other: Playing a video");
    EXPECT_FALSE(h.app->screenSaver().videoEndedAt());

    h.inhibitors.stopVideo();
    h.run(5);
    EXPECT_FALSE(h.app->screenSaver().videoKeepsDisplayOn());
    ASSERT_TRUE(h.app->screenSaver().videoEndedAt());
    EXPECT_LE(h.timers.now - *h.app->screenSaver().videoEndedAt(), 5.0);
}

// A logind entry counts when idle is a whole item of its colon-separated list, the mode is block
// and the process is neither ours nor the session manager. So sleep:idle counts and idler does
// not. Among several logind entries the lowest pid wins, and they come before GNOME's.
TEST(VideoDetection, WhatCountsAsAnotherProgramsVideo) {
    constexpr std::uint32_t own = 777, sessionManager = 900;
    using Source = SessionInhibitor::Source;
    const auto logind = [](std::string what, std::string mode, std::uint32_t pid, std::string who = "mpv",
                           std::string why = "Playing") {
        SessionInhibitor e;
        e.source = Source::logind;
        e.what = std::move(what);
        e.mode = std::move(mode);
        e.pid = pid;
        e.who = std::move(who);
        e.why = std::move(why);
        return e;
    };
    // These entries are given no pid, so our own hold has to be recognised by its text. Flag 8
    // marks an idle inhibitor and 4 a suspend one: 8 | 4 counts, 4 alone does not.
    const auto gnome = [](std::uint32_t flags, std::string who, std::string why) {
        SessionInhibitor e;
        e.source = Source::gnomeSession;
        e.flags = flags;
        e.who = std::move(who);
        e.why = std::move(why);
        return e;
    };
    struct Case {
        const char* name;
        std::vector<SessionInhibitor> entries;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"an idle block", {logind("sleep:idle", "block", 500)}, "mpv: Playing"},
        {"sleep only", {logind("sleep:shutdown", "block", 500)}, std::nullopt},
        {"idle as a prefix only", {logind("idler", "block", 500)}, std::nullopt},
        {"a delay lock", {logind("idle", "delay", 500)}, std::nullopt},
        {"our own process", {logind("idle", "block", own)}, std::nullopt},
        {"the session manager's mirror",
         {logind("idle", "block", sessionManager, "GNOME", "user session inhibited")},
         std::nullopt},
        {"the lower process wins",
         {logind("idle", "block", 900 + 1, "late"), logind("idle", "block", 300, "early")},
         "early: Playing"},
        {"GNOME idle flag", {gnome(8 | 4, "Web Browser", "video-playing")}, "Web Browser: video-playing"},
        {"GNOME suspend only", {gnome(4, "Backup", "copying")}, std::nullopt},
        {"our hold passed on by the screen saver service",
         {gnome(8, "Pelmora", "Pelmora keeps the screen saver away")},
         std::nullopt},
        {"another program's logind lock before GNOME's list",
         {gnome(8, "Web Browser", "video"), logind("idle", "block", 1200, "vlc", "film")},
         "vlc: film"},
        {"no name", {logind("idle", "block", 321, "", "")}, "pid 321: ?"},
        {"control characters",
         {logind("idle", "block", 5, "evil\nline", "red\x1b[31m\x7f")},
         "evil?line: red?[31m?"},
    };
    for (const auto& c : cases) {
        SessionInhibitors list;
        list.entries = c.entries;
        list.sessionManagerPid = sessionManager;
        EXPECT_EQ(ScreenSaverHold::describeOtherIdleInhibitor(list, own), c.expected) << c.name;
    }
}

// Valid UTF-8 text passes through. A control character becomes one question mark however many
// bytes it takes, so C2 85 gives one, while malformed input gives one for each bad byte: C0 AF
// gives two and the surrogate ED A0 80 three.
TEST(VideoDetection, CleaningKeepsTextAndReplacesWhatCouldForgeALine) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"Vid\xC3\xA9o \xE2\x96\xB6", "Vid\xC3\xA9o \xE2\x96\xB6"}, // accents and symbols stay
        {"a\r\nb\tc", "a??b?c"},
        {"next\xC2\x85line", "next?line"}, // C1 control
        {"broken \xC3", "broken ?"},       // cut sequence
        {"\xC0\xAF overlong", "?? overlong"},
        {"\xED\xA0\x80 surrogate", "??? surrogate"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanForLog(c.in), c.out) << c.in;
}

} // namespace
