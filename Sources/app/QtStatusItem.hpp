// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The status item on the desktop: a tray icon drawn from the code page 437 font with the status
// menu, or, where the desktop has no tray, a small "C:\>" window at the top right of the primary
// screen that opens the same menu on a click, so the show can always be started. A tray that
// comes later (a panel started in the same second as Pelmora, an extension switched on) is
// watched for, and the item moves into it; when the tray goes away the window comes back.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QElapsedTimer>
#include <QList>
#include <QMenu>
#include <QTimer>

#include "DOSFont.hpp"
#include "StatusMenu.hpp"

class QAction;
class QDBusServiceWatcher;
class QtStatusNotifierItem;
class QtStatusWindow;
class QtXEmbedIcon;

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
    // where the item is, settable for tests before refreshStatusMenu.
    void setTrayMode(bool tray) { shortcutsWork_ = !tray; }
    // Where the item shows on the desktop; none before it is installed. A tray that does not say
    // where its icon sits (StatusNotifierItem hosts), and the moment before the trays have
    // answered, give an empty rectangle.
    std::optional<QRect> buttonGeometry() const;

    // Seconds until the item's place can be trusted: while the C:\> window stands in during the
    // first seconds after launch a tray may still be starting, and a move may be settling.
    double settlesIn() const;

    enum class Place { none, pending, window, xembed, statusNotifier };
    Place place() const { return place_; }

  private:
    void fill(QMenu& into, const std::vector<MenuEntry>& entries);
    void rebuildMenu();
    void popupAt(QPoint at);
    // Chooses the place from what the desktop offers now: an XEmbed tray first (the icon is
    // drawn for its slot's size), then a StatusNotifierItem host (it gets the drawn pixels of
    // every size), else the window.
    void choosePlace();
    void settleSoon();
    void moveTo(Place place);

    FontSource font_;
    Perform perform_;
    QMenu menu_;
    QList<QAction*> mainMenuActions_;
    std::string title_;
    Menu statusMenu_;
    Place place_ = Place::none;
    // The StatusNotifierWatcher's presence; unknown until the bus has answered.
    std::optional<bool> watcherPresent_;
    std::unique_ptr<QDBusServiceWatcher> watcherWatch_;
    struct XEmbedWatch;
    std::unique_ptr<XEmbedWatch> xembedWatch_;
    std::unique_ptr<QtStatusNotifierItem> notifierItem_;
    std::unique_ptr<QtXEmbedIcon> xembedIcon_;
    std::unique_ptr<QtStatusWindow> window_;
    // A panel that starts brings its trays up within moments of each other: the choice waits
    // for them to settle, and waits a little for the bus's first answer.
    QTimer settle_;
    QTimer firstAnswer_;
    QElapsedTimer installed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Only the stand-in window has the Ctrl+, and Ctrl+Q shortcuts.
    bool shortcutsWork_ = true;
};
