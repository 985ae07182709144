// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// During a show the picture stands on the primary screen; every other screen gets a black
// window of its own, so no part of the desktop stays in view. Screens that come or go during
// the show are followed. The covers never take the focus: the keyboard stays with the show.
#include <map>
#include <memory>

#include <QMetaObject>
#include <QObject>

class QScreen;
class QWidget;
class WaylandShortcutsInhibit;

class QtScreenCovers final : public QObject {
  public:
    QtScreenCovers();
    ~QtScreenCovers() override;

    void show();
    void hide();
    bool shown() const { return shown_; }
    // The covers standing now, each on its screen.
    int count() const { return static_cast<int>(covers_.size()); }
    QWidget* coverOf(QScreen* screen) const;
    // On Wayland a cover takes the focus when clicked: it asks for the shortcuts too.
    void setShortcutsInhibit(WaylandShortcutsInhibit* inhibit) { inhibit_ = inhibit; }
    // Once the show's own request was granted (GNOME then asks no more).
    void askShortcuts();

  private:
    // Brings the covers in line with the screens: one on each but the primary.
    void follow();
    // Before a cover goes: its surface goes with it.
    void releaseInhibit(QWidget* cover);

    std::map<QScreen*, std::unique_ptr<QWidget>> covers_;
    std::map<QScreen*, QMetaObject::Connection> geometryWatch_;
    bool shown_ = false;
    WaylandShortcutsInhibit* inhibit_ = nullptr;
    bool askShortcuts_ = false;
};
