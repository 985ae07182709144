#pragma once
// The screen view on the desktop: the core view's picture, scaled sharp-bilinear into the
// content rectangle and letterboxed on black. The scaled copy is redone only where the picture
// changed, so a typed character or a cursor blink repaints one cell.
#include <QWidget>

#include "DOSView.hpp"
#include "ScaledPicture.hpp"

class QPainter;

class QtDOSView final : public QWidget {
  public:
    QtDOSView(DOSView& view, QWidget* parent);
    ~QtDOSView() override;

    // One redraw into `painter` over `area` (view points): `scaled` follows the picture by its
    // `damage` (picture pixels changed since the last redraw).
    static void drawPicture(QPainter& painter, const QRect& area, const DOSView::Picture& picture,
                            std::optional<PixelArea> damage, ScaledPicture& scaled);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    DOSView& view_;
    ScaledPicture scaled_;
};
