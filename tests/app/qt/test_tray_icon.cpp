// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include <cmath>

#include "QtStatusNotifierItem.hpp"
#include "QtTrayIcon.hpp"

namespace {

double luminance(QRgb c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c));
}

// The icon laid on a panel of that colour: the strongest contrast ratio against the panel
// among the pixels the icon covers.
double contrastOn(const QImage& icon, QColor panel) {
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(panel);
    QPainter(&shown).drawImage(0, 0, icon);
    const double bg = luminance(panel.rgb());
    double best = 1.0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const double l = luminance(shown.pixel(x, y));
            best = std::max(best, (std::max(l, bg) + 0.05) / (std::min(l, bg) + 0.05));
        }
    return best;
}

} // namespace

TEST(TrayIcon, ReadsOnLightAndDarkPanelsAtEverySize) {
    for (int size : QtTrayIcon::sizes) {
        const QImage icon = QtTrayIcon::render(size);
        ASSERT_EQ(icon.size(), QSize(size, size)) << size;
        for (QColor panel : {QColor(Qt::white), QColor(Qt::black), QColor(190, 190, 190), QColor(48, 48, 48)})
            EXPECT_GE(contrastOn(icon, panel), 7.0) << size << " on " << panel.name().toStdString();
    }
}

TEST(TrayIcon, LettersFitWholeWithABorderOfTheirOutline) {
    // The common sizes and a few odd ones a panel may ask for.
    std::vector<int> asked(std::begin(QtTrayIcon::sizes), std::end(QtTrayIcon::sizes));
    asked.insert(asked.end(), {18, 20, 26, 28, 36, 40, 96});
    for (int size : asked) {
        SCOPED_TRACE(size);
        const QImage icon = QtTrayIcon::render(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        int minX = size, maxX = -1, minY = size, maxY = -1, light = 0;
        int lightMinX = size, lightMaxX = -1, lightMinY = size, lightMaxY = -1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb c = icon.pixel(x, y);
                if (qAlpha(c) == 0) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                if (qRed(c) > 200) {
                    ++light;
                    lightMinX = std::min(lightMinX, x), lightMaxX = std::max(lightMaxX, x);
                    lightMinY = std::min(lightMinY, y), lightMaxY = std::max(lightMaxY, y);
                    // A light letter pixel never lies on the icon's edge: the plate's border is kept.
                    EXPECT_TRUE(x > 0 && y > 0 && x < size - 1 && y < size - 1);
                }
            }
        const int lightBox = (lightMaxX - lightMinX + 1) * (lightMaxY - lightMinY + 1);
        EXPECT_GE(light * 4, lightBox) << "strokes, not scattered dots";
        EXPECT_GE(maxX - minX + 1, size * 2 / 3) << "the letters use the width offered";
        EXPECT_LE(maxX - minX + 1, size) << "nothing is cut off";
        // Whole pixels only: crisp, no half-covered edge.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                EXPECT_TRUE(qAlpha(icon.pixel(x, y)) == 0 || qAlpha(icon.pixel(x, y)) == 255);
    }
}

// XEmbed trays give slots 22 pixels across and a pixel or two lower than the panel: a slot of
// 22 by 14 (a 16-pixel panel) still holds the letters a 22-pixel square shows, and a slot too
// small for them shows the short form.
TEST(TrayIcon, ASlotThatIsNotSquareGetsTheLettersThatFitIt) {
    auto letters = [](const QImage& icon) {
        std::vector<QPoint> out;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                if (qRed(icon.pixel(x, y)) > 200 && qAlpha(icon.pixel(x, y)) == 255) out.emplace_back(x, y);
        return out;
    };
    auto shifted = [](std::vector<QPoint> points, int dy) {
        for (QPoint& p : points)
            p.ry() += dy;
        return points;
    };
    const auto square = letters(QtTrayIcon::render(22));
    EXPECT_EQ(letters(QtTrayIcon::render(QSize(22, 14))), shifted(square, -4));
    EXPECT_EQ(letters(QtTrayIcon::render(QSize(22, 30))), shifted(square, 4));
    const auto tiny = letters(QtTrayIcon::render(QSize(12, 12)));
    EXPECT_FALSE(tiny.empty());
    EXPECT_LT(tiny.size(), letters(QtTrayIcon::render(16)).size()) << "the short form";
}

// What a tray gets from the icon, at 1x and 2x, through either way a tray takes it, is the
// picture drawn for that pixel size, never another size scaled.
TEST(TrayIcon, TraysGetThePictureDrawnForTheirPixelSize) {
    const QIcon icon = QtTrayIcon::drawnIcon();
    for (QSize size : {QSize(16, 16), QSize(22, 22), QSize(24, 24), QSize(32, 32), QSize(22, 14)}) {
        for (qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()) + " at " +
                         std::to_string(ratio));
            const QSize pixels = size * ratio;
            const QImage expected = QtTrayIcon::render(pixels);

            const QPixmap pixmap = icon.pixmap(size, ratio);
            EXPECT_EQ(pixmap.toImage().convertToFormat(expected.format()), expected);

            // An XEmbed tray paints the icon into its window.
            QImage painted(pixels, QImage::Format_ARGB32_Premultiplied);
            painted.setDevicePixelRatio(ratio);
            painted.fill(Qt::transparent);
            {
                QPainter p(&painted);
                icon.paint(&p, QRect(QPoint(0, 0), size));
            }
            painted.setDevicePixelRatio(1.0);
            EXPECT_EQ(painted, expected);
        }
    }
}

// A StatusNotifierItem host gets the icon as pixels, not a theme name: every size a panel
// commonly shows, each the picture drawn for that size, crisp, on a transparent background.
TEST(TrayIcon, AStatusNotifierHostGetsThePixelsDrawnForEverySize) {
    const auto pixmaps = QtStatusNotifierItem::iconPixmaps();
    for (int size : {16, 20, 22, 24, 32, 48}) {
        SCOPED_TRACE(size);
        const auto it = std::find_if(pixmaps.begin(), pixmaps.end(),
                                     [size](const auto& p) { return p.width == size && p.height == size; });
        ASSERT_NE(it, pixmaps.end()) << "no pixmap of this size";
        ASSERT_EQ(it->argb.size(), size * size * 4);
        const QImage drawn = QtTrayIcon::render(size).convertToFormat(QImage::Format_ARGB32);
        const auto* bytes = reinterpret_cast<const unsigned char*>(it->argb.constData());
        int transparent = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const unsigned char* px = bytes + 4 * (y * size + x); // A, R, G, B
                const QRgb want = drawn.pixel(x, y);
                ASSERT_EQ(px[0], qAlpha(want)) << x << "," << y;
                ASSERT_EQ(QColor(px[1], px[2], px[3]).rgb() & 0xffffff,
                          px[0] ? (want & 0xffffff) : (QRgb(0) & 0xffffff))
                    << x << "," << y;
                EXPECT_TRUE(px[0] == 0 || px[0] == 255);
                transparent += px[0] == 0;
            }
        EXPECT_EQ(bytes[0], 0) << "the corner shows the panel";
        EXPECT_GT(transparent, 0);
    }
}
