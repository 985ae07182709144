#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include <cmath>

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
    for (int size : {22, 24, 32, 48}) {
        const QImage icon = QtTrayIcon::render(size);
        int minX = size, maxX = -1, minY = size, maxY = -1, light = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const QRgb c = icon.pixel(x, y);
                if (qAlpha(c) == 0) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
                if (qRed(c) > 200) {
                    ++light;
                    // A light letter pixel never lies on the icon's edge: its outline is kept.
                    EXPECT_TRUE(x > 0 && y > 0 && x < size - 1 && y < size - 1) << size;
                }
            }
        EXPECT_GT(light, 60) << size;
        EXPECT_GE(maxX - minX + 1, size * 2 / 3) << "the letters use the width offered at " << size;
        // Whole pixels only: crisp, no half-covered edge.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                EXPECT_TRUE(qAlpha(icon.pixel(x, y)) == 0 || qAlpha(icon.pixel(x, y)) == 255);
    }
}
