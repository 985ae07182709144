// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QAction>

#include "QtStatusItem.hpp"

namespace {

// Puts one menu through the status item twice and compares the shortcuts its actions show.
// statusMenu() supplies the entries, two of them with a key and the command flag, and
// shownShortcuts() lists, in menu order, the shortcuts that are set. In tray mode the list has to
// be empty; outside it, the keys "," and "q" become Ctrl+, and Ctrl+Q.
Menu statusMenu() {
    Menu m;
    MenuEntry start;
    start.title = "Start Pelmora";
    start.action = MenuAction::startDOS;
    MenuEntry settings;
    settings.title = "Settings…";
    settings.action = MenuAction::showPreferences;
    settings.keyEquivalent = ",";
    settings.command = true;
    MenuEntry quit;
    quit.title = "Quit";
    quit.action = MenuAction::quit;
    quit.keyEquivalent = "q";
    quit.command = true;
    m.entries = {start, MenuEntry::separatorEntry(), settings, MenuEntry::separatorEntry(), quit};
    return m;
}

QStringList shownShortcuts(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions())
        if (!a->shortcut().isEmpty()) out << a->shortcut().toString();
    return out;
}

} // namespace

TEST(StatusMenuShortcuts, ShownOnlyWhereTheyWork) {
    QtStatusItem item([] { return nullptr; }, [](MenuAction, int) {});
    item.setTrayMode(true);
    item.refreshStatusMenu(statusMenu());
    EXPECT_TRUE(shownShortcuts(item.menu()).isEmpty()) << "a tray menu has no window for Ctrl+Q";
    item.setTrayMode(false);
    item.refreshStatusMenu(statusMenu());
    EXPECT_EQ(shownShortcuts(item.menu()), (QStringList{"Ctrl+,", "Ctrl+Q"}));
}
