// SPDX-License-Identifier: GPL-2.0-or-later
#include "StatusMenuBar.hpp"

#include <algorithm>

// Builds both menus as plain lists of entries and edits the status menu in place; after an edit
// the presenter gets the entire menu again to redraw. setupMenuBar fills that list and installs
// the status item, so the idle timeout and the update entry can be changed only after it. Lookups
// go by tag or by action and stay at the top level, so the auto-start choices, whose tags are
// seconds, cannot be taken for a notice or for the submenu itself.
MenuEntry* Menu::entryWithTag(int tag) {
    for (auto& e : entries)
        if (!e.separator && e.tag == tag) return &e;
    return nullptr;
}

std::string IdleChoices::title(int seconds) {
    if (seconds == 0) return "Off (manual only)";
    // The division drops the remainder, so the singular holds for the whole range: 90 gives "After
    // 1 minute idle", 300 gives "After 5 minutes idle".
    const bool single = seconds >= 60 && seconds <= 119;
    return "After " + std::to_string(seconds / 60) + " minute" + (single ? "" : "s") + " idle";
}

namespace {
bool isUpdateEntry(const MenuEntry& e) {
    return !e.separator && e.action == MenuAction::checkForUpdates;
}
} // namespace

std::string StatusMenuBar::idleTimeoutLabel(int seconds) {
    // Every time below one second means manual start, so it reads as such.
    if (seconds < 1) return "Auto-start: Off";
    return "Auto-start after: " + std::to_string(seconds / 60) + " min";
}

void StatusMenuBar::installMainMenu() {
    MenuEntry app;
    app.hasSubmenu = true;
    const MenuEntry settings = MenuEntry::withShortcut("Settings\u2026", MenuAction::showPreferences, ",");
    const MenuEntry quit = MenuEntry::withShortcut("Quit Pelmora", MenuAction::quit, "q");
    app.submenu = {settings, MenuEntry::separatorEntry(), quit};
    mainMenu_.entries = {app};
    presenter_.installMainMenu(mainMenu_);
}

void StatusMenuBar::setupMenuBar(int idleTimeout) {
    MenuEntry start;
    start.title = "Start Pelmora";
    start.action = MenuAction::startDOS;

    MenuEntry autoStart;
    autoStart.title = idleTimeoutLabel(idleTimeout);
    autoStart.tag = kAutoStartMenuTag;
    autoStart.hasSubmenu = true;
    // The choices share one action, so the tag carries the seconds that tell them apart. A timeout
    // outside the list, such as 90, ticks none of them, while the title above still reads
    // "Auto-start after: 1 min".
    for (int seconds : IdleChoices::seconds) {
        MenuEntry choice;
        choice.title = IdleChoices::title(seconds);
        choice.action = MenuAction::setIdleTimeout;
        choice.tag = seconds;
        choice.checked = seconds == idleTimeout;
        autoStart.submenu.push_back(choice);
    }

    const MenuEntry settings = MenuEntry::withShortcut("Settings\u2026", MenuAction::showPreferences, ",");

    const MenuEntry quit = MenuEntry::withShortcut("Quit", MenuAction::quit, "q");

    statusMenu_.entries = {start,    MenuEntry::separatorEntry(), autoStart, MenuEntry::separatorEntry(),
                           settings, MenuEntry::separatorEntry(), quit};
    presenter_.installStatusItem("C:\\>", statusMenu_);
    statusItem_ = true;
}

void StatusMenuBar::showIdleTimeout(int seconds) {
    MenuEntry* autoStart = statusMenu_.entryWithTag(kAutoStartMenuTag);
    // Before setupMenuBar there is no such entry, and the call changes nothing.
    if (!autoStart || !autoStart->hasSubmenu) return;
    for (auto& choice : autoStart->submenu)
        choice.checked = choice.tag == seconds;
    autoStart->title = idleTimeoutLabel(seconds);
    presenter_.refreshStatusMenu(statusMenu_);
}

void StatusMenuBar::setNotice(int tag, const char* text, bool shown) {
    // With a separator below it.
    auto& entries = statusMenu_.entries;
    // Found by tag alone, so a notice already shown keeps its text: showing it again ends at the
    // bare return below, without a redraw.
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [tag](const MenuEntry& e) { return !e.separator && e.tag == tag; });
    if (shown && at == entries.end()) {
        MenuEntry notice;
        notice.title = text;
        notice.tag = tag;
        notice.enabled = false;
        // The latest notice goes on top. Each brings its own separator, so it can later be removed
        // without touching the others.
        entries.insert(entries.begin(), {notice, MenuEntry::separatorEntry()});
    } else if (!shown && at != entries.end()) {
        // The separator below goes too, hence at + 2. The end test comes first because
        // std::next(at) may not be read when the notice is the last entry.
        entries.erase(at, std::next(at) != entries.end() && std::next(at)->separator ? at + 2 : at + 1);
    } else {
        return;
    }
    if (statusItem_) presenter_.refreshStatusMenu(statusMenu_);
}

void StatusMenuBar::showUpdateMenuItem(const std::string& version) {
    if (!statusItem_) return;
    removeUpdateMenuItem();
    MenuEntry entry;
    entry.title = "Update to " + version + "\u2026";
    entry.action = MenuAction::checkForUpdates;
    auto& entries = statusMenu_.entries;
    // Searched only after the removal above, since erasing would invalidate an iterator taken
    // earlier. Without a settings entry this is end(), and the insert appends.
    const auto settings = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& e) {
        return !e.separator && e.action == MenuAction::showPreferences;
    });
    entries.insert(settings, entry);
    updateMenuItem_ = true;
    presenter_.refreshStatusMenu(statusMenu_);
}

void StatusMenuBar::removeUpdateMenuItem() {
    if (!updateMenuItem_) return;
    auto& entries = statusMenu_.entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(), isUpdateEntry), entries.end());
    updateMenuItem_ = false;
    presenter_.refreshStatusMenu(statusMenu_);
}
