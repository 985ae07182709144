// SPDX-License-Identifier: GPL-2.0-or-later
// The settings window's tests run on Qt's offscreen platform, or on a virtual X server for
// screenshots (QT_QPA_PLATFORM=xcb under xvfb-run).
#include <gtest/gtest.h>

#include <QApplication>

#include "TestDebugLog.hpp"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    useTestDebugLog();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
