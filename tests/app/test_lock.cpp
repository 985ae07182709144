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
};

TEST(ScreenLockSequence, TriesEachLockerUntilOneConfirms) {
    struct Case {
        const char* what;
        std::vector<LockerSpec> lockers;
        std::optional<std::string> lockedBy;
        double doneAt;
        int asked; // how many lockers got the request
    };
    const LockerSpec locks{}, refuses{false}, neverLocks{true, 0, std::nullopt},
        silent{std::nullopt}, slow{true, 0, 1.5}, slowAnswer{true, 0.5, 0.8}, stateless{true, 0, std::nullopt, false},
        statelessRefuses{false, 0, std::nullopt, false};
    const Case cases[] = {
        {"the first locks", {locks, locks}, "l0", 0, 1},
        {"a refusal moves on at once", {refuses, locks}, "l1", 0, 2},
        {"taken but never shown locked", {neverLocks, locks}, "l1", 2, 2},
        {"no answer to the request", {silent, locks}, "l1", 2, 2},
        {"confirmed late but in time", {slow, locks}, "l0", 1.5, 1},
        {"an answer that takes a while", {slowAnswer, locks}, "l0", 0.8, 1},
        {"a command without a state counts once it ran", {refuses, stateless}, "l1", 0, 2},
        {"a command that failed", {statelessRefuses, locks}, "l1", 0, 2},
        {"none locks", {refuses, neverLocks, silent}, std::nullopt, 4, 3},
        {"no lockers at all", {}, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        Trace trace;
        FakeTimers timers(trace);
        std::vector<std::unique_ptr<FakeLockPath>> paths;
        std::vector<ScreenLockPath*> order;
        for (const LockerSpec& spec : c.lockers) {
            paths.push_back(std::make_unique<FakeLockPath>("l" + std::to_string(paths.size()), trace, timers));
            paths.back()->takes = spec.takes;
            paths.back()->answersAfter = spec.answersAfter;
            paths.back()->locksAfter = spec.locksAfter;
            paths.back()->hasState = spec.hasState;
            order.push_back(paths.back().get());
        }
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

TEST(ScreenLockSequence, AnAnswerAfterTheLockerWasLeftBehindChangesNothing) {
    Trace trace;
    FakeTimers timers(trace);
    FakeLockPath late("late", trace, timers), next("next", trace, timers);
    late.answersAfter = 2.5; // after its 2 s
    next.locksAfter = std::nullopt;
    next.takes = false;
    int done = 0;
    std::optional<std::string> by = "unset";
    auto sequence = ScreenLockSequence::start({&late, &next}, timers, [&](std::optional<std::string> b) {
        ++done;
        by = b;
    });
    timers.advance(10);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(by, std::nullopt);
    EXPECT_EQ(late.stateQueries, 0);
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
        ASSERT_TRUE(app->isInFullscreen);
        trace.clear();
    }
    double windowOutAt = -1;
    void watchWindow() {
        presentation.onWindowOut = [this] { windowOutAt = timers.now; };
    }
};

TEST(LockOnExit, TheWindowStaysUpBlackUntilTheLockerConfirmsOrThreeSeconds) {
    struct Case {
        const char* what;
        std::optional<double> logindLocksAfter;
        std::optional<double> saverLocksAfter; // none: no screen saver
        double windowOutAt;
        const char* lockedBy; // the log's word; empty: the lock failed
    };
    const Case cases[] = {
        {"logind at once", 0, std::nullopt, 0, "logind"},
        {"logind after a second", 1.0, std::nullopt, 1.0, "logind"},
        // logind takes the request but nothing sets its hint: the screen saver asked next locks.
        {"hint never set, the screen saver locks", std::nullopt, 0.3, 2.3, "org.mate.ScreenSaver"},
        {"nothing locks within 3 s", std::nullopt, 1.5, 3.0, "org.mate.ScreenSaver"},
        {"nothing locks at all", std::nullopt, std::nullopt, 3.0, ""},
    };
    for (const Case& c : cases) {
        LockHost h;
        h.logind().locksAfter = c.logindLocksAfter;
        auto& saver = h.locker.add("org.mate.ScreenSaver");
        saver.locksAfter = c.saverLocksAfter;
        h.watchWindow();
        h.startShow();
        h.app->leaveDOS();
        EXPECT_FALSE(h.app->isInFullscreen) << c.what;
        EXPECT_EQ(h.count("window blank"), 1) << c.what;
        EXPECT_EQ(h.count("presentation off"), 1) << c.what; // the locker can take the keyboard
        const double leftAt = h.timers.now;
        h.run(4);
        EXPECT_NEAR(h.windowOutAt - leftAt, c.windowOutAt, 0.11) << c.what;
        EXPECT_EQ(h.count("window unblank"), 1) << c.what;
        const std::string by = c.lockedBy;
        EXPECT_EQ(h.log.count("Screen locked by " + by), by.empty() ? 0 : 1) << c.what;
        EXPECT_EQ(h.count("notify Pelmora could not lock the screen"), by.empty() ? 1 : 0) << c.what;
        EXPECT_EQ(h.app->lockFailed, by.empty()) << c.what;
        // The idle monitor resumes 10 s after the window went.
        EXPECT_FALSE(h.app->idleTimer) << c.what;
        h.run(h.windowOutAt + 10.2 - h.timers.now);
        EXPECT_TRUE(h.app->idleTimer) << c.what;
    }
}

TEST(LockOnExit, AFailedLockIsSaidInTheMenuUntilALockWorks) {
    LockHost h;
    h.logind().takes = false;
    h.startShow();
    h.app->leaveDOS();
    h.run(5);
    ASSERT_FALSE(h.menus.statusMenu.entries.empty());
    const MenuEntry& notice = h.menus.statusMenu.entries.front();
    EXPECT_EQ(notice.title, "Pelmora could not lock the screen");
    EXPECT_FALSE(notice.enabled);
    EXPECT_TRUE(h.menus.statusMenu.entries.at(1).separator);
    const std::size_t withNotice = h.menus.statusMenu.entries.size();

    // A second failure says it once more by notification, but the menu holds one notice.
    h.app->menuStartDOS();
    h.app->leaveDOS();
    h.run(5);
    EXPECT_EQ(h.count("notify Pelmora could not lock the screen"), 2);
    EXPECT_EQ(h.menus.statusMenu.entries.size(), withNotice);

    h.logind().takes = true;
    h.app->menuStartDOS();
    h.app->leaveDOS();
    h.run(5);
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
        EXPECT_FALSE(h.app->isInFullscreen);
        EXPECT_EQ(h.count("window front"), 0);
        EXPECT_FALSE(h.app->dosLogic->isRunning);
        // Nor by itself after the idle time; the refusal is said once.
        EXPECT_FALSE(h.runUntilShow(400));
        EXPECT_EQ(h.log.count("Show not started: org.xfce.ScreenSaver holds the screen"), 1);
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
    EXPECT_FALSE(h.app->isInFullscreen);
    h.watcher.fire(SessionEvent::screenUnlocked);
    h.logind().locksAfter = 1.0;
    h.app->menuStartDOS();
    ASSERT_TRUE(h.app->isInFullscreen);
    h.app->leaveDOS();
    h.app->menuStartDOS(); // while the black window waits for the lock
    EXPECT_FALSE(h.app->isInFullscreen);
    EXPECT_EQ(h.log.count("Show not started: the screen is being locked"), 1);
    h.run(2);
    EXPECT_FALSE(h.app->showEnding);
    EXPECT_EQ(h.count("window out"), 1);
}

TEST(KeyboardGrab, ARefusedGrabKeepsTheMachinePausedAndSilentUntilItHolds) {
    LockHost h;
    h.presentation.grabSucceeds = false;
    h.launch();
    h.app->dosScreen->write("left over");
    h.app->menuStartDOS();
    ASSERT_TRUE(h.app->isInFullscreen);
    EXPECT_FALSE(h.app->dosLogic->isRunning);
    EXPECT_FALSE(h.app->dosLogic->sound.showRunning());
    EXPECT_EQ(h.app->dosScreen->getCell(0, 0).character, ' '); // a blank screen, not the last show
    h.run(30);
    EXPECT_FALSE(h.app->dosLogic->isRunning);

    h.presentation.grabSucceeds = true;
    h.app->keyboardGrabbed();
    EXPECT_TRUE(h.app->dosLogic->isRunning);
    EXPECT_TRUE(h.app->dosLogic->sound.showRunning());
    h.app->leaveDOS();
}

TEST(KeyboardGrab, AGrabThatHoldsOnlyAfterTheShowEndedStartsNothing) {
    LockHost h;
    h.presentation.grabSucceeds = false;
    h.launch();
    h.app->menuStartDOS();
    h.app->leaveDOS();
    h.app->keyboardGrabbed();
    EXPECT_FALSE(h.app->dosLogic->isRunning);
    EXPECT_FALSE(h.app->dosLogic->sound.showRunning());
}

TEST(DisplayPower, HeldOnOnlyWhileAShowKeepsTheScreenSaverAway) {
    LockHost h;
    h.display.minutes = 10;
    h.launch();
    EXPECT_TRUE(h.app->screenSaverAssertion); // automatic start holds the screen saver away
    EXPECT_FALSE(h.display.keptOn);
    h.app->menuStartDOS();
    EXPECT_TRUE(h.display.keptOn);
    h.app->leaveDOS();
    h.run(5);
    EXPECT_FALSE(h.display.keptOn);
    // The display-off rule ends a show: the display's power is free before it is switched off.
    h.app->menuStartDOS();
    ASSERT_TRUE(h.display.keptOn);
    h.trace.clear();
    h.idle.lastAny = h.timers.now - 601;
    h.run(5);
    EXPECT_FALSE(h.app->isInFullscreen);
    const auto freed = std::find(h.trace.begin(), h.trace.end(), "display power free");
    const auto off = std::find(h.trace.begin(), h.trace.end(), "display off");
    ASSERT_NE(off, h.trace.end());
    EXPECT_LT(freed, off);
}

} // namespace
