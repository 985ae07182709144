// SPDX-License-Identifier: GPL-2.0-or-later
// The updater and the delegate's answers to it: announcements, their deferral during a show,
// held installs, the switches and the feed's versions.
#include "test_idle_host.hpp"

namespace {

constexpr const char* kFeed = "https://updates.example.invalid/appcast.xml";

// Separators become "-", so one vector comparison checks the titles, their order and the grouping
// together.
std::vector<std::string> titles(const Menu& menu) {
    std::vector<std::string> out;
    for (const auto& e : menu.entries)
        out.push_back(e.separator ? "-" : e.title);
    return out;
}

// The constructor only prepares state and leaves the launch to the test, so a test can still
// change or erase the feed setting before the app starts.
struct UpdateHost : AroundHost {
    UpdateHost() {
        defaults.values[UpdateController::kFeedKey] = kFeed;
        welcome.button.reset(); // no panel in the way
        idle.present = true;    // and no show starts by itself
    }
    // Launches and lets the first scheduled check find `version`.
    void launchAndFind(const std::string& version) {
        // The answer is delivered without running the queue afterwards, so callers see the state
        // between the find and the window it posts. A failing ASSERT here leaves only this helper;
        // the calling test goes on.
        launch();
        run(60);
        ASSERT_EQ(feed.urls, (std::vector<std::string>{kFeed}));
        feed.answer(std::vector<UpdateItem>{updateItem(version)});
    }
    // Searches for a trace entry that begins with "update window"; rfind with position 0 is a
    // prefix test. It tells that a window was opened since the trace was last cleared, not that it
    // is still open.
    bool windowOpen() const {
        return std::find_if(trace.begin(), trace.end(), [](const std::string& t) {
                   return t.rfind("update window", 0) == 0;
               }) != trace.end();
    }
};

// Eight entries with the update at index 4. Without that entry the menu has seven, which is the
// size the tests expect once it is gone.
const std::vector<std::string> kMenuWithUpdate = {"Start Pelmora",
                                                  "-",
                                                  "Auto-start after: 5 min",
                                                  "-",
                                                  "Update to 1.2\xE2\x80\xA6",
                                                  "Settings\xE2\x80\xA6",
                                                  "-",
                                                  "Quit"};

// Takes two fetches: the scheduled check adds the menu entry and posts a second check, and only
// the answer to that one opens the window.
TEST(UpdateAnnouncement, OutsideAShowTheEntryAppearsAndTheWindowOpens) {
    UpdateHost h;
    h.launchAndFind("1.2");
    EXPECT_EQ(titles(h.menus.statusMenu), kMenuWithUpdate);
    EXPECT_EQ(h.menus.statusMenu.entries[4].action, MenuAction::checkForUpdates);
    EXPECT_TRUE(h.app->updates().updateWaiting());
    EXPECT_FALSE(h.windowOpen());

    h.queue.runPending(); // the waiting update is shown at once: a check with the updater's window
    // An ASSERT, because the answer that follows needs a request to belong to.
    ASSERT_EQ(h.feed.urls.size(), 2u);
    h.feed.answer(std::vector<UpdateItem>{updateItem("1.2")});
    EXPECT_TRUE(h.windowOpen());
    EXPECT_EQ(h.count("update window 1.2 over 1.0.0"), 1);
    // The window has the person's attention: the entry goes, the update still waits.
    EXPECT_EQ(h.menus.statusMenu.entries.size(), 7u);
    EXPECT_FALSE(h.app->menus().updateMenuItem());
    EXPECT_TRUE(h.app->updates().updateWaiting());

    h.updateWindow.updateDone(true); // "Open Release Page"
    EXPECT_EQ(h.trace.back(), "browser https://example.invalid/release");
    EXPECT_FALSE(h.app->updates().updateWaiting());
}

TEST(UpdateAnnouncement, DuringAShowOnlyTheEntryThenTheWindowTenSecondsAfterIt) {
    UpdateHost h;
    h.launch();
    h.app->menuStartDOS();
    h.run(60);
    h.feed.answer(std::vector<UpdateItem>{updateItem("1.2")});
    EXPECT_TRUE(h.app->menus().updateMenuItem());
    EXPECT_TRUE(h.app->updates().updateWaiting());
    // Thirty seconds is longer than the ten-second delay, so this shows that the delay counts from
    // the end of the show and not from the moment the update was found.
    h.run(30);
    EXPECT_EQ(h.feed.urls.size(), 1u); // no window, no check during the show

    // Cleared so that the whole trace can be compared: choosing the entry during a show gives a
    // beep and nothing else.
    h.trace.clear();
    h.app->updates().checkForUpdates(); // the entry, chosen during the show
    EXPECT_EQ(h.trace, (Trace{"beep"}));

    h.app->show().leaveDOS();
    // 9 s and then 2 s more put the checks at 9 and 11 s, on either side of the ten-second delay,
    // without relying on what happens at exactly ten.
    h.run(9);
    EXPECT_EQ(h.feed.urls.size(), 1u);
    h.run(2);
    ASSERT_EQ(h.feed.urls.size(), 2u);
    h.feed.answer(std::vector<UpdateItem>{updateItem("1.2")});
    EXPECT_TRUE(h.windowOpen());
}

TEST(UpdateAnnouncement, ASecondAnnouncementReplacesTheFirstEntry) {
    UpdateHost h;
    h.launch();
    h.timers.advance(60); // the posted window stays unrun: only the entries are looked at
    h.feed.answer(std::vector<UpdateItem>{updateItem("1.1")});
    h.timers.advance(UpdateController::kCheckIntervalSeconds);
    ASSERT_EQ(h.feed.urls.size(), 2u);
    // The older version is still in the feed. Had its entry stayed in the menu beside the new one,
    // there would be nine titles instead of eight.
    h.feed.answer(std::vector<UpdateItem>{updateItem("1.1"), updateItem("1.2")});
    EXPECT_EQ(titles(h.menus.statusMenu), kMenuWithUpdate);
}

TEST(UpdateAnnouncement, TheEndOfTheSessionClearsTheWaitingUpdate) {
    UpdateHost h;
    h.launchAndFind("1.2");
    h.queue.runPending();
    h.feed.answer(std::vector<UpdateItem>{updateItem("1.2")});
    h.updateWindow.updateDone(false); // "Later"
    EXPECT_FALSE(h.app->updates().updateWaiting());
    EXPECT_FALSE(h.app->menus().updateMenuItem());
    EXPECT_EQ(h.count("browser https://example.invalid/release"), 0);
}

// The check starts outside a show and is answered inside one. What counts is the state when the
// answer arrives; the update is kept as a menu entry and as waiting, so it is not lost.
TEST(UpdateAnnouncement, AnAnswerArrivingAfterAShowBeganOpensNoWindow) {
    UpdateHost h;
    h.launch();
    h.app->updates().checkForUpdates();
    ASSERT_EQ(h.feed.urls.size(), 1u);
    h.app->menuStartDOS();
    h.feed.answer(std::vector<UpdateItem>{updateItem("1.2")});
    EXPECT_FALSE(h.windowOpen());
    EXPECT_TRUE(h.app->menus().updateMenuItem());
    EXPECT_TRUE(h.app->updates().updateWaiting());
}

TEST(UpdateCheck, WhatAPersonSeesWithoutANewVersion) {
    // An absent `feed` erases the setting. Absent `items` with an `error` stand for a failed
    // fetch; in the first two cases no request is made, so neither is used.
    struct Case {
        const char* name;
        std::optional<std::string> feed;
        std::optional<std::vector<UpdateItem>> items;
        std::string error;
        const char* message;
    };
    const Case cases[] = {
        {"no feed", std::nullopt, std::nullopt, "",
         "message No update feed is set, so Pelmora cannot look for a new version."},
        {"plain http", "http://updates.example.invalid/appcast.xml", std::nullopt, "",
         "message The update feed must be an https:// address."},
        {"unreadable", kFeed, std::nullopt, "Host not found",
         "message Pelmora could not read the update feed: Host not found"},
        {"up to date", kFeed, std::vector<UpdateItem>{updateItem("1.0.0"), updateItem("0.9")}, "",
         "message Pelmora 1.0.0 is the newest version."},
    };
    for (const auto& c : cases) {
        UpdateHost h;
        if (c.feed)
            h.defaults.values[UpdateController::kFeedKey] = *c.feed;
        else
            h.defaults.values.erase(UpdateController::kFeedKey);
        h.launch();
        h.app->updates().checkForUpdates();
        // Without a usable feed nothing is pending and the message comes straight from the check,
        // so there is nothing to answer.
        if (!h.feed.pending.empty()) h.feed.answer(c.items, c.error);
        EXPECT_EQ(h.trace.back(), c.message) << c.name;
        ASSERT_TRUE(h.updateWindow.messageDone) << c.name;
        // Dismissing the message ends the check, and no update may be left waiting after it.
        h.updateWindow.messageDone();
        EXPECT_FALSE(h.app->updates().updateWaiting()) << c.name;
    }
}

// Covers the scheduled checks, where the test before covers the one a person asks for. Two whole
// intervals pass, so a repeated check would show up as well as a first one.
TEST(UpdateCheck, WithoutAFeedOrOverPlainHttpNothingIsFetched) {
    for (const char* feed : {"", "http://updates.example.invalid/appcast.xml", "file:///tmp/appcast.xml"}) {
        UpdateHost h;
        h.defaults.values[UpdateController::kFeedKey] = feed;
        h.launch();
        h.run(2 * UpdateController::kCheckIntervalSeconds);
        EXPECT_TRUE(h.feed.urls.empty()) << feed;
    }
}

TEST(UpdateCheck, AReleasePageThatIsNotHttpsIsNeverOpened) {
    UpdateHost h;
    h.launch();
    h.app->updates().checkForUpdates();
    h.feed.answer(std::vector<UpdateItem>{updateItem("1.2", "javascript:alert(1)")});
    // The update is still offered although its page is unusable; only opening the page is refused.
    ASSERT_TRUE(h.updateWindow.updateDone);
    h.updateWindow.updateDone(true);
    EXPECT_EQ(
        std::count_if(h.trace.begin(), h.trace.end(), [](auto& t) { return t.rfind("browser", 0) == 0; }), 0);
}

TEST(UpdateSwitches, DefaultsStorageAndObservers) {
    UpdateHost h;
    h.launch();
    UpdateController& u = *h.app->updates().updaterController();
    EXPECT_TRUE(u.automaticallyChecksForUpdates());
    EXPECT_FALSE(u.automaticallyDownloadsUpdates());
    EXPECT_FALSE(u.allowsAutomaticUpdates());
    int changes = 0;
    const auto token = u.observeSettings([&] { ++changes; });
    u.setAutomaticallyDownloadsUpdates(true);
    // No time has passed since the launch, so the first check is still to come and switching off
    // has to stop it too.
    u.setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(u.automaticallyDownloadsUpdates());
    EXPECT_EQ(h.defaults.integer(UpdateController::kAutoCheckKey), 0);
    u.stopObserving(token);
    u.setAutomaticallyDownloadsUpdates(false);
    EXPECT_EQ(changes, 2);
    // Switched off: no scheduled check, not even the first.
    h.run(2 * UpdateController::kCheckIntervalSeconds);
    EXPECT_TRUE(h.feed.urls.empty());
    // On again: checks resume.
    u.setAutomaticallyChecksForUpdates(true);
    // Switching on starts the first-check delay again. Exactly one fetch follows, although two
    // intervals went by while checks were off: missed checks are not made up.
    h.run(UpdateController::kFirstCheckSeconds);
    EXPECT_EQ(h.feed.urls.size(), 1u);
}

TEST(UpdateInstall, HeldDuringAShowAndRunTenSecondsAfterIt) {
    UpdateHost h;
    h.launch();
    h.app->menuStartDOS();
    // The handlers add 1 and 10, so the sum tells which of them ran: 10 means only the second, 1
    // only the first, 11 both.
    int installs = 0;
    EXPECT_TRUE(h.app->updates().updaterWillInstallUpdateOnQuit(UpdateItem{}, [&] { ++installs; }));
    EXPECT_TRUE(h.app->updates().updaterWillInstallUpdateOnQuit(
        UpdateItem{}, [&] { installs += 10; })); // replaces the first
    h.app->show().leaveDOS();
    h.run(9);
    EXPECT_EQ(installs, 0);
    h.run(2);
    EXPECT_EQ(installs, 10);
    EXPECT_FALSE(h.app->updates().installPending());

    // Outside a show it runs at once; the relaunch skips the next welcome panel.
    EXPECT_TRUE(h.app->updates().updaterWillInstallUpdateOnQuit(UpdateItem{}, [&] { ++installs; }));
    // The 10 from the held install plus 1 from this one, with no time passed in between.
    EXPECT_EQ(installs, 11);
    h.app->updates().updaterWillRelaunchApplication();
    EXPECT_TRUE(h.defaults.boolean(UpdateHooks::kRelaunchedKey));
}

TEST(UpdateVersions, Comparison) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Missing parts count as zero, so 1.0 equals 1.0.0 but is below 1.0.0.1. Parts compare as
    // numbers, not text: 1.10 is above 1.9. Leading zeros and a trailing letter make no
    // difference, and a part too large for 64 bits must still rank above 1.
    const Case cases[] = {
        {"1.0.0", "1.0.0", 0}, {"1.0", "1.0.0", 0},
        {"1.0.1", "1.0", 1},   {"1.10", "1.9", 1},
        {"2", "10", -1},       {"01.2", "1.2", 0},
        {"1.2b", "1.2", 0},    {"99999999999999999999", "1", 1},
        {"", "0", 0},          {"1.0.0", "1.0.0.1", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UpdateController::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, so each row also tests the opposite order.
        EXPECT_EQ(UpdateController::compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

// The newest item stands in the middle of the list, so taking the first or the last would fail.
// Its plain http page does not rule it out: the item is chosen and only the page is blanked.
TEST(UpdateVersions, TheNewestNewerItemIsChosen) {
    auto best =
        UpdateController::newestAfter({updateItem("1.1"), updateItem("1.3", "http://example.invalid/plain"),
                                       updateItem("1.2"), updateItem("")},
                                      "1.0.0");
    ASSERT_TRUE(best);
    EXPECT_EQ(best->version, "1.3");
    EXPECT_EQ(best->releasePage, ""); // not https
    // 1.0 equals the running 1.0.0, and an equal version is not newer.
    EXPECT_FALSE(UpdateController::newestAfter({updateItem("0.9"), updateItem("1.0")}, "1.0.0"));
    UpdateItem odd = updateItem("2.0");
    // The display text comes with the feed item. Its line break is replaced by "?", so the text
    // stays on one line and cannot pass for a second message.
    odd.displayVersion = "2.0\nInstalling downloaded update";
    EXPECT_EQ(UpdateController::newestAfter({odd}, "1.0.0")->displayVersion,
              "2.0?Installing downloaded update");
}

} // namespace
