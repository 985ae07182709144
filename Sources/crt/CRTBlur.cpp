// SPDX-License-Identifier: GPL-2.0-or-later
#include "CRTBlur.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <QPainter>

namespace {

// Widths of three boxes whose run matches a Gaussian of deviation sigma.
std::array<int, 3> boxWidths(double sigma) {
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double m =
        (12 * sigma * sigma - n * lower * lower - 4.0 * n * lower - 3.0 * n) / (-4.0 * lower - 4);
    const int small = static_cast<int>(std::lround(m));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i)
        widths[i] = i < small ? lower : upper;
    return widths;
}

// One box pass over `count` values `stride` apart, zero beyond both ends.
void boxPass(float* data, int count, int stride, int radius, std::vector<float>& scratch) {
    scratch.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        scratch[i] = data[static_cast<std::ptrdiff_t>(i) * stride];
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    double sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i)
        sum += scratch[i];
    for (int i = 0; i < count; ++i) {
        if (i + radius < count) sum += scratch[i + radius];
        if (i - radius - 1 >= 0) sum -= scratch[i - radius - 1];
        data[static_cast<std::ptrdiff_t>(i) * stride] = static_cast<float>(sum) * scale;
    }
}

} // namespace

namespace CRTBlur {

void blurAlpha(QImage& alpha8, double sigma) {
    if (alpha8.isNull() || sigma <= 0.2) return;
    if (alpha8.format() != QImage::Format_Alpha8) alpha8 = alpha8.convertToFormat(QImage::Format_Alpha8);
    const int w = alpha8.width(), h = alpha8.height();
    std::vector<float> plane(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* row = alpha8.constScanLine(y);
        for (int x = 0; x < w; ++x)
            plane[static_cast<std::size_t>(y) * w + x] = row[x];
    }
    std::vector<float> scratch;
    for (const int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxPass(plane.data() + static_cast<std::size_t>(y) * w, w, 1, radius, scratch);
        for (int x = 0; x < w; ++x)
            boxPass(plane.data() + x, h, w, radius, scratch);
    }
    for (int y = 0; y < h; ++y) {
        uchar* row = alpha8.scanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = static_cast<uchar>(
                std::clamp(std::lround(plane[static_cast<std::size_t>(y) * w + x]), 0L, 255L));
    }
}

QImage shadow(const QPainterPath& path, QSizeF size, double scale, double radius, const QColor& color) {
    const int pw = static_cast<int>(std::ceil(size.width() * scale));
    const int ph = static_cast<int>(std::ceil(size.height() * scale));
    if (pw < 1 || ph < 1) return {};
    QImage coverage(pw, ph, QImage::Format_Alpha8);
    if (coverage.isNull()) return {};
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.fillPath(path, Qt::black);
    }
    blurAlpha(coverage, radius / 2 * scale);
    QImage out(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    const int r = color.red(), g = color.green(), b = color.blue();
    const double a = color.alphaF();
    for (int y = 0; y < ph; ++y) {
        const uchar* src = coverage.constScanLine(y);
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < pw; ++x) {
            const int alpha = static_cast<int>(std::lround(src[x] * a));
            dst[x] = qRgba(r * alpha / 255, g * alpha / 255, b * alpha / 255, alpha);
        }
    }
    out.setDevicePixelRatio(scale);
    return out;
}

} // namespace CRTBlur
