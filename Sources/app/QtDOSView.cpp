// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtDOSView.hpp"

#include "DebugLog.hpp"
#include "WaylandChildSurface.hpp"
#include "WaylandWindowPixels.hpp"
#include "X11WindowPixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QBackingStore>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QTimer>

QtDOSView::QtDOSView(DOSView& view, QWidget* parent) : QWidget(parent), view_(view) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // The show window takes the pointer; the view only draws.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    ownPixels_ = X11WindowPixels::open();
    if (ownPixels_)
        // What a move could not copy, because something covered it, is drawn again.
        ownPixels_->setOnExposed([this](const QRegion& exposed) {
            const double s = devicePixelRatioF();
            for (const QRect& r : exposed)
                update(QRect(QPoint(static_cast<int>(std::floor(r.left() / s)),
                                    static_cast<int>(std::floor(r.top() / s))),
                             QPoint(static_cast<int>(std::ceil((r.right() + 1) / s)),
                                    static_cast<int>(std::ceil((r.bottom() + 1) / s)))));
        });
    if (!ownPixels_) waylandPixels_ = WaylandWindowPixels::open(true);
    if (ownPixels_ || waylandPixels_) {
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
    }
    // A show's pictures go when it ends; the heap's freed pages go back to the system with them.
    view_.setOnRelease([this] {
        scaled_ = ScaledPicture{};
        if (ownPixels_) ownPixels_->release();
        if (waylandPixels_) waylandPixels_->release();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
    view_.setNeedsDisplay([this](const ViewRect& r) {
        // Device pixels to points, outward; the point of margin covers how the window system
        // rounds a repainted rectangle back to device pixels at a fractional scale.
        const double s = view_.scale();
        const int margin = s == 1 ? 0 : 1;
        const int x = static_cast<int>(std::floor(r.x / s)) - margin,
                  y = static_cast<int>(std::floor(r.y / s)) - margin;
        update(QRect(x, y, static_cast<int>(std::ceil((r.x + r.width) / s)) + margin - x,
                     static_cast<int>(std::ceil((r.y + r.height) / s)) + margin - y));
    });
}

QtDOSView::~QtDOSView() {
    view_.setOnRelease(nullptr);
    view_.setNeedsDisplay(nullptr);
}

void QtDOSView::drawPicture(QPainter& painter, const QRect& area, const DOSView::Picture& picture,
                            const PixelAreas& damage, ScaledPicture& scaled, int scrolled) {
    if (!picture.image) {
        painter.fillRect(area, Qt::black);
        return;
    }
    const ViewRect& r = picture.rect;
    scaled.update(*picture.image, r.width, r.height, damage, scrolled);
    const QRect content(static_cast<int>(r.x), static_cast<int>(r.y), scaled.width(), scaled.height());
    for (const QRect& bar : QRegion(area).subtracted(QRegion(content)))
        painter.fillRect(bar, Qt::black);
    const QRect shown = area.intersected(content);
    if (shown.isEmpty()) return;
    const QImage wrapped(reinterpret_cast<const uchar*>(scaled.pixels()), scaled.width(), scaled.height(),
                         scaled.width() * 4, QImage::Format_RGB32);
    painter.drawImage(shown.topLeft(), wrapped, shown.translated(-content.topLeft()));
}

bool QtDOSView::plainPixels(const QImage& target) {
    return target.depth() == 32 && target.isDetached() &&
           (target.format() == QImage::Format_RGB32 || target.format() == QImage::Format_ARGB32 ||
            target.format() == QImage::Format_ARGB32_Premultiplied);
}

void QtDOSView::drawInto(QImage& target, QPoint offset, const QRegion& region,
                         const DOSView::Picture& picture, ScaledPicture& scaled) {
    const ViewRect& r = picture.rect;
    // Without a picture all of it is black.
    const QRect content =
        picture.image ? QRect(static_cast<int>(r.x), static_cast<int>(r.y), scaled.width(), scaled.height())
                      : QRect();
    auto* pixels = reinterpret_cast<std::uint32_t*>(target.bits());
    const std::ptrdiff_t stride = target.bytesPerLine() / 4;
    const QRect bounds = target.rect().translated(-offset);
    for (const QRect& asked : region) {
        const QRect area = asked.intersected(bounds);
        if (area.isEmpty()) continue;
        for (const QRect& bar : QRegion(area).subtracted(QRegion(content)))
            for (int y = bar.top(); y <= bar.bottom(); ++y)
                std::fill_n(pixels + (y + offset.y()) * stride + bar.left() + offset.x(), bar.width(),
                            0xFF000000u);
        if (!picture.image) continue;
        const QRect shown = area.intersected(content);
        if (shown.isEmpty()) continue;
        const QRect inPicture = shown.translated(-content.topLeft());
        std::uint32_t* origin = pixels + (content.top() + offset.y()) * stride + content.left() + offset.x();
        scaled.draw(*picture.image,
                    PixelArea{inPicture.x(), inPicture.y(), inPicture.width(), inPicture.height()}, origin,
                    stride);
    }
}

QPaintEngine* QtDOSView::paintEngine() const {
    // Drawn without Qt's painter while the view puts its own pixels.
    return ownPixels_ || waylandPixels_ ? nullptr : QWidget::paintEngine();
}

void QtDOSView::drawThroughQt() {
    ownPixels_.reset();
    waylandPixels_.reset();
    setAttribute(Qt::WA_PaintOnScreen, false);
    // The damage this paint took is not drawn: everything is made afresh.
    scaled_ = ScaledPicture{};
    keepsCopy_ = false;
    update();
}

QRegion QtDOSView::toDevicePixels(const QRegion& region, double scale) {
    if (scale == 1) return region;
    QRegion out;
    for (const QRect& r : region) {
        const int x0 = static_cast<int>(std::floor(r.left() * scale)),
                  y0 = static_cast<int>(std::floor(r.top() * scale));
        const int x1 = static_cast<int>(std::ceil((r.right() + 1) * scale));
        const int y1 = static_cast<int>(std::ceil((r.bottom() + 1) * scale));
        out += QRect(x0, y0, x1 - x0, y1 - y0);
    }
    return out;
}

std::optional<PixelMove> QtDOSView::scrollMove(const DOSView::Picture& picture, const ScaledPicture& scaled,
                                               int scrolled, const QRegion& region) {
    if (!picture.image || scrolled <= 0 || scrolled >= picture.image->height) return std::nullopt;
    const long long shift = static_cast<long long>(scrolled) * scaled.height();
    if (scaled.height() <= 0 || shift % picture.image->height != 0) return std::nullopt;
    const int rows = static_cast<int>(shift / picture.image->height);
    const QRect content(static_cast<int>(picture.rect.x), static_cast<int>(picture.rect.y), scaled.width(),
                        scaled.height());
    if (!(QRegion(content) - region).isEmpty()) return std::nullopt;
    return PixelMove{content, rows};
}

QRegion QtDOSView::afterMove(const QRegion& region, const PixelMove& move, const DOSView::Picture& picture,
                             const ScaledPicture& scaled, const PixelAreas& damage) {
    QRegion keep(move.moved());
    if (!picture.image) return region - keep;
    const double sx = static_cast<double>(scaled.width()) / picture.image->width,
                 sy = static_cast<double>(scaled.height()) / picture.image->height;
    for (const PixelArea& d : damage) {
        // Two pixels of margin each side cover the smoothing's reach into the neighbours.
        const int x0 = static_cast<int>(std::floor(move.area.x() + d.x * sx)) - 2,
                  y0 = static_cast<int>(std::floor(move.area.y() + d.y * sy)) - 2;
        const int x1 = static_cast<int>(std::ceil(move.area.x() + (d.x + d.width) * sx)) + 2,
                  y1 = static_cast<int>(std::ceil(move.area.y() + (d.y + d.height) * sy)) + 2;
        keep -= QRect(x0, y0, x1 - x0, y1 - y0);
    }
    return region - keep;
}

QSize QtDOSView::deviceSize() const {
    const double s = devicePixelRatioF();
    return QSize(static_cast<int>(std::lround(width() * s)), static_cast<int>(std::lround(height() * s)));
}

void QtDOSView::followScale() {
    // The picture is scaled once, from the machine's frame to device pixels, at any scale.
    const QSize device = deviceSize();
    const double s = devicePixelRatioF();
    if (view_.boundsWidth() != device.width() || view_.boundsHeight() != device.height() ||
        view_.scale() != s)
        view_.setBounds(device.width(), device.height(), s);
}

void QtDOSView::paintEvent(QPaintEvent* event) {
    followScale();
    const DOSView::Picture picture = view_.picture();
    const int scrolled = view_.takeScroll();
    const PixelAreas damage = view_.takeDamage();
    const double s = devicePixelRatioF();
    const QSize device = deviceSize();
    const QRegion region =
        toDevicePixels(event->region().intersected(rect()), s).intersected(QRect(QPoint(0, 0), device));
    // Drawn straight, the scaled picture follows the picture once, here; a kept copy follows it
    // in drawPicture.
    const bool straight = ownPixels_ || waylandPixels_;
    const bool fresh = straight && picture.image ? scaled_.follow(*picture.image, picture.rect.width,
                                                                  picture.rect.height, scrolled, damage)
                                                 : true;
    auto drawStraight = [&](QImage& target, QPoint offset, const QRegion& what) {
        drawInto(target, offset, what, picture, scaled_);
    };
    // On our own pixels a scroll moves what is shown, and only the new rows are drawn.
    const std::optional<PixelMove> move =
        fresh ? std::nullopt : scrollMove(picture, scaled_, scrolled, region);
    if (ownPixels_) {
        QImage* pixels = ownPixels_->begin(winId(), device.width(), device.height());
        if (!pixels) {
            debugLog("The show's own pixels could not be had: it draws through Qt");
            drawThroughQt();
            return;
        }
        const QRegion drawn =
            move && ownPixels_->move(*move) ? afterMove(region, *move, picture, scaled_, damage) : region;
        drawStraight(*pixels, QPoint(0, 0), drawn);
        ownPixels_->put(drawn);
        return;
    }
    if (waylandPixels_) {
        // Without a move, all of the region is drawn: what the buffer missed there is not copied.
        if (!move) waylandPixels_->drawsAnew(region);
        QImage* pixels = waylandPixels_->begin(windowHandle(), device.width(), device.height(),
                                               move.value_or(PixelMove{}));
        if (!pixels) {
            debugLog("The show's own pixels could not be had on Wayland: it draws through Qt");
            drawThroughQt();
            return;
        }
        const QRegion drawn =
            move && waylandPixels_->moved() ? afterMove(region, *move, picture, scaled_, damage) : region;
        drawStraight(*pixels, QPoint(0, 0), drawn);
        waylandPixels_->put(drawn);
        return;
    }
    // The scaled pixels go straight into the window's backing store, the one copy the window
    // system reads. Only where that is no plain picture of the window's pixels is the whole
    // scaled picture kept and painted from.
    QBackingStore* store = backingStore();
    QPaintDevice* paintDevice = store ? store->paintDevice() : nullptr;
    if (paintDevice && paintDevice->devType() == QInternal::Image &&
        plainPixels(*static_cast<QImage*>(paintDevice))) {
        if (picture.image)
            scaled_.follow(*picture.image, picture.rect.width, picture.rect.height, scrolled, damage);
        const QPoint at = mapTo(window(), QPoint(0, 0));
        drawStraight(
            *static_cast<QImage*>(paintDevice),
            QPoint(static_cast<int>(std::lround(at.x() * s)), static_cast<int>(std::lround(at.y() * s))),
            region);
        keepsCopy_ = false;
        return;
    }
    QPainter painter(this);
    // In device pixels, so that the picture is not scaled a second time.
    if (s != 1) painter.scale(1 / s, 1 / s);
    // A copy kept earlier missed the changes drawn straight since.
    PixelAreas changed = damage;
    if (!keepsCopy_ && picture.image) changed = PixelArea{0, 0, picture.image->width, picture.image->height};
    drawPicture(painter, toDevicePixels(QRegion(event->rect()), s).boundingRect(), picture, changed, scaled_,
                keepsCopy_ ? scrolled : 0);
    keepsCopy_ = true;
}

void QtDOSView::hideEvent(QHideEvent* event) {
    // The hidden show window keeps no screen-sized backing store (the window system's shared
    // memory); it grows back to the window's size at the next show's first paint.
    if (QBackingStore* store = window()->backingStore()) store->resize(QSize(1, 1));
    if (ownPixels_) ownPixels_->release();
    if (waylandPixels_) waylandPixels_->release();
    if (!view_.rendering()) view_.releasePictures();
    QWidget::hideEvent(event);
}

void QtDOSView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!waylandPixels_) return;
    // Shown again with its window, the view's surface can be made before the window's, and then
    // never becomes part of it: nothing it shows is seen. Made again once the window has its
    // surface, it is.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && WaylandChildSurface::remake(windowHandle())) update();
    });
}

void QtDOSView::resizeEvent(QResizeEvent* event) {
    followScale();
    QWidget::resizeEvent(event);
}
