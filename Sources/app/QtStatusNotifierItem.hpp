// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The status item as a StatusNotifierItem on the session bus, with its menu exported as a
// com.canonical.dbusmenu, for the trays that take icons over D-Bus (Xfce, MATE, LXQt, KDE, GNOME's
// AppIndicator extension). Qt's own one is chosen once at its first use and never again, so a tray
// that comes after Pelmora would never be joined; this one is made when the tray comes.
// The icon goes as pixels drawn for every size a tray may ask, never as a theme name.
#include <functional>
#include <memory>
#include <vector>

#include <QByteArray>

#include <QDBusConnection>
#include <QPoint>
#include <QString>

#include "StatusMenu.hpp"

class QtStatusNotifierItem {
  public:
    using Perform = std::function<void(MenuAction, int)>;
    // `popup` opens the menu at a point on the desktop, for a tray that asks the item to show it.
    QtStatusNotifierItem(QDBusConnection bus, QString tooltip, const Menu& menu, Perform perform,
                         std::function<void(QPoint)> popup);
    ~QtStatusNotifierItem();
    QtStatusNotifierItem(const QtStatusNotifierItem&) = delete;
    QtStatusNotifierItem& operator=(const QtStatusNotifierItem&) = delete;

    // Tells the watcher (again, when a new one took the name) about the item.
    void registerWithWatcher();
    void setMenu(const Menu& menu);
    // The bus name the item answers under.
    QString serviceName() const;

    // The icon as the item hands it over: one picture per size, ARGB32 in network byte order.
    struct Pixmap {
        int width = 0, height = 0;
        QByteArray argb;
    };
    static std::vector<Pixmap> iconPixmaps();

  private:
    class Objects;
    std::unique_ptr<Objects> objects_;
};
