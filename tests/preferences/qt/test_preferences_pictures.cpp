// Pictures of every page, for a person to look at: written only when PELMORA_PREFS_PICTURES
// names a folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScrollArea>
#include <QTest>

#include "../FakePreferencesHost.hpp"
#include "PreferencesWindowController.hpp"

TEST(PreferencesPictures, EveryPage) {
    const QString dir = qEnvironmentVariable("PELMORA_PREFS_PICTURES");
    if (dir.isEmpty()) GTEST_SKIP() << "set PELMORA_PREFS_PICTURES to a folder";
    QDir().mkpath(dir);
    FakePreferencesHost host;
    host.settingsValue.autoGuestLevels[AutoGuest::c64] = 0;
    PreferencesWindowController window(host);
    window.showWindow();
    QTest::qWait(300);
    for (SettingsPane pane : SettingsPanes::allCases) {
        window.show(pane, true);
        QTest::qWait(pane == SettingsPane::about ? 2500 : 200);
        const QString name = dir + "/settings-" + QString::fromLatin1(SettingsPanes::rawValue(pane).data());
        window.grab().save(name + ".png");
        // The whole page, also what lies below the window's edge.
        QWidget* page = window.paneView(pane);
        page->grab().save(name + "-page.png");
        QFile outline(name + ".txt");
        if (outline.open(QIODevice::WriteOnly)) outline.write(window.outline(pane).toUtf8());
    }
}
