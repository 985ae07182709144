#include "QtDOSView.hpp"

#include <cmath>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

QtDOSView::QtDOSView(DOSView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The show window takes the pointer; the view only draws.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // A show's pictures go when it ends; the heap's freed pages go back to the system with them.
    view_.setOnRelease([this] {
        scaled_ = ScaledPicture{};
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
    view_.setNeedsDisplay([this](const ViewRect& r) {
        const int x = static_cast<int>(std::floor(r.x)), y = static_cast<int>(std::floor(r.y));
        update(QRect(x, y, static_cast<int>(std::ceil(r.x + r.width)) - x,
                     static_cast<int>(std::ceil(r.y + r.height)) - y));
    });
}

QtDOSView::~QtDOSView() {
    view_.setOnRelease(nullptr);
    view_.setNeedsDisplay(nullptr);
}

void QtDOSView::drawPicture(QPainter& painter, const QRect& area, const DOSView::Picture& picture,
                            std::optional<PixelArea> damage, ScaledPicture& scaled) {
    if (!picture.image) {
        painter.fillRect(area, Qt::black);
        return;
    }
    const ViewRect& r = picture.rect;
    scaled.update(*picture.image, r.width, r.height, damage);
    const QRect content(static_cast<int>(r.x), static_cast<int>(r.y), scaled.width(), scaled.height());
    for (const QRect& bar : QRegion(area).subtracted(QRegion(content)))
        painter.fillRect(bar, Qt::black);
    const QRect shown = area.intersected(content);
    if (shown.isEmpty()) return;
    const QImage wrapped(reinterpret_cast<const uchar*>(scaled.pixels()), scaled.width(), scaled.height(),
                         scaled.width() * 4, QImage::Format_RGB32);
    painter.drawImage(shown.topLeft(), wrapped, shown.translated(-content.topLeft()));
}

void QtDOSView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const DOSView::Picture picture = view_.picture();
    drawPicture(painter, event->rect(), picture, view_.takeDamage(), scaled_);
}

void QtDOSView::hideEvent(QHideEvent* event) {
    // The hidden show window keeps no screen-sized backing store (the window system's shared
    // memory); it grows back to the window's size at the next show's first paint.
    if (QBackingStore* store = window()->backingStore()) store->resize(QSize(1, 1));
    if (!view_.rendering()) view_.releasePictures();
    QWidget::hideEvent(event);
}

void QtDOSView::resizeEvent(QResizeEvent* event) {
    view_.setBounds(event->size().width(), event->size().height());
    QWidget::resizeEvent(event);
}
