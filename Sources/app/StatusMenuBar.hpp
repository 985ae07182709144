// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The application's menus: the main menu and the "C:\>" status item's menu, with its auto-start
// submenu, its notices and the update entry. The window system adapter draws them. Main thread
// only.
#include <string>

#include "StatusMenu.hpp"

class StatusMenuBar {
  public:
    static constexpr int kAutoStartMenuTag = 100;

    explicit StatusMenuBar(MenuPresenter& presenter) : presenter_(presenter) {}

    void installMainMenu();
    // The status item, its auto-start submenu ticked at `idleTimeout`.
    void setupMenuBar(int idleTimeout);
    // "Auto-start after: 5 min", or "Auto-start: Off" below one second.
    static std::string idleTimeoutLabel(int seconds);
    // Ticks the choice of `seconds` and retitles the submenu.
    void showIdleTimeout(int seconds);
    // A notice is a disabled entry at the top of the menu.
    void setNotice(int tag, const char* text, bool shown);
    // "Update to <version>…" above "Settings…", replacing one shown before; only with the status item.
    void showUpdateMenuItem(const std::string& version);
    void removeUpdateMenuItem();
    bool updateMenuItem() const { return updateMenuItem_; }

  private:
    MenuPresenter& presenter_;
    bool statusItem_ = false; // the "C:\>" item is installed
    Menu statusMenu_;
    Menu mainMenu_;
    bool updateMenuItem_ = false; // the "Update to" entry stands in the status menu
};
