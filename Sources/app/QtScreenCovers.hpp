// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// During a show the picture stands on the primary screen; every other screen gets a black
// window of its own, so no part of the desktop stays in view. Screens that come or go during
// the show are followed. The covers never take the focus: the keyboard stays with the show.
#include <map>
#include <memory>
#include <vector>

#include <QMetaObject>
#include <QObject>

#include "QtWindowPlacement.hpp"

class QScreen;
class QWidget;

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
    std::vector<QWidget*> widgets() const;

  private:
    // Brings the covers in line with the screens: one on each but the primary.
    void follow();

    struct Cover {
        std::unique_ptr<QWidget> widget;
        std::unique_ptr<QtWindowPlacement> placement; // goes first: it watches the widget
    };
    std::map<QScreen*, Cover> covers_;
    std::map<QScreen*, QMetaObject::Connection> geometryWatch_;
    bool shown_ = false;
};
