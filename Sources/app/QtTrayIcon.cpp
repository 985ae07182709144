// SPDX-License-Identifier: GPL-2.0-or-later
#include "QtTrayIcon.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace {

using Glyph = std::vector<std::string_view>;

// One set of letters: C, colon, backslash and greater-than, drawn one column apart.
struct Art {
    std::vector<Glyph> glyphs;
};

// Seven pixels high, one pixel thick, the ">" lower as in the PC's own font: "C:\>" in 14 by 7,
// 16 by 9 with the plate, so it fits 16 pixels whole.
const Art kSmall{{
    Glyph{".###", "#...", "#...", "#...", "#...", "#...", ".###"},
    Glyph{".", ".", "#", ".", "#", ".", "."},
    Glyph{"#..", "#..", ".#.", ".#.", ".#.", "..#", "..#"},
    Glyph{"...", "#..", ".#.", "..#", ".#.", "#..", "..."},
}};

// Five by nine, two pixels thick: 20 by 9, 22 by 11 with the plate.
const Art kLarge{{
    Glyph{".###.", "##..#", "##...", "##...", "##...", "##...", "##...", "##..#", ".###."},
    Glyph{"..", "..", "##", "##", "..", "..", "##", "##", ".."},
    Glyph{"##...", "##...", ".##..", ".##..", "..##.", "..##.", "...##", "...##", "....#"},
    Glyph{"##...", ".##..", "..##.", "...##", "....#", "...##", "..##.", ".##..", "##..."},
}};

// Where even those do not fit: ">_", three by five, 9 by 7 with the border.
const Art kTiny{{
    Glyph{"#..", ".#.", "..#", ".#.", "#.."},
    Glyph{"...", "...", "...", "...", "###"},
}};

// The letters' cells with a one-cell border of the plate around them: true where there is ink.
std::vector<std::vector<bool>> inkOf(const Art& art) {
    int width = -1;
    for (const Glyph& g : art.glyphs)
        width += static_cast<int>(g[0].size()) + 1;
    const int height = static_cast<int>(art.glyphs[0].size());
    std::vector<std::vector<bool>> ink(static_cast<std::size_t>(height + 2),
                                       std::vector<bool>(static_cast<std::size_t>(width + 2)));
    std::size_t x0 = 1;
    for (const Glyph& g : art.glyphs) {
        for (std::size_t y = 0; y < g.size(); ++y)
            for (std::size_t x = 0; x < g[y].size(); ++x)
                if (g[y][x] == '#') ink[y + 1][x0 + x] = true;
        x0 += g[0].size() + 1;
    }
    return ink;
}

// The large letters at every whole multiple that fits, unless the small ones fill clearly more
// of the width (so 16 and 32 pixels, and their 2x, show the same letters, as do 22 and 44).
struct Layout {
    const std::vector<std::vector<bool>>* ink;
    int scale;
};

Layout layoutFor(int width, int height) {
    static const auto tiny = inkOf(kTiny), small = inkOf(kSmall), large = inkOf(kLarge);
    auto widthOf = [](const auto& ink) { return static_cast<int>(ink[0].size()); };
    auto scaleOf = [&](const auto& ink) {
        return std::min(width / widthOf(ink), height / static_cast<int>(ink.size()));
    };
    const int smallScale = scaleOf(small), largeScale = scaleOf(large);
    if (largeScale > 0 && smallScale * widthOf(small) * 5 <= largeScale * widthOf(large) * 6)
        return {&large, largeScale};
    if (smallScale > 0) return {&small, smallScale};
    return {&tiny, std::max(1, scaleOf(tiny))};
}

// Draws the icon at the exact pixel size asked for, at the painter's pixel ratio; a slot that is
// not square (XEmbed trays often give 22 pixels across) gets letters that fit its own shape.
class DrawnEngine final : public QIconEngine {
  public:
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image = QtTrayIcon::render(QSize(static_cast<int>(std::lround(rect.width() * ratio)),
                                                static_cast<int>(std::lround(rect.height() * ratio))));
        image.setDevicePixelRatio(ratio);
        painter->drawImage(rect.topLeft(), image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // QIcon hands over the size in device pixels already (the logical size times `scale`).
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        QPixmap pixmap = QPixmap::fromImage(QtTrayIcon::render(size));
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        QList<QSize> out;
        for (int size : QtTrayIcon::sizes)
            out << QSize(size, size);
        return out;
    }
    QString key() const override { return QStringLiteral("PelmoraTrayIcon"); }
    QIconEngine* clone() const override { return new DrawnEngine; }
};

} // namespace

QImage QtTrayIcon::render(int size) {
    return render(QSize(size, size));
}

QImage QtTrayIcon::render(QSize size) {
    size = size.expandedTo(QSize(1, 1));
    const Layout layout = layoutFor(size.width(), size.height());
    const auto& ink = *layout.ink;
    const int cellsH = static_cast<int>(ink.size()), cellsW = static_cast<int>(ink[0].size());
    const int scale = layout.scale;
    const int left = (size.width() - cellsW * scale) / 2, top = (size.height() - cellsH * scale) / 2;
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // Light letters on a dark plate with its corners cut: the plate stands out on a light panel,
    // the letters on a dark one, and the letters stay apart at one pixel thick.
    const QColor plate(16, 16, 16), letters(240, 240, 240);
    p.fillRect(left + scale, top, (cellsW - 2) * scale, cellsH * scale, plate);
    p.fillRect(left, top + scale, cellsW * scale, (cellsH - 2) * scale, plate);
    for (int y = 0; y < cellsH; ++y)
        for (int x = 0; x < cellsW; ++x)
            if (ink[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                p.fillRect(left + x * scale, top + y * scale, scale, scale, letters);
    return image;
}

QIcon QtTrayIcon::drawnIcon() {
    return QIcon(new DrawnEngine);
}
