// SPDX-License-Identifier: GPL-2.0-or-later
// The settings window's tests run on Qt's offscreen platform, or on a virtual X server for
// screenshots (QT_QPA_PLATFORM=xcb under xvfb-run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>

#include "TestDebugLog.hpp"

#include <unistd.h>

int main(int argc, char** argv) {
    // Two offscreen screens: a 1080-line one first, and the 540 logical lines that one shows at
    // scale 2 beside it.
    const QString screens =
        QDir::temp().filePath(QStringLiteral("pelmora-prefs-screens-%1.json").arg(::getpid()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
        qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) {
        QFile config(screens);
        if (config.open(QIODevice::WriteOnly))
            config.write(R"({"screens": [{"name": "large", "x": 0, "y": 0, "width": 1920, "height": 1080},
                                         {"name": "small", "x": 1920, "y": 0, "width": 960, "height": 540}]})");
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).toLocal8Bit());
    }
    useTestDebugLog();
    QApplication app(argc, argv);
    QFile::remove(screens);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
