// SPDX-License-Identifier: GPL-2.0-or-later
// The show guard's duty over fake lockers and a fake display, and the delegate with a fake guard:
// no show before its guard watches, the guard released only once the show's end is complete,
// and the note of an unexpected end said once in the status menu. In host virtual time.
#include "DisplaySettings.hpp"
#include "GuardDuty.hpp"
#include "ScreenLock.hpp"
#include "test_idle_host.hpp"

namespace {

// Exercises both ends of the agreement between the application and its guard. DutyHost plays the
// application: it feeds encoded orders and the end of the stream to a real GuardDuty, then reads
// the replies, locks and display steps from the trace. GuardedHost does the reverse, giving a real
// delegate a fake guard whose answer can be delayed or turned into a failure. The two sides meet
// in the marker file, which the duty leaves after an unexpected end and the delegate reads and
// removes at its next launch. The comparison of display settings is tested by itself, with plain
// values.
class FakeDisplayKeeper final : public DisplayKeeper {
  public:
    explicit FakeDisplayKeeper(Trace& trace) : trace_(trace) {}
    bool answers = true; // false: a display server that hangs
    void remember() override { trace_.push_back("remember display"); }
    void giveBack(std::function<void(std::string)> done) override {
        trace_.push_back("give display back");
        // Answers inside the call; without an answer the callback is simply dropped, and the duty
        // has to finish by its own time limit.
        if (answers) done("display settings given back");
    }

  private:
    Trace& trace_;
};

struct DutyHost {
    static constexpr std::uint32_t kParent = 4242;
    // Declared first because the fakes below keep references to it, while duty comes last and so
    // is destroyed before the fakes it uses.
    Trace trace;
    FakeTimers timers{trace};
    FakeLocker locker{trace, timers};
    FakeDisplayKeeper display{trace};
    DebugLogTap log;
    std::filesystem::path folder;
    // Virtual time of the finish, empty while the duty still runs; the count beside it shows a
    // finish reported twice.
    std::optional<double> finishedAt;
    int finished = 0;
    std::unique_ptr<GuardDuty> duty;

    // The process number and the test's name keep test runs at the same time out of each other's
    // folders. Hosts made one after another in the same test do share the folder, so each must
    // remove it on the way out.
    DutyHost()
        : folder(std::filesystem::temp_directory_path() /
                 ("pelmora-duty-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
                 "Pelmora") {
        duty = std::make_unique<GuardDuty>(GuardDuty::Ports{
            locker, timers, display, kParent,
            [this](std::string_view bytes) { trace.push_back("reply " + std::string(bytes)); },
            [this] {
                ++finished;
                finishedAt = timers.now;
            }});
    }
    // Removes the parent, which belongs to this test alone, and with it any marker; one left
    // behind would make marked() true in the next case.
    ~DutyHost() { std::filesystem::remove_all(folder.parent_path()); }
    // Goes through the protocol's own encoder, so the duty's reading of the bytes is tested too.
    // The default pid is the one the duty was told to expect.
    void orders(bool lock, std::uint32_t pid = kParent) {
        GuardProtocol::Orders o;
        o.appPid = pid;
        o.lock = lock;
        o.markerFolder = folder;
        duty->received(GuardProtocol::encode(o));
    }
    // Counts entries that begin with the prefix, so "lock " covers any locker and "reply ready"
    // matches despite the line end in the reply.
    int count(const std::string& prefix) const {
        return static_cast<int>(std::count_if(trace.begin(), trace.end(),
                                              [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
    }
    // An entry that is missing gets the position past the end, so an order check can pass without
    // the later entry; it needs a count beside it.
    std::ptrdiff_t at(const std::string& entry) const {
        return std::find(trace.begin(), trace.end(), entry) - trace.begin();
    }
    bool marked() const { return std::filesystem::exists(folder / GuardProtocol::kMarkerFileName); }
};

TEST(GuardDuty, ReadyOnlyOnceTheDisplayIsNotedAndAfterACleanEndNothing) {
    DutyHost h;
    h.orders(true);
    // Checked before the order below, which would mean nothing if the reply had never been sent.
    ASSERT_EQ(h.count("reply ready"), 1);
    EXPECT_LT(h.at("remember display"), h.at("reply ready\n"));
    h.timers.advance(3600); // a long show: the guard waits without doing anything
    EXPECT_EQ(h.finished, 0);
    // The clean end already finishes the duty; the stream closing afterwards must neither finish
    // it again nor be taken for a crash.
    h.duty->received(GuardProtocol::kCleanEnd);
    h.duty->endOfStream();
    EXPECT_EQ(h.finished, 1);
    EXPECT_EQ(h.count("lock "), 0);
    EXPECT_EQ(h.count("give display back"), 0);
    EXPECT_FALSE(h.marked());
    EXPECT_EQ(h.log.starting("Show guard"), 0);
}

TEST(GuardDuty, TheApplicationGoneMidShowLocksAtOnceGivesTheDisplayBackAndLeaves) {
    struct Case {
        const char* what;
        bool lock;
        std::optional<double> logindLocksAfter;
        double finishedAt;
        const char* lockLine; // empty: no lock asked for
    };
    // Finishing times follow from the lockers: logind confirms at 0.3 s in the first case, is
    // given up after 5 s in the second, where the screen saver then locks at once, and is not
    // asked in the third, which ends at 0.
    const Case cases[] = {
        {"logind locks", true, 0.3, 0.3, "Show guard: screen locked by logind"},
        {"logind never confirms, the screen saver locks", true, std::nullopt, 5.0,
         "Show guard: screen locked by org.mate.ScreenSaver"},
        {"lock off and no password", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        DutyHost h;
        h.locker.path(0).locksAfter = c.logindLocksAfter;
        h.locker.add("org.mate.ScreenSaver");
        h.orders(c.lock);
        // The stream ends without the clean end before it, which is how the guard tells that the
        // application has died.
        h.duty->endOfStream();
        const std::string lockLine = c.lockLine;
        // The lock is asked for before anything else is done.
        EXPECT_EQ(h.count("lock logind"), lockLine.empty() ? 0 : 1) << c.what;
        if (!lockLine.empty()) {
            EXPECT_LT(h.at("lock logind"), h.at("give display back")) << c.what;
        }
        // The display and the marker do not depend on the lock setting: they are due even when the
        // screen is left unlocked.
        EXPECT_EQ(h.count("give display back"), 1) << c.what;
        EXPECT_TRUE(h.marked()) << c.what;
        h.timers.advance(60);
        EXPECT_EQ(h.finished, 1) << c.what;
        EXPECT_NEAR(h.finishedAt.value_or(-1), c.finishedAt, 1e-6) << c.what;
        EXPECT_EQ(h.log.starting("Show guard: Pelmora (PID 4242) ended during a show without a clean end"), 1)
            << c.what;
        if (!lockLine.empty()) {
            EXPECT_EQ(h.log.count(lockLine), 1) << c.what;
        }
        EXPECT_EQ(
            h.log.count("Show guard: Pelmora (PID 4242) ended during a show without a clean end; lock on "
                        "EXIT is off and no EXIT password is set: the screen is not locked"),
            lockLine.empty() ? 1 : 0)
            << c.what;
        EXPECT_EQ(h.log.count("Show guard: display settings given back"), 1) << c.what;
    }
}

// Here both the locker and the display stay silent, so neither can bring the duty to its end. Only
// its own limit does: not yet half a second before it, and done at exactly that time.
TEST(GuardDuty, ItLeavesAfterItsLongestStayWhateverTheLockersAndTheDisplayDo) {
    DutyHost h;
    h.display.answers = false;
    h.locker.path(0).takes = std::nullopt; // never answers
    h.orders(true);
    h.duty->endOfStream();
    h.timers.advance(GuardDuty::kLongestSeconds - 0.5);
    EXPECT_EQ(h.finished, 0);
    h.timers.advance(1);
    EXPECT_EQ(h.finished, 1);
    EXPECT_NEAR(*h.finishedAt, GuardDuty::kLongestSeconds, 1e-6);
}

// Without valid orders from its own parent the duty has nothing to guard, so it must not lock,
// touch the display or leave a marker. It still has to finish when the stream ends, or the process
// would stay behind.
TEST(GuardDuty, OrdersOfAnotherProcessOrNoneAtAllGuardNothing) {
    struct Case {
        const char* what;
        std::function<void(DutyHost&)> feed;
    };
    const Case cases[] = {
        {"another process's pid", [](DutyHost& h) { h.orders(true, 99); }},
        {"garbled orders", [](DutyHost& h) { h.duty->received("pelmora-guard 1\nhello\nend\n"); }},
        {"the end before any orders", [](DutyHost&) {}},
    };
    for (const Case& c : cases) {
        DutyHost h;
        c.feed(h);
        h.duty->endOfStream();
        h.timers.advance(60);
        EXPECT_EQ(h.finished, 1) << c.what;
        EXPECT_EQ(h.count("reply"), 0) << c.what;
        EXPECT_EQ(h.count("lock "), 0) << c.what;
        EXPECT_EQ(h.count("give display back"), 0) << c.what;
        EXPECT_FALSE(h.marked()) << c.what;
    }
}

TEST(GuardDisplay, WhatDiffersFromTheShowsStartIsGivenBack) {
    // The settings as remembered at the show's start; each case changes a copy of them and asks
    // what must be set back.
    DisplaySettings before;
    before.dpms = true;
    before.dpmsEnabled = true;
    before.standby = before.suspend = before.off = 600;
    before.saver = true;
    before.timeout = 300;
    before.interval = 60;
    before.preferBlanking = 1;
    before.allowExposures = 1;
    struct Case {
        const char* what;
        std::function<void(DisplaySettings&)> during; // what became of the settings mid-show
        bool timeouts;
        std::optional<bool> enabled;
        bool saver;
        const char* report;
    };
    const Case cases[] = {
        {"as before", [](DisplaySettings&) {}, false, std::nullopt, false,
         "display settings were as before the show (DPMS on, timeouts 600/600/600 s; X screen saver after "
         "300 s)"},
        // What a show that dies leaves: DPMS switched off to keep the display on.
        {"DPMS left off", [](DisplaySettings& s) { s.dpmsEnabled = false; }, false, true, false,
         "display settings given back: DPMS on (DPMS on, timeouts 600/600/600 s; X screen saver after 300 "
         "s)"},
        {"other timeouts", [](DisplaySettings& s) { s.off = 0; }, true, std::nullopt, false, nullptr},
        {"the X screen saver's cycle", [](DisplaySettings& s) { s.interval = 7; }, false, std::nullopt, true,
         nullptr},
        {"all of it", [](DisplaySettings& s) { s = DisplaySettings{true, false, 1, 2, 3, true, 9, 9, 0, 0}; },
         true, true, true,
         "display settings given back: DPMS timeouts, DPMS on, X screen saver (DPMS on, timeouts 600/600/600 "
         "s; X "
         "screen saver after 300 s)"},
        // DPMS gone from the server since: nothing of it to set.
        {"no DPMS now", [](DisplaySettings& s) { s.dpms = false; }, false, std::nullopt, false, nullptr},
    };
    for (const Case& c : cases) {
        DisplaySettings now = before;
        c.during(now);
        // The direction matters: the remembered settings are asked, and the present ones are the
        // argument. The result names only what differs, so settings the show left alone are not
        // written again.
        const DisplaySettings::Changes changes = before.changesFrom(now);
        EXPECT_EQ(changes.dpmsTimeouts, c.timeouts) << c.what;
        // An optional with three answers: empty means leave DPMS as it is, true switches it on and
        // false switches it off.
        EXPECT_EQ(changes.dpmsEnabled, c.enabled) << c.what;
        EXPECT_EQ(changes.saver, c.saver) << c.what;
        if (c.report) {
            // The text in brackets describes the restored state and not the one found, so it reads
            // 600/600/600 even where the show had left 1/2/3.
            EXPECT_EQ(before.report(changes), c.report) << c.what;
        }
    }
    // A user who had DPMS off gets it off again, not on.
    DisplaySettings off = before;
    off.dpmsEnabled = false;
    // Compared with a filled optional, since an empty one would mean that nothing is to be done.
    EXPECT_EQ(off.changesFrom(before).dpmsEnabled, std::optional<bool>(false));
}

// ---- the delegate and its guard ----

class FakeShowGuard final : public ShowGuard {
  public:
    explicit FakeShowGuard(Trace& trace) : trace_(trace) {}
    // Decides whether ready is called inside start() or kept in pending until the test calls
    // answer().
    bool answersAtOnce = true;
    std::optional<std::string> failure; // what it answers
    // Keeps a copy of the orders for each start, which also gives the number of guards started.
    std::vector<GuardProtocol::Orders> started;
    std::function<void(std::optional<std::string>)> pending;
    int released = 0;

    void start(const GuardProtocol::Orders& orders,
               std::function<void(std::optional<std::string>)> ready) override {
        started.push_back(orders);
        trace_.push_back("guard start");
        if (answersAtOnce)
            ready(failure);
        else
            pending = std::move(ready);
    }
    void release() override {
        ++released;
        trace_.push_back("guard release");
    }
    // Needs a start that is still waiting. The exchange empties pending before the callback runs,
    // so one start cannot be answered twice.
    void answer(std::optional<std::string> f = std::nullopt) {
        std::exchange(pending, nullptr)(std::move(f));
    }

  private:
    Trace& trace_;
};

struct GuardedHost : AroundHost {
    DebugLogTap log;
    FakeShowGuard guard{trace};
    // Set before launch(), because the delegate is given its guard there.
    GuardedHost() { showGuard = &guard; }
    // The delegate goes before its guard does.
    ~GuardedHost() {
        // Done by hand because app belongs to the base, which is destroyed only after this
        // struct's own guard member. A running show is ended first, while the guard can still be
        // released.
        if (app && app->isInFullscreen()) app->show().leaveDOS();
        app.reset();
    }
    std::ptrdiff_t at(const std::string& entry) const {
        return std::find(trace.begin(), trace.end(), entry) - trace.begin();
    }
};

TEST(ShowGuard, TheShowBeginsOnlyOnceItsGuardWatches) {
    GuardedHost h;
    h.guard.answersAtOnce = false;
    h.launch();
    h.app->menuStartDOS();
    ASSERT_EQ(h.guard.started.size(), 1u);
    // However long the guard is silent, no part of the show may begin; time alone must not count
    // as an answer.
    h.run(3);
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_EQ(h.count("window front"), 0);
    EXPECT_EQ(h.count("display kept on"), 0); // the guard notes the display before the show changes it
    h.app->menuStartDOS();                    // asked again meanwhile: still one guard
    EXPECT_EQ(h.guard.started.size(), 1u);
    h.guard.answer();
    EXPECT_TRUE(h.app->isInFullscreen());
    // The pid lets the guard check that the orders come from its own parent, and the folder is the
    // one a later launch searches for the marker.
    const GuardProtocol::Orders& orders = h.guard.started.front();
    EXPECT_EQ(orders.appPid, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(orders.markerFolder, h.dir / "Pelmora");
}

TEST(ShowGuard, TheGuardLocksWhenLockOnExitIsOnOrAPasswordIsSet) {
    struct Case {
        bool lockOnExit;
        const char* password;
        bool lock;
    };
    const Case cases[] = {
        {true, "", true}, {false, "", false}, {false, "secret", true}, {true, "secret", true}};
    for (const Case& c : cases) {
        GuardedHost h;
        h.launch();
        // Set before the start, as the guard gets its orders then. A password alone is enough to
        // ask for a lock, just as when a running show is lost.
        h.app->devices().dosLogic().settings().lockOnExit = c.lockOnExit;
        h.app->devices().dosLogic().settings().exitPassword = c.password;
        h.app->menuStartDOS();
        ASSERT_EQ(h.guard.started.size(), 1u);
        EXPECT_EQ(h.guard.started.front().lock, c.lock) << c.lockOnExit << " " << c.password;
    }
}

TEST(ShowGuard, AGuardThatCannotStartMeansNoShowAndTheLogSaysWhy) {
    GuardedHost h;
    h.guard.failure = "it is not there";
    h.launch();
    h.app->menuStartDOS();
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_EQ(h.count("window front"), 0);
    EXPECT_FALSE(h.app->devices().dosLogic().isRunning());
    EXPECT_EQ(h.log.count("Show not started: the show guard could not start: it is not there"), 1);
    // A failure is not remembered: the next start asks for a new guard, so two have been started
    // in all.
    h.guard.failure.reset();
    h.app->menuStartDOS();
    EXPECT_TRUE(h.app->isInFullscreen());
    EXPECT_EQ(h.guard.started.size(), 2u);
}

// The guard is started before the show finds the screen already held by a locker. The refused show
// must release it, or it would go on watching for a show that never began.
TEST(ShowGuard, ALockerHoldingTheScreenReleasesTheGuardItsShowNeverHad) {
    GuardedHost h;
    h.locker.add("org.xfce.ScreenSaver").before = LockerState::active;
    h.launch();
    h.app->menuStartDOS();
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_EQ(h.guard.started.size(), 1u);
    EXPECT_EQ(h.guard.released, 1);
}

TEST(ShowGuard, TheGuardIsReleasedOnlyOnceTheShowsEndIsComplete) {
    struct Case {
        const char* what;
        bool lockOnExit;
        std::optional<double> logindLocksAfter;
        bool quit; // the menu's Quit instead of EXIT
        double releasedAt;
    };
    // The 1.5 s are one second until the lock and half a second with the window on top. If no lock
    // comes there is no such half second, so the 5 s wait is the whole time.
    const Case cases[] = {
        // Once locked, the window stays half a second over the locker's own.
        {"EXIT, logind locks after a second", true, 1.0, false, 1.5},
        {"EXIT, logind never confirms: the window goes when it is given up", true, std::nullopt, false, 5.0},
        {"EXIT with lock off", false, 0, false, 0},
        {"Quit, logind locks after a second", true, 1.0, true, 1.5},
        {"Quit with lock off", false, 0, true, 0},
    };
    for (const Case& c : cases) {
        GuardedHost h;
        h.locker.path(0).locksAfter = c.logindLocksAfter;
        h.launch();
        h.app->devices().dosLogic().settings().lockOnExit = c.lockOnExit;
        h.app->menuStartDOS();
        ASSERT_TRUE(h.app->isInFullscreen()) << c.what;
        std::optional<double> releasedAt;
        // Takes the time as the window goes, and only if the guard has been released by then; a
        // release that came later would leave releasedAt empty and fail below.
        h.presentation.onWindowOut = [&] {
            if (h.guard.released == 1 && !releasedAt) releasedAt = h.timers.now;
        };
        // The launch has already moved the clock, so the times in the table count from here.
        const double endedAt = h.timers.now;
        if (c.quit)
            h.app->menuQuit();
        else
            h.app->show().leaveDOS();
        // Until then a crash would leave the desktop to the guard.
        if (c.releasedAt > 0) {
            EXPECT_EQ(h.guard.released, 0) << c.what;
        }
        // Longer than the slowest case of 5 s, so a second release would be seen as well.
        h.run(8);
        EXPECT_EQ(h.guard.released, 1) << c.what;
        ASSERT_TRUE(releasedAt) << c.what; // released when the show window went, not later
        EXPECT_NEAR(*releasedAt - endedAt, c.releasedAt, 0.11) << c.what;
        if (c.quit) {
            // An application that ended before the release would look to its guard like one that
            // had died during a show.
            EXPECT_LT(h.at("guard release"), h.at("terminate")) << c.what;
        }
    }
}

TEST(ShowGuard, TheLastShowsUnexpectedEndIsSaidOnceInTheMenu) {
    GuardedHost h;
    // Stands for the guard of an earlier run: the marker must lie there before the launch that is
    // to report it.
    ASSERT_TRUE(GuardProtocol::writeMarker(h.dir / "Pelmora", "Pelmora (PID 77) ended during a show\n"));
    h.launch();
    ASSERT_GE(h.menus.statusMenu.entries.size(), 2u);
    const MenuEntry& notice = h.menus.statusMenu.entries.front();
    EXPECT_EQ(notice.title, "The last show ended unexpectedly");
    // The notice is only text to read, so it cannot be chosen.
    EXPECT_FALSE(notice.enabled);
    EXPECT_TRUE(h.menus.statusMenu.entries.at(1).separator);
    EXPECT_EQ(h.log.count("The last show ended unexpectedly: Pelmora (PID 77) ended during a show"), 1);
    // Removed as soon as it has been read, which is what keeps a later launch from repeating the
    // news.
    EXPECT_FALSE(std::filesystem::exists(h.dir / "Pelmora" / GuardProtocol::kMarkerFileName));

    // A failed lock says so beside it; the next show takes the old news away, the lock's stays.
    h.locker.path(0).takes = false;
    h.app->menuStartDOS();
    h.app->show().leaveDOS();
    h.run(5);
    std::vector<std::string> titles;
    for (const MenuEntry& e : h.menus.statusMenu.entries)
        if (!e.separator) titles.push_back(e.title);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "The last show ended unexpectedly"), 0);
    EXPECT_EQ(titles.front(), "Pelmora could not lock the screen");

    // The next launch has nothing to say.
    h.app.reset();
    h.launch();
    EXPECT_EQ(h.menus.statusMenu.entries.front().title, "Start Pelmora");
}

} // namespace
