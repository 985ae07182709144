#include "QtDOSView.hpp"

#include <cmath>

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

QtDOSView::QtDOSView(DOSView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The show window takes the pointer; the view only draws.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    view_.setNeedsDisplay([this](const ViewRect& r) {
        const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
        update(QRect(x, y, static_cast<int>(std::ceil(r.x + r.width)) - x, static_cast<int>(std::ceil(r.y + r.height)) - y));
    });
}

void QtDOSView::drawPicture(QPainter& painter, const QRect& area, const DOSView::Picture& picture, QImage& converted,
                            std::uint64_t& serial) {
    painter.fillRect(area, Qt::black);
    if (!picture.image || picture.image->width < 1 || picture.image->height < 1) return;
    if (serial != picture.serial || converted.isNull()) {
        const RGBAImage& img = *picture.image;
        const QImage wrapped(img.data.data(), img.width, img.height, img.width * 4, QImage::Format_RGBA8888);
        converted = wrapped.convertToFormat(QImage::Format_RGB32);
        serial = picture.serial;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setClipRect(area);
    const ViewRect& r = picture.rect;
    painter.drawImage(QRectF(r.x, r.y, r.width, r.height), converted);
}

void QtDOSView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    drawPicture(painter, event->rect(), view_.picture(), converted_, serial_);
}

void QtDOSView::resizeEvent(QResizeEvent* event) {
    view_.setBounds(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}
