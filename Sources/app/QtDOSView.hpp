// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The screen view on the desktop: the core view's picture, scaled sharp-bilinear into the
// content rectangle and letterboxed on black, drawn only where the picture changed, so a typed
// character or a cursor blink repaints one cell.
#include <QWidget>
#include <memory>

#include "DOSView.hpp"
#include "PixelMove.hpp"
#include "ScaledPicture.hpp"

class QPainter;
class WaylandWindowPixels;
class X11WindowPixels;

class QtDOSView final : public QWidget {
  public:
    QtDOSView(DOSView& view, QWidget* parent);
    ~QtDOSView() override;

    // One redraw into `painter` over `area` (device pixels): `scaled` follows the picture by its
    // `damage` (picture pixels changed since the last redraw), after its rows moved up by `scrolled`.
    static void drawPicture(QPainter& painter, const QRect& area, const DOSView::Picture& picture,
                            const PixelAreas& damage, ScaledPicture& scaled, int scrolled = 0);
    // Whether `target` is a plain 32-bit picture of the window's pixels, to be written straight.
    static bool plainPixels(const QImage& target);
    // One redraw of `region` (device pixels) straight into `target`, where the view's top left is
    // at `offset`, with `scaled` following the picture already.
    static void drawInto(QImage& target, QPoint offset, const QRegion& region,
                         const DOSView::Picture& picture, ScaledPicture& scaled);

    // `region` of points as the device pixels it covers at `scale`, rounded outward.
    static QRegion toDevicePixels(const QRegion& region, double scale);
    // A text picture whose rows moved up by `scrolled` since it was last drawn, and whose scaled
    // rows move with them by whole device pixels: the move of the pixels shown that stands for
    // drawing them again, when `region` (device pixels) asks for all of the picture. `scaled`
    // follows the picture already.
    static std::optional<PixelMove> scrollMove(const DOSView::Picture& picture, const ScaledPicture& scaled,
                                               int scrolled, const QRegion& region);
    // What is still to be drawn of `region` after `move`: all but the moved pixels that stay right,
    // those outside the picture's `damage` (picture pixels changed after the move).
    static QRegion afterMove(const QRegion& region, const PixelMove& move, const DOSView::Picture& picture,
                             const ScaledPicture& scaled, const PixelAreas& damage);

    QPaintEngine* paintEngine() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    DOSView& view_;
    ScaledPicture scaled_;
    bool keepsCopy_ = false; // scaled_ holds the whole scaled picture, kept up to date by the damage
    // On X11 the view is a window of its own whose pixels go to the server straight.
    std::unique_ptr<X11WindowPixels> ownPixels_;
    // On Wayland the view is a surface of its own whose buffers it keeps.
    std::unique_ptr<WaylandWindowPixels> waylandPixels_;
    void drawThroughQt();
    QSize deviceSize() const;
    // The core view's bounds in device pixels, brought up to the widget's size and scale.
    void followScale();
};
