// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "AppDelegate.hpp"
#include "HostFakes.hpp"

namespace {

using namespace std::chrono_literals;

// Runs the application delegate from launch to termination over fakes, without a real desktop. The
// fakes write what they are asked to do into one shared trace, so comparing that list checks the
// steps and their order together. Time and the main queue stand still until a test moves them:
// timers fire in timers.advance, and work posted to the main thread runs in queue.runPending. A
// test therefore launches, clears the trace, acts and compares, then moves the clock to see what
// was only scheduled. The machine's worker is a real thread, so what depends on its pace is
// filtered out or joined before it is checked.
class FakePreferences final : public PreferencesWindow {
  public:
    explicit FakePreferences(Trace& trace) : trace_(trace) {}
    void close() override { trace_.push_back("settings closed"); }
    void showWindow() override { trace_.push_back("settings shown"); }

  private:
    Trace& trace_;
};

// The delegate over fakes. The machine runs on its own thread in virtual time; the worker may
// move only as far as the main thread lets the clock go, so no ghost run starts by itself.
struct Host : DelegateFakes {
    // Counts calls of the settings window factory, which shows whether the delegate keeps its
    // window or makes a new one.
    int preferencesMade = 0;
    // Shared with the ports, so a test can still count the starts after the delegate has been
    // given the output.
    std::shared_ptr<CapturingAudioOutput> audio = std::make_shared<CapturingAudioOutput>();
    // Empty until launch() runs; tests that need other ports make the delegate themselves and
    // store it here.
    std::shared_ptr<AppDelegate> app;

    Host() : DelegateFakes("pelmora-host-") {}
    // Drops the delegate while the fakes it was given, such as the notifier passed by address,
    // still exist.
    ~Host() { app.reset(); }

    // Brings the delegate to the state after a normal launch, with an empty trace. Stored defaults
    // must be set before this call, since the delegate reads them while launching.
    void launch() {
        // Filled by position, so this list has to follow the order in which HostPorts takes its
        // members.
        HostPorts ports{timers,
                        presentation,
                        pointer,
                        locker,
                        defaults,
                        beeper,
                        application,
                        menus,
                        queue,
                        clock,
                        dir,
                        [this](const PreferencesLinks&) {
                            // The factory reaches the counter and the trace through this host, so
                            // the host must outlive the delegate.
                            ++preferencesMade;
                            return std::make_unique<FakePreferences>(trace);
                        },
                        audio};
        ports.notifier = &notifier;
        app = std::make_shared<AppDelegate>(std::move(ports));
        app->applicationDidFinishLaunching();
        // One second fires the post after 0.2 s but stays short of the 5 s repeating checks, so
        // none of those has run when the trace is cleared.
        timers.advance(1); // past the welcome panel
        trace.clear();
    }
    // Needs a launched delegate, as app is followed without a test.
    DOSLogic& logic() { return app->devices().dosLogic(); }
};

// Makes the ports by hand and leaves the trace uncleared, because launch() would wipe the very
// steps compared here. The settings factory is empty and there is no audio output, and launching
// has to cope with both.
TEST(Launch, FirstLaunchDefaultsAndWelcome) {
    Host h;
    HostPorts ports{h.timers, h.presentation, h.pointer, h.locker, h.defaults, h.beeper, h.application,
                    h.menus,  h.queue,        h.clock,   h.dir,    {},         nullptr};
    h.app = std::make_shared<AppDelegate>(std::move(ports));
    h.app->applicationDidFinishLaunching();
    // Exact order matters: the show window is created and put out of sight before the menus
    // appear. The post after 0.2 s belongs to the welcome, which is why the relaunch test below
    // expects it to be missing.
    EXPECT_EQ(h.trace, (Trace{"policy accessory", "create window", "window out", "main menu", "status item",
                              "post after 0.2", "repeat 5", "repeat 5"}));
    // With nothing stored the idle time is 300 s, the same value that unusable text falls back to
    // in the next test.
    EXPECT_EQ(h.app->idle().idleTimeout(), 300);
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_FALSE(h.app->devices().dosLogic().isRunning());
    EXPECT_FALSE(h.app->devices().dosWindow().isVisible());
    EXPECT_EQ(h.menus.statusTitle, "C:\\>");
    const auto& appMenu = h.menus.mainMenu.entries.at(0).submenu;
    ASSERT_EQ(appMenu.size(), 3u);
    EXPECT_EQ(appMenu[0].title, "Settings\xE2\x80\xA6");
    EXPECT_EQ(appMenu[0].keyEquivalent, ",");
    EXPECT_TRUE(appMenu[1].separator);
    EXPECT_EQ(appMenu[2].title, "Quit Pelmora");
    EXPECT_EQ(appMenu[2].keyEquivalent, "q");
    // The application lives on in its status menu while no window is open, so closing the settings
    // window must not end it.
    EXPECT_FALSE(h.app->applicationShouldTerminateAfterLastWindowClosed());
}

// Only text that is wholly a number and fits is accepted. "45.5" gives 300 and not 45, and
// 99999999999, too large for a 32-bit int, gives 300 and not a cut-off value. "0" is a valid
// choice and must not be mistaken for a missing one.
TEST(Launch, StoredIdleTimeout) {
    struct Case {
        const char* stored;
        int expected;
    };
    const Case cases[] = {{"45", 45},    {"0", 0},      {"1800", 1800},
                          {"soon", 300}, {"45.5", 300}, {"99999999999", 300}};
    for (const auto& c : cases) {
        Host h;
        // Written as raw text before the launch, since a typed setter could not store values such
        // as "soon".
        h.defaults.values[IdleMonitor::kIdleTimeoutKey] = c.stored;
        h.launch();
        EXPECT_EQ(h.app->idle().idleTimeout(), c.expected) << c.stored;
    }
}

// The flag serves one launch: it suppresses the welcome and is then removed, so the launch after
// that counts as an ordinary one.
TEST(Launch, AfterAnUpdateRelaunchNoWelcomeAndTheFlagIsGone) {
    Host h;
    h.defaults.setBoolean(UpdateHooks::kRelaunchedKey, true);
    HostPorts ports{h.timers, h.presentation, h.pointer, h.locker, h.defaults, h.beeper, h.application,
                    h.menus,  h.queue,        h.clock,   h.dir,    {},         nullptr};
    h.app = std::make_shared<AppDelegate>(std::move(ports));
    h.app->applicationDidFinishLaunching();
    EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "post after 0.2"), 0);
    // Looks at the stored keys themselves; a flag merely set to false would still be there and
    // fail.
    EXPECT_EQ(h.defaults.values.count(UpdateHooks::kRelaunchedKey), 0u);
}

// Turns separators into "-", so one comparison covers the titles, their order and the places of
// the separators.
std::vector<std::string> titles(const std::vector<MenuEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.separator ? "-" : e.title);
    return out;
}

TEST(StatusMenu, EntriesInOrder) {
    Host h;
    h.launch();
    const auto& entries = h.menus.statusMenu.entries;
    // Other tests reach the auto-start entry as entries[2], so an entry added above it here moves
    // that index for them too.
    EXPECT_EQ(titles(entries), (std::vector<std::string>{"Start Pelmora", "-", "Auto-start after: 5 min", "-",
                                                         "Settings\xE2\x80\xA6", "-", "Quit"}));
    EXPECT_EQ(entries[2].tag, 100);
    EXPECT_EQ(
        titles(entries[2].submenu),
        (std::vector<std::string>{"After 1 minute idle", "After 2 minutes idle", "After 5 minutes idle",
                                  "After 10 minutes idle", "After 30 minutes idle", "Off (manual only)"}));
    EXPECT_EQ(entries[4].keyEquivalent, ",");
    EXPECT_TRUE(entries[4].command);
    EXPECT_EQ(entries[6].keyEquivalent, "q");
}

// One choice has to reach four places at once: the menu label, the check mark, the running idle
// monitor and the stored default.
TEST(StatusMenu, EveryIdleChoiceSetsLabelCheckMarkAndDefaults) {
    Host h;
    h.launch();
    struct Case {
        int seconds;
        const char* label;
    };
    const Case cases[] = {{60, "Auto-start after: 1 min"},    {120, "Auto-start after: 2 min"},
                          {300, "Auto-start after: 5 min"},   {600, "Auto-start after: 10 min"},
                          {1800, "Auto-start after: 30 min"}, {0, "Auto-start: Off"}};
    for (const auto& c : cases) {
        h.trace.clear();
        // The second argument stands for the tag of the chosen entry, which for these entries is
        // the idle time in seconds.
        h.app->perform(MenuAction::setIdleTimeout, c.seconds);
        // Fetched anew after each choice, because the menu refresh may replace the entries and
        // leave an older reference dangling.
        const MenuEntry& autoStart = h.menus.statusMenu.entries[2];
        EXPECT_EQ(autoStart.title, c.label);
        // The mark follows the tag and not the position: after choosing 300, the entry tagged 300
        // is checked and the other five are not.
        for (const auto& choice : autoStart.submenu)
            EXPECT_EQ(choice.checked, choice.tag == c.seconds) << c.seconds << " vs " << choice.tag;
        EXPECT_EQ(h.app->idle().idleTimeout(), c.seconds);
        EXPECT_EQ(h.defaults.integer(IdleMonitor::kIdleTimeoutKey), c.seconds);
        // The idle check restarts with the new time; none runs for manual start.
        Trace expected{"status menu refreshed", "cancel timer"};
        if (c.seconds > 0) expected.push_back("repeat 5");
        EXPECT_EQ(h.trace, expected);
    }
}

// A stored time need not be one of the menu's choices. The label divides by 60 in whole numbers,
// so 90 s reads 1 min and 45 s reads 0 min, while anything not above zero reads Off. No choice has
// such a tag, so none may be checked, not even the nearest.
TEST(StatusMenu, TimesOutsideTheChoicesCheckNothing) {
    struct Case {
        const char* stored;
        const char* label;
    };
    const Case cases[] = {
        {"45", "Auto-start after: 0 min"}, {"-5", "Auto-start: Off"}, {"90", "Auto-start after: 1 min"}};
    for (const auto& c : cases) {
        Host h;
        h.defaults.values[IdleMonitor::kIdleTimeoutKey] = c.stored;
        h.launch();
        const MenuEntry& autoStart = h.menus.statusMenu.entries[2];
        EXPECT_EQ(autoStart.title, c.label) << c.stored;
        for (const auto& choice : autoStart.submenu)
            EXPECT_FALSE(choice.checked) << c.stored;
    }
}

// The steps shared by the start tests. The cancelled idle timer is left out, because a show that
// starts soon after another has no running idle check to cancel.
const Trace kShowStart = {"policy regular",  "activate",      "window front",
                          "presentation on", "cursor hidden", "repeat " + seconds(0.5)};

// Dirties screen colours, a cell and the mouse first, so that the start has something to reset;
// from a fresh launch the checks below would pass without any resetting.
TEST(Show, StartSteps) {
    Host h;
    h.launch();
    {
        // A guest of the last show left colours and a mouse behind.
        auto screen = h.app->devices().dosScreen().lock();
        // The handle taken from lock() lives only to the end of this block, so the screen is free
        // again before the show starts and clears it.
        screen->_foreground = 14;
        screen->_background = 1;
        screen->_cursorX = 30;
        // Indices here count from 0, so this is the cell that getCell(4, 4), counting from 1,
        // reads after the start.
        screen->cells[3][3] = DOSCell{'X', 4, 2};
    }
    h.app->devices().dosMouse().setEnabled(true);
    h.app->devices().dosKeyboard().inject(DOSKey::ch('z'));
    h.app->perform(MenuAction::startDOS, 0);

    Trace expected{"cancel timer"}; // no idle checks during a show
    expected.insert(expected.end(), kShowStart.begin(), kShowStart.end());
    EXPECT_EQ(h.trace, expected);
    EXPECT_TRUE(h.app->isInFullscreen());
    EXPECT_FALSE(h.app->devices().dosMouse().enabled());
    EXPECT_TRUE(h.app->devices().dosWindow().mouseCaptureAllowed);
    EXPECT_TRUE(h.app->devices().dosView().rendering());
    EXPECT_TRUE(h.logic().sound().showRunning());
    EXPECT_EQ(h.audio->starts(), 1); // the launch gave the sound device its output
    EXPECT_TRUE(h.logic().isRunning());
    // The attribute holds the background in the high four bits and the foreground in the low four:
    // 0x07 is grey 7 on black 0. The leftover colours 14 on 1 would read 0x1E.
    EXPECT_EQ(h.app->devices().dosScreen().textattr(), 0x07);
    // The screen was cleared in the colours then current, before the machine started.
    EXPECT_NE(h.app->devices().dosScreen().getCell(4, 4).character, 'X');
    h.app->show().leaveDOS();
}

// Tries both ways in, the show's own start and the menu's. An empty trace proves that neither
// repeats a step, such as taking the presentation or hiding the cursor, that the end would undo
// only once.
TEST(Show, SecondStartDuringAShowDoesNothing) {
    Host h;
    h.launch();
    h.app->show().enterDOS();
    h.trace.clear();
    h.app->show().enterDOS();
    h.app->menuStartDOS();
    EXPECT_TRUE(h.trace.empty());
    // A second start that got through to the machine would show here as two workers at the same
    // time.
    EXPECT_LE(h.logic().maxConcurrentWorkers(), 1);
    h.app->show().leaveDOS();
    h.trace.clear();
    h.app->show().leaveDOS(); // and an end outside a show does nothing either
    EXPECT_TRUE(h.trace.empty());
}

TEST(Show, StartClosesTheSettingsWindow) {
    Host h;
    h.launch();
    h.app->perform(MenuAction::showPreferences, 0);
    EXPECT_EQ(h.trace, (Trace{"policy regular", "activate", "settings shown"}));
    h.trace.clear();
    h.app->show().enterDOS();
    ASSERT_FALSE(h.trace.empty());
    // Closing the settings comes before any step of the show, so the settings window is gone by
    // the time the show window comes to the front.
    EXPECT_EQ(h.trace.front(), "settings closed");
    h.trace.clear();
    h.app->menuShowPreferences(); // during a show it only beeps
    EXPECT_EQ(h.trace, (Trace{"beep"}));
    h.app->show().leaveDOS();
    h.app->menuShowPreferences(); // the same window again
    // The window was closed by the show and opened again after it, yet the factory ran once: the
    // delegate keeps the controller and shows it again.
    EXPECT_EQ(h.preferencesMade, 1);
}

// The factory port is an empty function here, and calling one throws, so the delegate has to test
// it first. The trace stays empty because it must not become a regular, active application for a
// window that never comes.
TEST(Show, SettingsWithoutASettingsWindowOnlyLogs) {
    Host h;
    HostPorts ports{h.timers, h.presentation, h.pointer, h.locker, h.defaults, h.beeper, h.application,
                    h.menus,  h.queue,        h.clock,   h.dir,    {},         nullptr};
    h.app = std::make_shared<AppDelegate>(std::move(ports));
    h.app->applicationDidFinishLaunching();
    h.trace.clear();
    h.app->menuShowPreferences();
    EXPECT_TRUE(h.trace.empty());
    EXPECT_FALSE(h.app->preferencesController());
}

// Follows an EXIT with locking on from the machine's callback to the empty desktop, in two stages:
// what happens in the turn of the exit, and what waits until the lock has held for half a second.
TEST(Show, EndWithLockLocksBeforeTheDesktopReturns) {
    Host h;
    h.launch();
    h.app->show().enterDOS();
    h.app->devices().dosMouse().setEnabled(true); // a guest had the mouse
    // With the guest's mouse on, this key press makes the window capture the pointer, and it
    // leaves Left held down. No key-up follows, so the show's end itself has to undo both.
    WindowKeyEvent left;
    left.key.key = HostKey::left;
    h.app->devices().dosWindow().keyDown(left);
    ASSERT_TRUE(h.app->devices().dosWindow().mouseCaptured());
    // The machine has been told to stop, the sound has let go of the show and the keyboard is
    // free for the locker before the lock.
    h.locker.path(0).note = [&] {
        // The locker adds this text to its trace line at the moment it is asked, which ties the
        // states to that moment. The expected line "lock logind (machine stopping)" thus says both
        // that the stop was requested and that the sound was let go.
        return std::string(h.logic().shouldStop() ? " (machine stopping)" : " (machine running)") +
               (h.logic().sound().showRunning() ? ", sound kept" : "");
    };
    h.trace.clear();
    h.logic().doExit(); // EXIT posts the exit callback to the main queue
    // Nothing may happen on the thread that calls doExit; the show ends only when the main queue
    // runs.
    EXPECT_TRUE(h.trace.empty());
    // Beside the exit the queue may hold the view's wake-up for the running machine's last writes.
    EXPECT_GE(h.queue.runPending(), 1);
    // How many of these wake-ups there are depends on how far the worker's thread got, so they are
    // taken out before the exact comparison.
    std::erase(h.trace, "post after " + seconds(1.0 / 30));
    // Locked at once: the show stays under the locker's windows for half a second.
    EXPECT_EQ(h.trace,
              (Trace{"pointer release", "post after 0.2", "presentation off", "window blank", "cancel timer",
                     "post after 5", "post after 5", "lock logind (machine stopping)", "post after 0.5"}));
    h.trace.clear();
    h.timers.advance(0.5);
    // The window leaves before it is unblanked, so the show's last picture cannot appear again
    // over the desktop.
    EXPECT_EQ(h.trace,
              (Trace{"cursor shown", "window out", "window unblank", "policy accessory", "post after 10"}));
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_FALSE(h.app->devices().dosWindow().mouseCaptureAllowed);
    EXPECT_FALSE(h.app->devices().dosMouse().enabled());
    // Without this reset the next show would start with the arrow key still pressed.
    EXPECT_FALSE(h.app->devices().dosKeyboard().isHeld(DOSExtendedKey::left));
    EXPECT_FALSE(h.logic().sound().showRunning());
    // Until now the worker was only asked to stop; joining waits for the real thread, which makes
    // the next check certain.
    h.logic().joinWorker();
    EXPECT_FALSE(h.logic().workerRunning());
}

// The first locker refuses, so the second must be asked. Both outcomes of the second are tried,
// since the show has to end either way and only the notification differs.
TEST(Show, FailedSessionLockFallsBackToTheScreenSaver) {
    for (bool saverLocks : {true, false}) {
        Host h;
        h.launch();
        h.locker.path(0).takes = false;
        h.locker.add("org.freedesktop.ScreenSaver").takes = saverLocks;
        h.app->show().enterDOS();
        h.trace.clear();
        h.app->show().leaveDOS();
        const auto lock = std::find(h.trace.begin(), h.trace.end(), "lock logind");
        // Makes sure that three entries exist from the first lock on, or the range below would run
        // past the trace's end.
        ASSERT_GE(std::distance(lock, h.trace.end()), 3);
        // The second locker follows directly, before the clock moves: a refusal goes on to the
        // next locker without sitting out the 5 s allowed for an answer.
        EXPECT_EQ(Trace(lock, lock + 3),
                  (Trace{"lock logind", "post after 5", "lock org.freedesktop.ScreenSaver"}));
        // Whether or not the screen saver locks, the show has ended; with every locker refusing
        // at once nothing is left to wait for, and a lock keeps the show beneath it 0.5 s.
        EXPECT_FALSE(h.app->isInFullscreen());
        h.timers.advance(0.5);
        EXPECT_FALSE(h.app->show().showEnding());
        EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "window out"), 1);
        EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "notify Pelmora could not lock the screen"),
                  saverLocks ? 0 : 1);
    }
}

TEST(Show, EndWithoutLockReturnsAtOnceAndIdleMonitoringResumesTenSecondsLater) {
    Host h;
    h.launch();
    h.app->show().enterDOS();
    // Set after the show has started, so the end has to read the setting afresh and not use a
    // value kept from the start.
    h.logic().settings().lockOnExit = false;
    h.trace.clear();
    h.app->show().leaveDOS();
    // The machine's stop waits for its worker on a timer of its own, never on the main thread.
    EXPECT_EQ(h.trace, (Trace{"post after 0.2", "presentation off", "cursor shown", "cancel timer",
                              "window out", "policy accessory", "post after 10"}));
    EXPECT_FALSE(h.app->idle().monitoring());
    // Monitoring resumes 10 s after the end: at 9.9 s it is still off, and 0.2 s more brings the
    // clock to 10.1 s, past the mark.
    h.timers.advance(9.9);
    EXPECT_FALSE(h.app->idle().monitoring());
    h.timers.advance(0.2);
    EXPECT_TRUE(h.app->idle().monitoring());
}

TEST(Show, NextShowStartsBlankInGreyOnBlack) {
    Host h;
    h.launch();
    h.app->show().enterDOS();
    // Colour 12 on 5 is attribute 0x5C; a second show that did not reset it would not read 0x07
    // below.
    h.app->devices().dosScreen().textcolor(12);
    h.app->devices().dosScreen().textbackground(5);
    h.app->show().leaveDOS();
    // Locking is on here, so this half second lets the first show's window go before the next show
    // starts.
    h.timers.advance(0.5);
    h.trace.clear();
    h.app->show().enterDOS();
    EXPECT_EQ(h.trace, kShowStart);
    EXPECT_EQ(h.app->devices().dosScreen().textattr(), 0x07);
    // Two shows have run, yet never two workers at once: the second machine start does not overlap
    // the first show's worker.
    EXPECT_EQ(h.logic().maxConcurrentWorkers(), 1);
    h.app->show().leaveDOS();
}

// The reply follows the show itself. It is granted again right after leaveDOS, although the clock
// has not moved and the work of the show's end may still be pending.
TEST(Termination, RefusedDuringAShowGrantedAfter) {
    Host h;
    h.launch();
    EXPECT_EQ(h.app->applicationShouldTerminate(), TerminateReply::now);
    h.app->show().enterDOS();
    EXPECT_EQ(h.app->applicationShouldTerminate(), TerminateReply::cancel);
    h.app->show().leaveDOS();
    EXPECT_EQ(h.app->applicationShouldTerminate(), TerminateReply::now);
}

// Quit cannot simply be refused here as a plain termination request is. It ends the show, asks for
// the lock once and holds back the termination until the window has gone.
TEST(Termination, QuitEndsTheShowWithItsLockThenTerminates) {
    Host h;
    h.launch();
    h.app->show().enterDOS();
    h.trace.clear();
    h.locker.path(0).locksAfter = 1.0;
    h.app->perform(MenuAction::quit, 0);
    EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "lock logind"), 1);
    EXPECT_FALSE(h.app->isInFullscreen());
    // The application ends once the screen is locked and the show window gone.
    EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "terminate"), 0);
    // The locker confirms after 1.0 s and the window stays 0.5 s longer, so everything is done at
    // 1.5 s, just before this point.
    h.timers.advance(1.55);
    ASSERT_FALSE(h.trace.empty());
    EXPECT_EQ(h.trace.back(), "terminate");
    EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "window out"), 1);
    h.trace.clear();
    h.app->applicationWillTerminate();
    EXPECT_EQ(h.trace, (Trace{"pointer release"})); // the pointer always goes back to the desktop
}

// The screen can be written from the machine's thread, so the bell only posts to the main queue;
// the beep comes when that queue runs.
TEST(Launch, BellOnTheScreenBeepsOnTheMainThread) {
    Host h;
    h.launch();
    h.app->devices().dosScreen().write("\a");
    EXPECT_TRUE(h.trace.empty());
    h.queue.runPending();
    EXPECT_EQ(h.trace, (Trace{"beep"}));
}

} // namespace

namespace {

TEST(Show, SnakeSaverBringsTheShowToTheFront) {
    Host h;
    h.launch();
    h.app->show().enterDOS();
    h.trace.clear();
    // The callback must be set before it is called below, since calling an empty function throws.
    ASSERT_TRUE(h.logic().onActivateRequest());
    h.logic().onActivateRequest()();
    EXPECT_EQ(h.trace, (Trace{"activate", "window front"}));
    h.app->show().leaveDOS();
    h.trace.clear();
    h.logic().onActivateRequest()(); // a late request after the show puts no window up
    EXPECT_TRUE(h.trace.empty());
}

// A desktop without keyboard grabs lets an overview or a switcher take the show away.
TEST(LostShow, GuardedLocksAtOnceWithTheMachineStoppedThenEndsOrGoesOn) {
    struct Case {
        bool lockOnExit;
        bool password;
        bool locks;      // the session's locker locks
        bool showGoesOn; // afterwards
    };
    const Case cases[] = {
        {false, false, true, false}, // unguarded: ends as EXIT does, nothing locked
        {true, false, true, false},  {false, true, true, false}, {true, true, true, false},
        {true, false, false, false}, // no password to keep the desktop behind: ends as EXIT does
        {true, true, false, true},   {false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("lock on exit ") + (c.lockOnExit ? "on" : "off") + ", password " +
                     (c.password ? "set" : "none") + (c.locks ? ", locker locks" : ", locker fails"));
        Host h;
        h.launch();
        h.locker.path(0).takes = c.locks;
        // Records machine and sound at the instant of the lock request; checked afterwards, they
        // could not tell whether the stop came before the lock.
        h.locker.path(0).note = [&] {
            return std::string(h.logic().shouldStop() ? " (machine stopping" : " (machine running") +
                   (h.logic().sound().showRunning() ? ", sound on)" : ", silent)");
        };
        h.app->show().enterDOS();
        h.logic().settings().lockOnExit = c.lockOnExit;
        // No password is entered in this test; what counts is whether the setting is empty.
        h.logic().settings().exitPassword = c.password ? "stored hash" : "";
        h.trace.clear();
        h.app->showLost("the overview opened");
        // Either setting alone is enough to guard the desktop. Going on with the show needs a
        // password as well as a failed lock, because without one nothing would hold the user in
        // the show.
        const bool guarded = c.lockOnExit || c.password;
        // Asked in the same turn, with the machine already told to stop and silent.
        const auto firstLock = std::find_if(h.trace.begin(), h.trace.end(),
                                            [](const std::string& t) { return t.rfind("lock ", 0) == 0; });
        if (guarded) {
            ASSERT_NE(firstLock, h.trace.end());
            EXPECT_EQ(*firstLock, "lock logind (machine stopping, silent)");
            // The window stood blank in front until then.
            const auto blank = std::find(h.trace.begin(), firstLock, "window blank");
            // Both searches stop at the lock entry, so getting that position back means not found:
            // the blanking must be found before it and the window's removal must not.
            EXPECT_NE(blank, firstLock);
            EXPECT_EQ(std::find(h.trace.begin(), firstLock, "window out"), firstLock);
        } else {
            EXPECT_EQ(firstLock, h.trace.end());
        }
        // Covers the 5 s a silent locker is given as well as the half second the window stays
        // after a lock.
        h.timers.advance(5);
        EXPECT_EQ(h.app->isInFullscreen(), c.showGoesOn);
        EXPECT_FALSE(h.app->show().showEnding());
        if (c.showGoesOn) {
            EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "window unblank"), 1);
            EXPECT_TRUE(h.app->devices().dosView().rendering());
            // The machine had been told to stop before the lock was asked for, so a show that goes
            // on needs it running again.
            EXPECT_TRUE(h.logic().isRunning());
            EXPECT_TRUE(h.app->show().lockFailed());
            EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "notify Pelmora could not lock the screen"),
                      1);
            h.app->show().leaveDOS();
        } else {
            EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "window out"), 1);
            // Blank only while it locks: the next show starts with its picture.
            EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "window blank"),
                      std::count(h.trace.begin(), h.trace.end(), "window unblank"));
        }
        h.logic().joinWorker();
    }
}

TEST(LostShow, OneLockWhileItRunsNoneOutsideAShowAgainAfterTheShowWentOn) {
    Host h;
    h.launch();
    // A loss reported while no show runs must not lock the user's ordinary desktop.
    h.app->showLost("outside a show");
    EXPECT_TRUE(h.trace.empty());
    // A locker that does not answer and never locks: its state is asked for, and stays unlocked.
    h.locker.path(0).takes = std::nullopt;
    h.locker.path(0).locksAfter = std::nullopt;
    h.app->show().enterDOS();
    h.logic().settings().exitPassword = "stored hash";
    h.trace.clear();
    // One event can be reported in several ways; while the first report's lock is under way the
    // other two add nothing.
    h.app->showLost("the overview opened");
    h.app->showLost("the show lost the keyboard focus");
    h.app->showLost("the show window was hidden");
    EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "lock logind"), 1);
    h.timers.advance(5); // no locker locked: the show goes on behind its password
    ASSERT_TRUE(h.app->isInFullscreen());
    h.trace.clear();
    h.app->showLost("the overview opened"); // lost again: asked again
    EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "lock logind"), 1);
    // Lets this second attempt run out too, so that the EXIT below begins a lock of its own.
    h.timers.advance(5);
    // During EXIT's own lock the show is already over.
    h.locker.path(0).takes = true;
    h.locker.path(0).locksAfter = 1;
    h.app->show().leaveDOS();
    h.trace.clear();
    h.app->showLost("the overview opened");
    EXPECT_TRUE(h.trace.empty());
    h.timers.advance(5);
    h.logic().joinWorker();
}

} // namespace

namespace {

TEST(LaunchRequests, EachRequestDoesWhatItsMenuEntryDoes) {
    struct Case {
        LaunchRequest request;
        bool again;
        bool showRuns;         // after the request
        const char* lastTrace; // empty: nothing happens
    };
    const Case cases[] = {
        {LaunchRequest::none, false, false, ""},
        {LaunchRequest::start, false, true, nullptr},
        {LaunchRequest::start, true, true, nullptr},
        {LaunchRequest::settings, true, false, "settings shown"},
        {LaunchRequest::quit, true, false, "terminate"},
    };
    for (const Case& c : cases) {
        Host h;
        h.launch();
        h.app->handleLaunchRequest(c.request, c.again);
        const std::string name = std::to_string(static_cast<int>(c.request)) + (c.again ? " again" : "");
        EXPECT_EQ(h.app->isInFullscreen(), c.showRuns) << name;
        // lastTrace has three meanings: text is the last step expected, an empty string demands an
        // empty trace, and null leaves the trace unchecked, as for a start, whose steps StartSteps
        // compares in full.
        if (c.lastTrace && !*c.lastTrace) {
            EXPECT_TRUE(h.trace.empty()) << name;
        } else if (c.lastTrace) {
            ASSERT_FALSE(h.trace.empty()) << name;
            EXPECT_EQ(h.trace.back(), c.lastTrace) << name;
        }
    }
}

// A quit request from a second launch has to take the same careful way as the menu's Quit. With
// the lock at 1.0 s and half a second more for the window, termination is due at 1.5 s.
TEST(LaunchRequests, QuitDuringAShowEndsItWithItsLockFirst) {
    Host h;
    h.launch();
    h.app->handleLaunchRequest(LaunchRequest::start, false);
    ASSERT_TRUE(h.app->isInFullscreen());
    h.trace.clear();
    h.locker.path(0).locksAfter = 1.0;
    h.app->handleLaunchRequest(LaunchRequest::quit, true);
    EXPECT_FALSE(h.app->isInFullscreen());
    EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "lock logind"), 1);
    EXPECT_EQ(std::count(h.trace.begin(), h.trace.end(), "terminate"), 0);
    h.timers.advance(1.55);
    ASSERT_FALSE(h.trace.empty());
    EXPECT_EQ(h.trace.back(), "terminate");
}

} // namespace
