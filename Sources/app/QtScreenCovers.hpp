// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// During a show the picture stands on the primary screen; every other screen gets a black
// window of its own, so no part of the desktop stays in view. Screens that come or go during
// the show are followed. The covers never take the focus: the keyboard stays with the show.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include "QtWindowPlacement.hpp"

class QScreen;
class QWidget;
class WaylandShortcutsInhibit;

class QtScreenCovers final : public QObject, public QAbstractNativeEventFilter {
  public:
    // Beside the server's word of every restacking, a look now and then.
    static constexpr int kRestackMs = 5000;
    QtScreenCovers();
    ~QtScreenCovers() override;

    void show();
    void hide();
    // The show window on the primary screen: the backdrop stays beneath it.
    void setShowWindow(QWidget* window);
    bool shown() const { return shown_; }
    // The covers standing now, each on its screen.
    int count() const { return static_cast<int>(covers_.size()); }
    QWidget* coverOf(QScreen* screen) const;
    // On Wayland a cover takes the focus when clicked: it asks for the shortcuts too.
    void setShortcutsInhibit(WaylandShortcutsInhibit* inhibit) { inhibit_ = inhibit; }
    // Once the show's own request was granted (GNOME then asks no more).
    void askShortcuts();
    std::vector<QWidget*> widgets() const;
    // The native window over what lies outside the primary screen (0: none).
    std::uintptr_t backdrop() const { return backdrop_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    // Brings the covers in line with the screens: one on each but the primary.
    void follow();
    // Before a cover goes: its surface goes with it.
    void releaseInhibit(QWidget* cover);
    // The backdrop: black over the whole screen, beneath the show window.
    void updateBackdrop();

    struct Cover {
        std::unique_ptr<QWidget> widget;
        std::unique_ptr<QtWindowPlacement> placement; // goes first: it watches the widget
    };
    std::map<QScreen*, Cover> covers_;
    std::map<QScreen*, QMetaObject::Connection> geometryWatch_;
    std::uintptr_t backdrop_ = 0;
    bool restackPosted_ = false;
    QWidget* showWindow_ = nullptr;
    // A window manager restacks its windows now and then: the backdrop goes back beneath.
    QTimer restack_;
    bool shown_ = false;
    WaylandShortcutsInhibit* inhibit_ = nullptr;
    bool askShortcuts_ = false;
};
