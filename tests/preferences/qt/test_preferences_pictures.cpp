// Pictures of every page, for a person to look at: written only when PELMORA_PREFS_PICTURES
// names a folder. Under a virtual X server (QT_QPA_PLATFORM=xcb) the screen itself is taken too.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>

#include "../FakePreferencesHost.hpp"
#include "PreferencesWindowController.hpp"

namespace {

void takePictures(const QString& dir, const QString& prefix, FakePreferencesHost& host) {
    PreferencesWindowController window(host);
    window.move(0, 0);
    window.showWindow();
    QTest::qWait(300);
    const bool onScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    for (SettingsPane pane : SettingsPanes::allCases) {
        window.show(pane, true);
        QTest::qWait(pane == SettingsPane::about ? 2500 : 250);
        const QString name = dir + "/" + prefix + QString::fromLatin1(SettingsPanes::rawValue(pane).data());
        window.grab().save(name + ".png");
        // The whole page, also what lies below the window's edge.
        window.paneView(pane)->grab().save(name + "-page.png");
        if (onScreen) QGuiApplication::primaryScreen()->grabWindow(0).save(name + "-screen.png");
        QFile outline(name + ".txt");
        if (outline.open(QIODevice::WriteOnly)) outline.write(window.outline(pane).toUtf8());
    }
}

} // namespace

TEST(PreferencesPictures, EveryPage) {
    const QString dir = qEnvironmentVariable("PELMORA_PREFS_PICTURES");
    if (dir.isEmpty()) GTEST_SKIP() << "set PELMORA_PREFS_PICTURES to a folder";
    QDir().mkpath(dir);
    FakePreferencesHost host;
    host.log = "/home/someone/.config/Pelmora/pelm.log";
    host.settingsValue.autoGuestLevels[AutoGuest::c64] = 0;
    host.settingsValue.systemSound[SoundSystem::atari] = false;
    takePictures(dir, "settings-", host);
}

TEST(PreferencesPictures, DarkAppearance) {
    const QString dir = qEnvironmentVariable("PELMORA_PREFS_PICTURES");
    if (dir.isEmpty()) GTEST_SKIP() << "set PELMORA_PREFS_PICTURES to a folder";
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(30, 30, 32));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 240));
    dark.setColor(QPalette::Base, QColor(44, 44, 48));
    dark.setColor(QPalette::Text, QColor(235, 235, 240));
    dark.setColor(QPalette::Button, QColor(58, 58, 62));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Link, QColor(64, 156, 255));
    QApplication::setPalette(dark);
    FakePreferencesHost host;
    host.settingsValue.soundEnabled = false;
    takePictures(dir, "dark-", host);
    QApplication::setPalette(before);
}
