// SPDX-License-Identifier: GPL-2.0-or-later
#include "SettingsArt.hpp"

#include <cmath>

#include <QFontDatabase>
#include <QIconEngine>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

namespace SettingsArt {

namespace {

QColor rgb(Rgb c) {
    return QColor(c.red, c.green, c.blue);
}

QColor whiteAlpha(double a) {
    QColor c(255, 255, 255);
    c.setAlphaF(static_cast<float>(a));
    return c;
}

QColor blackAlpha(double a) {
    QColor c(0, 0, 0);
    c.setAlphaF(static_cast<float>(a));
    return c;
}

QFont monoBold(double px) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(px * 0.75);
    f.setBold(true);
    return f;
}

// The page icon as an engine: it paints the vector picture at whatever size is asked.
class PaneIconEngine final : public QIconEngine {
  public:
    explicit PaneIconEngine(SettingsPane pane) : pane_(pane) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // The antialiasing hint is set before drawPaneIcon does its own save, so it needs this
        // pair to keep it from leaking into the caller's painter.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        drawPaneIcon(*painter, QRectF(rect), pane_);
        painter->restore();
    }
    // Mode and state reach paint(), which ignores them, so a disabled or selected icon gets the
    // same picture as a normal one.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory, and the corners outside the rounded badge are
        // never painted, so they have to be cleared first.
        image.fill(Qt::transparent);
        QPainter p(&image);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        p.end();
        return QPixmap::fromImage(image);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        // The size counts as logical units: 16 by 16 at scale 2 renders 32 by 32 pixels, and the
        // ratio set below makes the result still measure 16 by 16.
        QPixmap pm = pixmap(size * scale, mode, state);
        pm.setDevicePixelRatio(scale);
        return pm;
    }
    // The caller owns the copy. The pane is the engine's whole state, so nothing else needs
    // carrying over.
    QIconEngine* clone() const override { return new PaneIconEngine(pane_); }

  private:
    SettingsPane pane_;
};

// The brightness of the picture without its colour: what filling it with mid grey under the
// saturation blend mode does.
void desaturate(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        // Reading the row as QRgb relies on a 32-bit ARGB format, which tile() provides with its
        // premultiplied image.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // The weights add up to 1, so greys keep their value; an opaque (200, 100, 0) gives 60
            // + 59 + 0 = 119.
            const int lum = static_cast<int>(std::lround(0.3 * qRed(c) + 0.59 * qGreen(c) + 0.11 * qBlue(c)));
            // In premultiplied pixels no channel may exceed alpha. The cap keeps that true
            // whatever the rounding does, and fully transparent pixels stay zero.
            const int v = std::min(lum, qAlpha(c));
            line[x] = qRgba(v, v, v, qAlpha(c));
        }
    }
}

// Works in two passes: the picture is drawn clipped to the rounded square and greyed if `off`,
// then the edge goes on top. The callback draws in logical tile units, since the painter is
// already scaled by `dpr`, and it runs before this function returns.
QPixmap tile(qreal dpr, const std::function<void(QPainter&)>& picture, bool off) {
    // Rounding up keeps a fractional ratio from cutting off the last partly covered pixel.
    const int side = static_cast<int>(std::ceil(kTileSize * dpr));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const QRectF r(0, 0, kTileSize, kTileSize);
        QPainterPath clip;
        clip.addRoundedRect(r, 8, 8);
        p.setClipPath(clip);
        picture(p);
    }
    if (off) desaturate(image);
    {
        // A fresh painter has no clip, so the edge isn't trimmed by the picture's rounded path.
        // Drawing it after the greying keeps it the same on both kinds of tile.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(QPen(blackAlpha(0.12), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(0.5, 0.5, kTileSize - 1, kTileSize - 1), 7.5, 7.5);
    }
    QPixmap pm = QPixmap::fromImage(image);
    pm.setDevicePixelRatio(dpr);
    return pm;
}

} // namespace

// Judged from the window colour of the widget's own palette, on a lightness scale of 0 to 255.
// Without a widget the default palette decides.
bool isDark(const QWidget* widget) {
    const QPalette pal = widget ? widget->palette() : QPalette();
    return pal.color(QPalette::Window).lightness() < 128;
}

// The choice is made at the time of the call and the result is a plain colour, so a caller that
// stores it must ask again after a palette change.
QColor dynamic(const QWidget* widget, const QColor& light, const QColor& dark) {
    return isDark(widget) ? dark : light;
}

QColor windowFill(const QWidget* w) {
    return dynamic(w, QColor(251, 251, 253), QColor(31, 31, 34));
}
QColor glassFill(const QWidget* w) {
    QColor light(236, 237, 242), dark(44, 44, 48);
    light.setAlphaF(0.74f);
    dark.setAlphaF(0.66f);
    return dynamic(w, light, dark);
}
QColor glassEdge(const QWidget* w) {
    return dynamic(w, whiteAlpha(0.7), whiteAlpha(0.1));
}
// This is a translucent veil, not the colour seen on screen; rowGround() gives the flattened
// colour that contrast has to be measured against.
QColor groupFill(const QWidget* w) {
    return dynamic(w, blackAlpha(0.035), whiteAlpha(0.05));
}
QColor hairline(const QWidget* w) {
    return dynamic(w, blackAlpha(0.08), whiteAlpha(0.08));
}
QColor secondaryLabel(const QWidget* w) {
    return dynamic(w, blackAlpha(0.5), whiteAlpha(0.55));
}
QColor tertiaryLabel(const QWidget* w) {
    return dynamic(w, blackAlpha(0.26), whiteAlpha(0.25));
}
// Without a widget this is a fixed blue, whereas isDark() falls back to the default palette.
QColor accent(const QWidget* w) {
    return w ? w->palette().color(QPalette::Highlight) : QColor(10, 130, 255);
}

namespace {

// Relative luminance: each sRGB channel is made linear, then weighted, giving 0 for black and 1
// for white. Alpha is ignored, so translucent colours must go through over() first.
double luminance(const QColor& c) {
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor over(const QColor& top, const QColor& ground) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + ground.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + ground.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + ground.blueF() * (1 - a)));
}

} // namespace

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// In a light window, black at 0.035 over (251, 251, 253) comes to about (242, 242, 244).
QColor rowGround(const QWidget* w) {
    return over(groupFill(w), windowFill(w));
}

QColor dimmedInk(const QColor& ink, const QColor& ground, double alpha, double kAtLeast) {
    // (3.05: a little over 3:1, so that the colour still has it once drawn in 8-bit pixels.)
    const QColor full = over(ink, ground);
    // Mixes the flattened ink into the ground: 0 gives the ground itself and 1 the full ink. The
    // result is opaque, so contrast() can take it as it is.
    auto at = [&](double a) {
        QColor c = full;
        c.setAlphaF(static_cast<float>(a));
        return over(c, ground);
    };
    if (contrast(full, ground) <= kAtLeast) return full; // already as faint as it may be
    // The check above has shown that 1.0 passes. If the wanted alpha passes too, it is used as it
    // stands; otherwise the search starts with `low` failing and `high` passing.
    double low = alpha, high = 1.0;
    if (contrast(at(low), ground) >= kAtLeast) return at(low);
    // The faintest mix that still keeps it, found by halving.
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        (contrast(at(mid), ground) >= kAtLeast ? high : low) = mid;
    }
    // Each step keeps `high` on a mix that passed and `low` on one that failed, so only `high` may
    // be returned. After 24 halvings the two are practically equal.
    return at(high);
}

// Keeps the accent colour's character where it can: the accent is returned untouched if it stands
// out, and otherwise moved toward black or white only as far as needed.
QColor focusRing(const QWidget* w) {
    const QColor ring = accent(w);
    const QColor ink = isDark(w) ? QColor(Qt::white) : QColor(Qt::black);
    // The ring has to show both on the bare window and on a row's group fill, so a candidate must
    // pass against both.
    const QColor grounds[] = {windowFill(w), rowGround(w)};
    auto standsOut = [&](const QColor& c) {
        for (const QColor& g : grounds)
            if (contrast(c, g) < kShapeContrast) return false;
        return true;
    };
    auto toward = [&](double t) {
        return QColor::fromRgbF(static_cast<float>(ring.redF() + (ink.redF() - ring.redF()) * t),
                                static_cast<float>(ring.greenF() + (ink.greenF() - ring.greenF()) * t),
                                static_cast<float>(ring.blueF() + (ink.blueF() - ring.blueF()) * t));
    };
    if (standsOut(ring)) return ring;
    // The far end, pure ink, is taken as passing without a test; white on the dark window fill,
    // for instance, has a ratio of over 16. `high` then stays on the passing side throughout.
    double low = 0, high = 1;
    for (int i = 0; i < 24; ++i) {
        const double mid = (low + high) / 2;
        (standsOut(toward(mid)) ? high : low) = mid;
    }
    return toward(high);
}

// The size argument is unused because the engine draws at whatever size is asked for. QIcon takes
// ownership of the engine.
QIcon paneIcon(SettingsPane pane, int) {
    return QIcon(new PaneIconEngine(pane));
}

void drawPaneIcon(QPainter& p, const QRectF& r, SettingsPane pane) {
    const double S = std::min(r.width(), r.height());
    // Symbols are laid out on a grid of 20 by 20 units that fills 64% of the badge and sits in its
    // middle. With S = 100 a unit is 3.2 and the offset 18, so grid point (10, 10) lands on (50,
    // 50).
    const double u = 0.64 * S / 20;
    const double o = (S - 20 * u) / 2;
    // In a rectangle that isn't square, the badge takes the shorter side and sits at the top left
    // instead of being centred.
    const QPointF origin = r.topLeft();
    auto at = [&](double x, double y) { return origin + QPointF(o + x * u, o + y * u); };
    // Leaves its pen set on the painter, so a case that fills a shape without an outline has to
    // set Qt::NoPen itself.
    auto line = [&](double x1, double y1, double x2, double y2, double width, bool caps) {
        p.setPen(QPen(Qt::white, width * u, Qt::SolidLine, caps ? Qt::RoundCap : Qt::FlatCap));
        p.drawLine(at(x1, y1), at(x2, y2));
    };
    const QColor tint = rgb(SettingsPanes::tint(pane));

    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(origin, QSizeF(S, S)), 0.27 * S, 0.27 * S);
    p.setBrush(Qt::white);

    switch (pane) {
    case SettingsPane::general: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 2 * u));
        p.drawEllipse(QRectF(at(7, 7), at(13, 13)));
        // Each row holds a ray's two ends. The upright and level rays begin 5.6 units from the
        // centre, or 4.4 with the round cap, just clear of the ring's outer edge at 4.
        const double rays[8][4] = {{10, 2.2, 10, 4.4},     {10, 15.6, 10, 17.8},  {2.2, 10, 4.4, 10},
                                   {15.6, 10, 17.8, 10},   {4.5, 4.5, 6.1, 6.1},  {13.9, 13.9, 15.5, 15.5},
                                   {4.5, 15.5, 6.1, 13.9}, {13.9, 6.1, 15.5, 4.5}};
        for (const auto& ray : rays)
            line(ray[0], ray[1], ray[2], ray[3], 2.4, true);
        break;
    }
    case SettingsPane::autorun: {
        QPainterPath ghost;
        ghost.moveTo(at(4, 17));
        ghost.lineTo(at(4, 9));
        // Qt counts angles anticlockwise, so the negative sweep runs from the left side over the
        // top to (16, 9). The points after it go back leftwards as the zigzag hem.
        ghost.arcTo(QRectF(at(4, 3), at(16, 15)), 180, -180);
        ghost.lineTo(at(16, 17));
        for (const auto& pt :
             {QPointF(14, 15.4), QPointF(12, 17), QPointF(10, 15.4), QPointF(8, 17), QPointF(6, 15.4)})
            ghost.lineTo(at(pt.x(), pt.y()));
        ghost.closeSubpath();
        p.setPen(Qt::NoPen);
        p.drawPath(ghost);
        // The eyes are painted in the badge's tint, which makes them look like holes in the white
        // shape.
        p.setBrush(tint);
        p.drawEllipse(QRectF(at(6.8, 7.8), at(9.2, 10.2)));
        p.drawEllipse(QRectF(at(10.8, 7.8), at(13.2, 10.2)));
        break;
    }
    case SettingsPane::sound: {
        QPolygonF speaker;
        for (const auto& pt : {QPointF(3.5, 8), QPointF(6.5, 8), QPointF(10.5, 4.5), QPointF(10.5, 15.5),
                               QPointF(6.5, 12), QPointF(3.5, 12)})
            speaker << at(pt.x(), pt.y());
        p.setPen(Qt::NoPen);
        p.drawPolygon(speaker);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 1.8 * u, Qt::SolidLine, Qt::RoundCap));
        // drawArc takes sixteenths of a degree: each wave spans 100 degrees, from 50 below to 50
        // above the horizontal, opening to the right of (11, 10).
        for (double radius : {3.2, 6.0})
            p.drawArc(QRectF(at(11 - radius, 10 - radius), at(11 + radius, 10 + radius)), -50 * 16, 100 * 16);
        break;
    }
    case SettingsPane::security: {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(at(4.5, 9), at(15.5, 17)), 2 * u, 2 * u);
        QPainterPath shackle;
        shackle.moveTo(at(7, 9));
        shackle.lineTo(at(7, 7));
        // The sweep goes over the top from (7, 7) to (13, 7). Both legs then end at y = 9, on the
        // upper edge of the body.
        shackle.arcTo(QRectF(at(7, 4), at(13, 10)), 180, -180);
        shackle.lineTo(at(13, 9));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::white, 2 * u, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(shackle);
        break;
    }
    case SettingsPane::update:
        line(10, 3.5, 10, 12.5, 2.4, true);
        line(6, 9, 10, 13, 2.4, true);
        line(14, 9, 10, 13, 2.4, true);
        line(4.5, 16.5, 15.5, 16.5, 2.4, true);
        break;
    case SettingsPane::log:
        line(5, 6, 15, 6, 2, true);
        line(5, 10, 15, 10, 2, true);
        line(5, 14, 11, 14, 2, true);
        break;
    case SettingsPane::about:
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(at(8.5, 4.5), at(11.5, 7.5)));
        line(10, 9.5, 10, 15.5, 2.4, true);
        break;
    }
    p.restore();
}

// Shapes are painted in list order, later ones over earlier ones, in the painter's current units.
// Pen, brush and font aren't restored, so the caller can't count on them afterwards.
void drawGuestPicture(QPainter& p, const GuestDescriptor& guest) {
    const auto colour = [](GuestColour c) { return QColor(c.red, c.green, c.blue); };
    for (const TileShape& shape : guest.tile) {
        const QColor c = colour(shape.colour);
        switch (shape.kind) {
        case TileShape::Kind::fill:
            p.fillRect(QRectF(shape.x, shape.y, shape.width, shape.height), c);
            break;
        case TileShape::Kind::frame:
            p.setPen(QPen(c, shape.lineWidth));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(shape.x, shape.y, shape.width, shape.height));
            break;
        case TileShape::Kind::text:
            p.setFont(monoBold(shape.fontSize));
            p.setPen(c);
            p.drawText(QRectF(shape.x, shape.y, shape.width, shape.height), Qt::AlignLeft | Qt::AlignTop,
                       QString::fromStdString(shape.text));
            break;
        case TileShape::Kind::checkerboard: {
            // The position and size are cut to whole units, and the start column shifts by one on
            // odd rows. With left 0 and width 4, row 0 fills columns 0 and 2, and row 1 fills 1
            // and 3. A width or height of zero paints nothing.
            const int left = static_cast<int>(shape.x), top = static_cast<int>(shape.y);
            const int right = left + static_cast<int>(shape.width),
                      bottom = top + static_cast<int>(shape.height);
            for (int y = top; y < bottom; ++y)
                for (int x = left + y % 2; x < right; x += 2)
                    p.fillRect(QRectF(x, y, 1, 1), c);
            break;
        }
        }
    }
}

QPixmap guestTile(const GuestDescriptor& guest, bool off, qreal dpr) {
    // Capturing the guest by reference is enough because tile() calls the picture before it
    // returns and doesn't keep it.
    return tile(
        dpr, [&guest](QPainter& p) { drawGuestPicture(p, guest); }, off);
}

QPixmap soundTile(SoundSystem system, const GuestRoster& guests, qreal dpr) {
    // A guest's sound switch shows the guest's tile.
    if (const GuestDescriptor* guest = AutoGuests::fromId(guests, SoundSystems::rawValue(system)))
        return guestTile(*guest, false, dpr);
    // Reached when no guest in the roster has the sound system's raw value as its id; the tile is
    // then a command prompt with a cursor bar.
    return tile(
        dpr,
        [](QPainter& p) {
            const QColor grey(192, 192, 192);
            p.fillRect(QRectF(0, 0, 34, 34), Qt::black);
            p.setFont(monoBold(9.5));
            p.setPen(grey);
            p.drawText(QRectF(4, 10, 30, 20), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("C:\\>"));
            p.fillRect(QRectF(26, 19, 5, 2), grey);
        },
        false);
}

// A null guest gets a neutral grey. The caller passes the appearance in, as there is no widget
// here to ask.
QColor forecastColor(const GuestDescriptor* guest, bool dark) {
    if (!guest) return dark ? QColor(99, 99, 102) : QColor(142, 142, 147);
    const GuestColour c = dark ? guest->forecastDark : guest->forecastLight;
    return QColor(c.red, c.green, c.blue);
}

} // namespace SettingsArt
