// SPDX-License-Identifier: GPL-2.0-or-later
// Locking the screen at EXIT through the session's lockers, the show kept away from a locker that
// holds the screen, and a show whose keyboard grab is refused; in host virtual time.
#include "ScreenLock.hpp"
#include "test_idle_host.hpp"

namespace {

struct LockerSpec {
    std::optional<bool> takes = true;
    double answersAfter = 0;
    std::optional<double> locksAfter = 0;
    bool hasState = true;
    int handsTo = -1; // the locker (by place) it hands the lock to
};

TEST(ScreenLockSequence, TriesEachLockerUntilOneShowsTheScreenLocked) {
    struct Case {
        const char* what;
        std::vector<LockerSpec> lockers;
        std::optional<std::string> lockedBy;
        double doneAt;
        int asked; // how many lockers got the request
    };
    const LockerSpec locks{}, refuses{false}, neverLocks{true, 0, std::nullopt},
        silent{std::nullopt, 0, std::nullopt}, slow{true, 0, 1.5}, slowAnswer{true, 0.5, 0.8},
        stateless{true, 0, std::nullopt, false}, statelessRefuses{false, 0, std::nullopt, false},
        // mate-screensaver: Lock never answers, the screen locks all the same.
        silentLocks{std::nullopt, 0, 0.7},
        // KDE's: Lock answers only once the lock is up.
        answersOnceLocked{true, 2.0, 1.0},
        // A locker that refuses the request itself but shows the lock another hands it.
        lockedByAnother{false, 0, 0.3}, statelessHandsOn{true, 0, std::nullopt, false, 0};
    const Case cases[] = {
        {"the first locks", {locks, locks}, "l0", 0, 1},
        {"a refusal moves on at once", {refuses, locks}, "l1", 0, 2},
        {"taken but never shown locked", {neverLocks, locks}, "l1", 5, 2},
        {"no answer and no lock", {silent, locks}, "l1", 5, 2},
        {"no answer, yet locked", {silentLocks, locks}, "l0", 0.7, 1},
        {"an answer only once locked", {answersOnceLocked, locks}, "l0", 1.0, 1},
        {"confirmed late but in time", {slow, locks}, "l0", 1.5, 1},
        {"an answer that takes a while", {slowAnswer, locks}, "l0", 0.8, 1},
        {"a command without a state is not taken at its word", {refuses, stateless}, std::nullopt, 5, 2},
        {"a command confirmed by the locker it handed the lock to",
         {lockedByAnother, statelessHandsOn},
         "l0",
         0.5,
         2},
        {"a command that failed", {statelessRefuses, locks}, "l1", 0, 2},
        {"none locks", {refuses, neverLocks, silent}, std::nullopt, 10, 3},
        {"no lockers at all", {}, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        Trace trace;
        FakeTimers timers(trace);
        std::vector<std::unique_ptr<FakeLockPath>> paths;
        std::vector<ScreenLockPath*> order;
        for (const LockerSpec& spec : c.lockers) {
            paths.push_back(
                std::make_unique<FakeLockPath>("l" + std::to_string(paths.size()), trace, timers));
            paths.back()->takes = spec.takes;
            paths.back()->answersAfter = spec.answersAfter;
            paths.back()->locksAfter = spec.locksAfter;
            paths.back()->hasState = spec.hasState;
            paths.back()->staysLocked = true;
            order.push_back(paths.back().get());
        }
        for (std::size_t i = 0; i < c.lockers.size(); ++i)
            if (c.lockers[i].handsTo >= 0) paths[i]->handsTo = paths.at(c.lockers[i].handsTo).get();
        std::optional<std::optional<std::string>> result;
        double doneAt = -1;
        auto sequence = ScreenLockSequence::start(order, timers, [&](std::optional<std::string> by) {
            result = by;
            doneAt = timers.now;
        });
        timers.advance(30);
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(*result, c.lockedBy) << c.what;
        EXPECT_NEAR(doneAt, c.doneAt, 1e-6) << c.what;
        EXPECT_EQ(std::count_if(trace.begin(), trace.end(), [](auto& t) { return t.rfind("lock ", 0) == 0; }),
                  c.asked)
            << c.what;
        EXPECT_TRUE(sequence->finished()) << c.what;
    }
}

TEST(ScreenLockSequence, ALockerLeftBehindIsNoLongerAsked) {
    Trace trace;
    FakeTimers timers(trace);
    FakeLockPath late("late", trace, timers), next("next", trace, timers);
    late.answersAfter = 6; // after its 5 s
    late.locksAfter = std::nullopt;
    next.locksAfter = std::nullopt;
    next.takes = false;
    int done = 0;
    std::optional<std::string> by = "unset";
    auto sequence = ScreenLockSequence::start({&late, &next}, timers, [&](std::optional<std::string> b) {
        ++done;
        by = b;
    });
    timers.advance(5.05);
    const int asked = late.stateQueries;
    EXPECT_GT(asked, 0);
    timers.advance(10);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(by, std::nullopt);
    EXPECT_EQ(late.stateQueries, asked);
}

TEST(LockerCheck, TheFirstLockerThatHoldsTheScreenAnswers) {
    struct Case {
        std::vector<LockerState> states;
        std::vector<bool> answers;
        std::optional<std::string> holder;
        double answeredAt;
    };
    using S = LockerState;
    const Case cases[] = {
        {{S::inactive, S::unknown}, {true, true}, std::nullopt, 0},
        {{S::inactive, S::active}, {true, true}, "l1", 0},
        {{S::locked, S::active}, {true, true}, "l0", 0},
        {{S::unknown, S::locked}, {true, true}, "l1", 0},
        // A locker that never answers is not waited for longer than a second.
        {{S::locked, S::inactive}, {false, true}, std::nullopt, 1},
        {{S::inactive, S::active}, {false, true}, "l1", 1},
        {{}, {}, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        Trace trace;
        FakeTimers timers(trace);
        std::vector<std::unique_ptr<FakeLockPath>> paths;
        std::vector<ScreenLockPath*> order;
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            paths.push_back(std::make_unique<FakeLockPath>("l" + std::to_string(i), trace, timers));
            paths.back()->before = c.states[i];
            paths.back()->answersState = c.answers[i];
            order.push_back(paths.back().get());
        }
        std::optional<std::optional<std::string>> result;
        double at = -1;
        LockerCheck::anyActive(order, timers, [&](std::optional<std::string> holder) {
            result = holder;
            at = timers.now;
        });
        timers.advance(5);
        ASSERT_TRUE(result);
        EXPECT_EQ(*result, c.holder);
        EXPECT_EQ(at, c.answeredAt);
    }
}

// The show on the delegate, with the lockers of a desktop.
struct LockHost : AroundHost {
    DebugLogTap log;
    FakeLockPath& logind() { return locker.path(0); }
    void startShow() {
        launch();
        app->menuStartDOS();
        ASSERT_TRUE(app->isInFullscreen());
        trace.clear();
    }
    double windowOutAt = -1;
    void watchWindow() {
        presentation.onWindowOut = [this] { windowOutAt = timers.now; };
    }
};

TEST(LockOnExit, TheWindowStaysUpBlackUntilTheLockerCoversItOrFiveSeconds) {
    struct Case {
        const char* what;
        std::optional<double> logindLocksAfter;
        bool logindHandsOn; // logind hands the lock to the screen saver, which does not set its hint
        std::optional<double> saverLocksAfter; // none: no screen saver
        std::optional<double> coveredAfter;    // the locker's windows over the show's; none: never seen
        double windowOutAt;
        const char* lockedBy; // the log's word; empty: the lock failed
    };
    // Once the locker's windows lie over the show's, the show stays beneath them for 0.5 s.
    const Case cases[] = {
        {"logind at once", 0, false, std::nullopt, 0, 0.5, "logind"},
        {"logind after a second", 1.0, false, std::nullopt, 0, 1.5, "logind"},
        {"logind's hint never set, the screen saver shows the lock", std::nullopt, true, 0.3, 0, 1.0,
         "org.mate.ScreenSaver"},
        // xscreensaver says it is locked at once, and fades in over 3 s.
        {"locked at once, its windows up after a fade", 0, false, std::nullopt, 3.0, 3.5, "logind"},
        {"locked, its windows never seen", 0, false, std::nullopt, std::nullopt, 5.0, "logind"},
        {"nothing locks within 5 s", std::nullopt, false, 1.5, 0, 5.0, "org.mate.ScreenSaver"},
        {"nothing locks at all", std::nullopt, false, std::nullopt, 0, 5.0, ""},
    };
    for (const Case& c : cases) {
        LockHost h;
        h.logind().locksAfter = c.logindLocksAfter;
        auto& saver = h.locker.add("org.mate.ScreenSaver");
        saver.locksAfter = c.saverLocksAfter;
        if (c.logindHandsOn) h.logind().handsTo = &saver;
        h.watchWindow();
        h.startShow();
        const double leftAt = h.timers.now;
        h.presentation.coveredAt.reset();
        if (c.coveredAfter) h.presentation.coveredAt = leftAt + *c.coveredAfter;
        h.presentation.clock = [&h] { return h.timers.now; };
        h.app->show().leaveDOS();
        EXPECT_FALSE(h.app->isInFullscreen()) << c.what;
        EXPECT_EQ(h.count("window blank"), 1) << c.what;
        EXPECT_EQ(h.count("presentation off"), 1) << c.what; // the locker can take the keyboard
        h.run(c.windowOutAt + 0.2);
        EXPECT_NEAR(h.windowOutAt - leftAt, c.windowOutAt, 0.11) << c.what;
        EXPECT_EQ(h.count("window unblank"), 1) << c.what;
        // The idle monitor resumes 10 s after the window went.
        EXPECT_FALSE(h.app->idle().monitoring()) << c.what;
        h.run(h.windowOutAt + 10.2 - h.timers.now);
        EXPECT_TRUE(h.app->idle().monitoring()) << c.what;
        const std::string by = c.lockedBy;
        EXPECT_EQ(h.log.count("Screen locked by " + by), by.empty() ? 0 : 1) << c.what;
        EXPECT_EQ(h.log.containing("failed"), by.empty() ? 1 : 0) << c.what;
        EXPECT_EQ(h.count("notify Pelmora could not lock the screen"), by.empty() ? 1 : 0) << c.what;
        EXPECT_EQ(h.app->show().lockFailed(), by.empty()) << c.what;
    }
}

TEST(LockOnExit, AFailedLockIsSaidInTheMenuUntilALockWorks) {
    LockHost h;
    h.logind().takes = false;
    h.startShow();
    h.app->show().leaveDOS();
    h.run(11);
    ASSERT_FALSE(h.menus.statusMenu.entries.empty());
    const MenuEntry& notice = h.menus.statusMenu.entries.front();
    EXPECT_EQ(notice.title, "Pelmora could not lock the screen");
    EXPECT_FALSE(notice.enabled);
    EXPECT_TRUE(h.menus.statusMenu.entries.at(1).separator);
    const std::size_t withNotice = h.menus.statusMenu.entries.size();

    // A second failure says it once more by notification, but the menu holds one notice.
    h.app->menuStartDOS();
    h.app->show().leaveDOS();
    h.run(11);
    EXPECT_EQ(h.count("notify Pelmora could not lock the screen"), 2);
    EXPECT_EQ(h.menus.statusMenu.entries.size(), withNotice);

    h.logind().takes = true;
    h.app->menuStartDOS();
    h.app->show().leaveDOS();
    h.run(11);
    EXPECT_EQ(h.menus.statusMenu.entries.size(), withNotice - 2);
    EXPECT_EQ(h.menus.statusMenu.entries.front().title, "Start Pelmora");
}

TEST(LockerGate, NoShowWhileALockerHoldsTheScreen) {
    for (LockerState state : {LockerState::active, LockerState::locked}) {
        LockHost h;
        auto& saver = h.locker.add("org.xfce.ScreenSaver");
        saver.before = state;
        h.launch();
        h.app->menuStartDOS();
        EXPECT_FALSE(h.app->isInFullscreen());
        EXPECT_EQ(h.count("window front"), 0);
        EXPECT_FALSE(h.app->devices().dosLogic().isRunning());
        // Nor by itself after the idle time; the refusal is said once.
        EXPECT_FALSE(h.runUntilShow(400));
        EXPECT_EQ(h.log.count("Show not started: org.xfce.ScreenSaver holds the screen"), 1);
        // Nor does the idle time's news repeat at every check; a new idle stretch is news.
        EXPECT_EQ(h.log.starting("Idle timeout reached"), 1);
        h.idle.move();
        EXPECT_FALSE(h.runUntilShow(400));
        EXPECT_EQ(h.log.starting("Idle timeout reached"), 2);
        // Unlocked, the next idle check starts it.
        saver.before = LockerState::inactive;
        const auto started = h.runUntilShow(10);
        ASSERT_TRUE(started);
    }
}

TEST(LockerGate, NoShowWhileTheSessionSaysItIsLockedOrTheLastShowIsStillLocking) {
    LockHost h;
    h.launch();
    h.trace.clear();
    h.watcher.fire(SessionEvent::screenLocked);
    h.app->menuStartDOS();
    EXPECT_FALSE(h.app->isInFullscreen());
    h.watcher.fire(SessionEvent::screenUnlocked);
    h.logind().locksAfter = 1.0;
    h.app->menuStartDOS();
    ASSERT_TRUE(h.app->isInFullscreen());
    h.app->show().leaveDOS();
    h.app->menuStartDOS(); // while the black window waits for the lock
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_EQ(h.log.count("Show not started: the screen is being locked"), 1);
    h.run(2);
    EXPECT_FALSE(h.app->show().showEnding());
    EXPECT_EQ(h.count("window out"), 1);
}

TEST(KeyboardGrab, ARefusedGrabKeepsTheMachinePausedAndSilentUntilItHolds) {
    LockHost h;
    h.presentation.grabSucceeds = false;
    h.launch();
    h.app->devices().dosScreen().write("left over");
    h.app->menuStartDOS();
    ASSERT_TRUE(h.app->isInFullscreen());
    EXPECT_FALSE(h.app->devices().dosLogic().isRunning());
    EXPECT_FALSE(h.app->devices().dosLogic().sound().showRunning());
    EXPECT_EQ(h.app->devices().dosScreen().getCell(0, 0).character, ' '); // a blank screen, not the last show
    h.run(30);
    EXPECT_FALSE(h.app->devices().dosLogic().isRunning());

    h.presentation.grabSucceeds = true;
    h.app->keyboardGrabbed();
    EXPECT_TRUE(h.app->devices().dosLogic().isRunning());
    EXPECT_TRUE(h.app->devices().dosLogic().sound().showRunning());
    h.app->show().leaveDOS();
}

TEST(KeyboardGrab, AGrabThatHoldsOnlyAfterTheShowEndedStartsNothing) {
    LockHost h;
    h.presentation.grabSucceeds = false;
    h.launch();
    h.app->menuStartDOS();
    h.app->show().leaveDOS();
    h.app->keyboardGrabbed();
    EXPECT_FALSE(h.app->devices().dosLogic().isRunning());
    EXPECT_FALSE(h.app->devices().dosLogic().sound().showRunning());
}

TEST(DisplayPower, HeldOnOnlyWhileAShowKeepsTheScreenSaverAway) {
    LockHost h;
    h.display.minutes = 10;
    h.launch();
    EXPECT_TRUE(h.app->screenSaver().screenSaverAssertion()); // automatic start holds the screen saver away
    EXPECT_FALSE(h.display.keptOn);
    h.app->menuStartDOS();
    EXPECT_TRUE(h.display.keptOn);
    h.app->show().leaveDOS();
    h.run(11);
    EXPECT_FALSE(h.display.keptOn);
    // The display-off rule ends a show: the display's power is free before it is switched off.
    h.app->menuStartDOS();
    ASSERT_TRUE(h.display.keptOn);
    h.trace.clear();
    h.idle.lastAny = h.timers.now - 601;
    h.run(5);
    EXPECT_FALSE(h.app->isInFullscreen());
    const auto freed = std::find(h.trace.begin(), h.trace.end(), "display power free");
    const auto off = std::find(h.trace.begin(), h.trace.end(), "display off");
    ASSERT_NE(off, h.trace.end());
    EXPECT_LT(freed, off);
}

} // namespace
