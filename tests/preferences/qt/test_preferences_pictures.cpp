// SPDX-License-Identifier: GPL-2.0-or-later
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
#include "DarkPalette.hpp"
#include "PreferencesWindowController.hpp"
#include "SettingsWidgets.hpp"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>

namespace {

// Drives a real settings window over a fake host and saves what it looks like as PNG files, with a
// text outline beside each page of the full tour. The tests skip unless the environment names a
// folder; otherwise they prepare the host's settings and let one helper walk the pages and the
// other walk the focus, dimming and history states. Dark runs swap the palette of the whole
// application, so they put the old one back for the tests that follow in the same process.
void takePictures(const QString& dir, const QString& prefix, FakePreferencesHost& host) {
    PreferencesWindowController window(host);
    window.move(0, 0);
    window.showWindow();
    QTest::qWait(300);
    const bool onScreen = QGuiApplication::platformName() == QLatin1String("xcb");
    for (SettingsPane pane : SettingsPanes::allCases) {
        window.show(pane, true);
        // The about page has a monitor whose demonstration runs on a timer, so it gets 2.5 seconds
        // to put something on its screen.
        QTest::qWait(pane == SettingsPane::about ? 2500 : 250);
        const QString name = dir + "/" + prefix + QString::fromLatin1(SettingsPanes::rawValue(pane).data());
        window.grab().save(name + ".png");
        // The whole page, also what lies below the window's edge.
        window.paneView(pane)->grab().save(name + "-page.png");
        // Window id 0 stands for the entire screen, so this picture also has whatever surrounds
        // the window.
        if (onScreen) QGuiApplication::primaryScreen()->grabWindow(0).save(name + "-screen.png");
        QFile outline(name + ".txt");
        if (outline.open(QIODevice::WriteOnly)) outline.write(window.outline(pane).toUtf8());
    }
}

// The window with the keyboard focus on one control after another, dimmed sections, and the
// history buttons enabled and disabled.
void takeFocusPictures(const QString& dir, const QString& prefix) {
    FakePreferencesHost host;
    // Autorun off dims that page's rows. Sound itself stays on with only the Atari system off, so
    // the sound page shows dimmed and normal rows side by side.
    host.settingsValue.autorunEnabled = false;
    host.settingsValue.soundEnabled = true;
    host.settingsValue.systemSound[SoundSystem::atari] = false;
    PreferencesWindowController window(host);
    window.move(0, 0);
    window.showWindow();
    window.activateWindow();
    QTest::qWait(300);
    auto shot = [&](const QString& name) {
        QTest::qWait(120);
        window.grab().save(dir + "/" + prefix + name + ".png");
    };
    auto focusOn = [&](QWidget* w, const QString& name) {
        // A control that is not there costs its own picture only; the rest are still taken.
        if (!w) return;
        w->setFocus(Qt::TabFocusReason);
        shot(name);
    };
    window.show(SettingsPane::general, true);
    shot("history-disabled");
    // The history becomes general, sound, general. One step back lands in the middle, where both
    // buttons lead somewhere.
    window.show(SettingsPane::sound, true);
    window.show(SettingsPane::general, true);
    window.goBack();
    shot("history-back-and-forward");
    // A new page after sound, so Back stays enabled; a disabled button would not take the focus.
    window.show(SettingsPane::general, true);
    focusOn(window.backButton(), "focus-back");
    focusOn(window.paneScroll(), "focus-scroll");
    window.control({Setting::saverStart})->setFocus(Qt::TabFocusReason);
    QTest::keyClick(window.control({Setting::saverStart}), Qt::Key_Tab); // on to its stepper
    shot("focus-stepper");
    focusOn(window.control({Setting::warpFactor}), "focus-slider");
    focusOn(window.control({Setting::idleTimeout}), "focus-popup");
    focusOn(window.control({Setting::startAtLogin}), "focus-switch");
    window.show(SettingsPane::log, true);
    focusOn(window.commandButton(Command::clearLog), "focus-button");
    focusOn(window.logTextView(), "focus-log-viewer");
    window.show(SettingsPane::general, true);
    focusOn(window.sidebar(), "focus-sidebar");
    window.show(SettingsPane::about, true);
    QTest::qWait(500);
    const auto links = window.paneView(SettingsPane::about)->findChildren<LinkButton*>();
    if (!links.isEmpty()) focusOn(links.front(), "focus-link");
    focusOn(window.aboutMonitor(), "focus-monitor");
    window.show(SettingsPane::autorun, true);
    // Puts the focus on the scroll area, so that none of the page's own controls carries it in the
    // picture.
    window.paneScroll()->setFocus();
    shot("dimmed-autorun");
    window.show(SettingsPane::sound, true);
    window.paneScroll()->setFocus();
    shot("dimmed-sound-atari");
    window.paneView(SettingsPane::sound)->grab().save(dir + "/" + prefix + "dimmed-sound-page.png");
    window.paneView(SettingsPane::autorun)->grab().save(dir + "/" + prefix + "dimmed-autorun-page.png");
    // From here the host refuses to save, so the flag changed through the model brings up the
    // failed state for the last picture.
    host.saveWorks = false;
    window.model().setFlag({Setting::breakEnabled}, false);
    shot("save-failed");
}

} // namespace

TEST(PreferencesPictures, FocusDimmingAndHistoryButtons) {
    const QString dir = qEnvironmentVariable("PELMORA_PREFS_PICTURES");
    if (dir.isEmpty()) GTEST_SKIP() << "set PELMORA_PREFS_PICTURES to a folder";
    // Saving a picture does not create missing folders, and mkpath also succeeds when the folder
    // exists.
    QDir().mkpath(dir);
    takeFocusPictures(dir, "light-");
    // A copy of the palette, taken before the swap, as there is no other record of the one in use.
    const QPalette before = QApplication::palette();
    QApplication::setPalette(darkPalette());
    takeFocusPictures(dir, "dark-");
    QApplication::setPalette(before);
}

TEST(PreferencesPictures, EveryPage) {
    const QString dir = qEnvironmentVariable("PELMORA_PREFS_PICTURES");
    if (dir.isEmpty()) GTEST_SKIP() << "set PELMORA_PREFS_PICTURES to a folder";
    QDir().mkpath(dir);
    FakePreferencesHost host;
    // The path lies under the fake's home folder, so the log page shows it starting with "~". The
    // file need not exist.
    host.log = "/home/someone/.config/Pelmora/pelm.log";
    // Level 0 is "Off", so one guest's tile is drawn faded among the others.
    host.settingsValue.autoGuestLevels["c64"] = 0;
    host.settingsValue.systemSound[SoundSystem::atari] = false;
    takePictures(dir, "settings-", host);
}

TEST(PreferencesPictures, DarkAppearance) {
    const QString dir = qEnvironmentVariable("PELMORA_PREFS_PICTURES");
    if (dir.isEmpty()) GTEST_SKIP() << "set PELMORA_PREFS_PICTURES to a folder";
    const QPalette before = QApplication::palette();
    QApplication::setPalette(darkPalette());
    FakePreferencesHost host;
    host.settingsValue.soundEnabled = false;
    takePictures(dir, "dark-", host);
    QApplication::setPalette(before);
}
