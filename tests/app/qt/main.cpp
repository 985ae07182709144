// SPDX-License-Identifier: GPL-2.0-or-later
// The Qt front end's tests run on Qt's offscreen platform: no display needed.
#include <gtest/gtest.h>

#include "TestDebugLog.hpp"

#include <QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    useTestDebugLog();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
