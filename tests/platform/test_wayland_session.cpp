// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <string>
#include <vector>

#include "DBusSession.hpp"
#include "IdleTracker.hpp"
#include "TestDebugLog.hpp"
#include "WaylandIdle.hpp"
#include "WaylandOverview.hpp"
#include "XkbLayout.hpp"

TEST(IdleTracker, CountsFromTheMomentTheSeatWentQuiet) {
    IdleTracker t(1.0);
    EXPECT_FALSE(t.secondsSinceInput(100.0));
    t.resumed(100.0);
    EXPECT_EQ(t.secondsSinceInput(130.0), 0.0) << "in use until the compositor says idle";
    t.idled(131.0); // the seat was last used a threshold before this
    // Idle at 131 with a threshold of 1 puts the last input at 130, and 151 - 130 = 21.
    EXPECT_DOUBLE_EQ(*t.secondsSinceInput(151.0), 21.0);
    t.resumed(152.0); // a key or pointer event ends the idle state
    EXPECT_EQ(t.secondsSinceInput(160.0), 0.0);
}

TEST(IdleTracker, TakesTheCurrentProtocolFirst) {
    using P = WaylandIdleProtocol;
    const std::vector<std::string> both{"wl_seat", "org_kde_kwin_idle", "ext_idle_notifier_v1"};
    // The KDE name comes first in the list and still loses, so the preference does not follow the
    // order of announcement.
    EXPECT_EQ(chooseIdleProtocol(both, true), P::extIdleNotify);
    EXPECT_EQ(chooseIdleProtocol(std::vector<std::string>{"wl_seat", "org_kde_kwin_idle"}, true), P::kdeIdle);
    EXPECT_EQ(chooseIdleProtocol(std::vector<std::string>{"wl_seat", "wl_compositor"}, true), P::none);
    EXPECT_EQ(chooseIdleProtocol(both, false), P::none) << "idle is asked per seat";
}

TEST(KeyboardLayoutList, TheFirstLayoutDecides) {
    EXPECT_EQ(XkbLayout::fromLayoutList("de"), KeyboardNeighbors::Layout::qwertz);
    EXPECT_EQ(XkbLayout::fromLayoutList("ch,fr"), KeyboardNeighbors::Layout::qwertz);
    // The second layout is German, yet the result stays qwerty; an empty list gives qwerty too.
    EXPECT_EQ(XkbLayout::fromLayoutList("us,de"), KeyboardNeighbors::Layout::qwerty);
    EXPECT_EQ(XkbLayout::fromLayoutList(""), KeyboardNeighbors::Layout::qwerty);
}

// On a session bus with the stand-ins of fake_wayland_session.py (run by the test's script).
TEST(WaylandSessionBus, GnomeIdleMonitorAndThePortalHold) {
    const char* log = std::getenv("PELMORA_FAKE_SESSION_LOG");
    if (!log) GTEST_SKIP() << "needs the stand-in session";
    EXPECT_EQ(mutterIdleSeconds(), 42.5);

    DBusScreenSaverInhibitor inhibitor(nullptr);
    const auto cookie = inhibitor.inhibit("Pelmora", "Pelmora keeps the screen saver away");
    ASSERT_TRUE(cookie) << "without org.freedesktop.ScreenSaver the portal holds the screen saver away";
    // Given back before the portal has answered: the request is closed once its answer is in.
    inhibitor.uninhibit(*cookie);
    QString text;
    QElapsedTimer waited;
    waited.start();
    while (!text.contains("close ") && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        text = QString::fromUtf8(file.readAll());
    }
    EXPECT_TRUE(text.contains("inhibit flags=8 reason=Pelmora keeps the screen saver away"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("close /org/freedesktop/portal/desktop/request/test/1")) << text.toStdString();
}

// GNOME Shell's overview, open when the watcher starts: read, closed on request, the change seen.
TEST(WaylandSessionBus, GnomeOverviewReadAndLeft) {
    if (!std::getenv("PELMORA_FAKE_SESSION_LOG")) GTEST_SKIP() << "needs the stand-in session";
    WaylandOverview overview;
    std::vector<bool> changes;
    overview.setOnChanged([&changes](bool active) { changes.push_back(active); });
    // Waits for a total number of changes since the start, not for new ones, so the second call
    // asks for 2.
    const auto waitFor = [&](std::size_t count) {
        QElapsedTimer waited;
        waited.start();
        while (changes.size() < count && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    // No event has been processed yet, so the state must count as unknown rather than closed.
    EXPECT_FALSE(overview.known());
    waitFor(1);
    ASSERT_EQ(changes, (std::vector<bool>{true}));
    EXPECT_TRUE(overview.known() && overview.active());
    overview.leave();
    waitFor(2);
    // Comparing the whole list also catches a change reported twice.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(overview.active());
}

int main(int argc, char** argv) {
    useTestDebugLog();
    // The application object must exist before the tests run, as they process its events.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
