// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// GNOME Shell's Activities overview over the session bus (org.gnome.Shell, OverviewActive). It
// can open over any window, a show's too, and the window does not always lose the keyboard
// focus when it does; a show that maps while it is open stays a thumbnail inside it. All calls
// asynchronous; where GNOME Shell is not there, nothing is ever reported.
#include <functional>

#include <QObject>
#include <QStringList>
#include <QVariantMap>

class WaylandOverview final : public QObject {
    Q_OBJECT

  public:
    WaylandOverview();

    // GNOME Shell has answered or reported a change.
    bool known() const { return known_; }
    bool active() const { return active_; }
    // Asks GNOME Shell to close the overview (it answers through a change).
    void leave();
    // Runs on every change GNOME Shell reports.
    void setOnChanged(std::function<void(bool active)> changed) { changed_ = std::move(changed); }

  private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed,
                           const QStringList& invalidated);

  private:
    void ask();
    void set(bool active);

    bool known_ = false;
    bool active_ = false;
    std::function<void(bool)> changed_;
};
