// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "QtQuitGuard.hpp"

namespace {

// Two zero-delay timers ask to quit within one event loop. The guard's callback returns false for
// the first and true for the second, so exec() must not return before the second timer has run.
TEST(QtQuitGuard, RefusedQuitKeepsTheLoopRunning) {
    bool showRunning = true;
    int asked = 0;
    QtQuitGuard guard([&] {
        ++asked;
        return !showRunning;
    });
    bool stillRunningAfterRefusal = false;
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QTimer::singleShot(0, [&] {
        stillRunningAfterRefusal = true; // the loop went on after the first quit
        showRunning = false;
        QCoreApplication::quit();
    });
    QApplication::exec();
    EXPECT_TRUE(stillRunningAfterRefusal);
    EXPECT_EQ(asked, 2);
}

} // namespace
