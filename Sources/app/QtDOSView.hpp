#pragma once
// The screen view on the desktop: wraps the core view's RGBA picture in a QImage and scales it,
// letterboxed on black and without smoothing, into the content rectangle.
#include <cstdint>

#include <QImage>
#include <QWidget>

#include "DOSView.hpp"

class QPainter;

class QtDOSView final : public QWidget {
public:
    QtDOSView(DOSView& view, QWidget* parent);

    // One redraw into `painter`, over `area` of a view of the given size. `converted` keeps the
    // picture in the painter's fast format between redraws, `serial` tells when it is stale.
    static void drawPicture(QPainter& painter, const QRect& area, const DOSView::Picture& picture, QImage& converted,
                            std::uint64_t& serial);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DOSView& view_;
    QImage converted_;
    std::uint64_t serial_ = UINT64_MAX;
};
