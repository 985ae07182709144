// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The status item in an XEmbed tray (the _NET_SYSTEM_TRAY_S<n> selection's owner): a small window
// the tray takes in, drawn at the slot's own size. Where the tray's visual has an alpha channel
// the icon's surroundings are transparent; where it has none, the window is shaped to the icon's
// pixels, so the panel shows around them instead of black.
#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QRect>
#include <QTimer>
#include <QWidget>

class QtXEmbedIcon final : public QWidget {
  public:
    // `clicked` gets the point on the desktop of a left or right click.
    explicit QtXEmbedIcon(std::function<void(QPoint)> clicked);

    // Asks the tray to take the icon in; false when there is no tray.
    bool dock();
    // Still in the tray it was docked in (a panel that restarts brings a new tray window).
    bool docked() const;
    // The tray has taken the window in (it is no longer the root window's child).
    bool embedded() const;
    // Where the tray shows the icon on the desktop; empty until it is embedded.
    QRect globalGeometry() const;
    bool translucent() const { return translucent_; }

    // Is there an XEmbed tray on the primary screen now? (One round trip to the X server.)
    static bool trayPresent();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

  private:
    QImage picture() const;
    std::function<void(QPoint)> clicked_;
    bool translucent_ = false;
    quintptr dockedIn_ = 0;
    static constexpr int kSettleMilliseconds = 200;
    QElapsedTimer sinceResize_;
    QTimer settlePaint_;
};
