// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application's menus as plain data: the status item's menu and the main menu. The window
// system adapter draws them and sends the chosen entry's action back to the delegate.
#include <string>
#include <vector>

enum class MenuAction { none, startDOS, setIdleTimeout, showPreferences, quit, checkForUpdates };

struct MenuEntry {
    std::string title; // UTF-8
    MenuAction action = MenuAction::none;
    std::string keyEquivalent; // "," or "q"; empty for none
    bool command = false;      // the key equivalent takes the Command (here Control) modifier
    int tag = 0;
    bool checked = false;
    bool enabled = true; // false: a notice that cannot be chosen
    bool separator = false;
    bool hasSubmenu = false;
    std::vector<MenuEntry> submenu;

    static MenuEntry separatorEntry() {
        MenuEntry e;
        e.separator = true;
        return e;
    }
    // An entry with a Command (here Control) key equivalent.
    static MenuEntry withShortcut(std::string title, MenuAction action, std::string key) {
        MenuEntry e;
        e.title = std::move(title);
        e.action = action;
        e.keyEquivalent = std::move(key);
        e.command = true;
        return e;
    }
};

struct Menu {
    std::vector<MenuEntry> entries;
    // The first entry with that tag (submenus not searched), or none.
    MenuEntry* entryWithTag(int tag);
};

// The menus drawn by the window system.
class MenuPresenter {
  public:
    virtual ~MenuPresenter() = default;
    virtual void installMainMenu(const Menu& menu) = 0;
    // Creates the status item titled `title` with its menu.
    virtual void installStatusItem(const std::string& title, const Menu& menu) = 0;
    // The status menu's titles or check marks changed.
    virtual void refreshStatusMenu(const Menu& menu) = 0;
};

namespace IdleChoices {
// The auto-start submenu's choices, in menu order.
inline constexpr int seconds[] = {60, 120, 300, 600, 1800, 0};
// "After 5 minutes idle", or "Off (manual only)" for 0.
std::string title(int seconds);
} // namespace IdleChoices
