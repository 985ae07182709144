// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The status item on the desktop: a tray icon drawn from the code page 437 font with the status
// menu, or, where the desktop has no tray, a small "C:\>" window at the top right of the primary
// screen that opens the same menu on a click, so the show can always be started.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QList>
#include <QMenu>

#include "DOSFont.hpp"
#include "StatusMenu.hpp"

class QAction;
class QSystemTrayIcon;
class QtStatusWindow;

class QtStatusItem final : public MenuPresenter {
  public:
    using Perform = std::function<void(MenuAction, int)>;
    using FontSource = std::function<const DOSFont*()>;
    QtStatusItem(FontSource font, Perform perform);
    ~QtStatusItem() override;

    void installMainMenu(const Menu& menu) override;
    void installStatusItem(const std::string& title, const Menu& menu) override;
    void refreshStatusMenu(const Menu& menu) override;

    // "C:\>" in the code page 437 font, `scale` pixels per font pixel, light grey on transparent.
    static QImage renderTitle(const DOSFont& font, const std::string& cp437, int scale);

    QMenu& menu() { return menu_; }
    // In a tray the menu has no window whose shortcuts would work, so it shows none; chosen by
    // installStatusItem, settable for tests before refreshStatusMenu.
    void setTrayMode(bool tray) { shortcutsWork_ = !tray; }
    // Where the item shows on the desktop; none before it is installed. A tray that does not say
    // where its icon sits answers an empty rectangle.
    std::optional<QRect> buttonGeometry() const;

  private:
    void fill(QMenu& into, const std::vector<MenuEntry>& entries);

    FontSource font_;
    Perform perform_;
    QMenu menu_;
    QList<QAction*> mainMenuActions_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<QtStatusWindow> window_;
    // Only the stand-in window has the Ctrl+, and Ctrl+Q shortcuts.
    bool shortcutsWork_ = true;
};
