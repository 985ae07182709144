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
    // Chooses between two odd widths, lower and lower + 2, so that the variances of the three
    // boxes, (width * width - 1) / 12 each, add up close to sigma * sigma. For sigma 2, ideal is
    // 4.12, lower drops from 4 to 3, m is 1.5 and rounds to 2, which gives widths 3, 3 and 5.
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = static_cast<int>(std::floor(ideal));
    // An odd width gives the box a centre pixel, so (width - 1) / 2 in blurAlpha is an exact
    // radius. As ideal is at least 1, lower cannot fall below 1.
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

// One box pass along a row of `count` values, zero beyond both ends.
void boxPassAcross(float* data, int count, int radius, std::vector<float>& scratch) {
    // The input is copied because data is overwritten from the left while the trailing edge of the
    // window still needs the original values.
    scratch.assign(data, data + count);
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    double sum = 0;
    // Sums the window for i = 0 without its rightmost value, which the main loop adds first.
    for (int i = 0; i < std::min(radius, count); ++i)
        sum += scratch[i];
    // The sum slides instead of being rebuilt, so the cost does not grow with radius. With radius
    // 1, the row 0 0 9 0 becomes 0 3 3 3; the divisor stays 3 at the ends, so edges fade.
    for (int i = 0; i < count; ++i) {
        if (i + radius < count) sum += scratch[i + radius];
        if (i - radius - 1 >= 0) sum -= scratch[i - radius - 1];
        data[i] = static_cast<float>(sum) * scale;
    }
}

// The same pass down every column of a w by h plane at once, row after row, so that it reads
// the plane in the order it lies in memory; each column sums in the same order as alone.
void boxPassDown(float* data, int w, int h, int radius, std::vector<float>& scratch,
                 std::vector<double>& sums) {
    const std::size_t n = static_cast<std::size_t>(w) * h;
    scratch.assign(data, data + n);
    sums.assign(static_cast<std::size_t>(w), 0.0);
    const float scale = 1.0f / static_cast<float>(2 * radius + 1);
    const auto row = [&](int y) { return scratch.data() + static_cast<std::size_t>(y) * w; };
    for (int i = 0; i < std::min(radius, h); ++i) {
        const float* in = row(i);
        for (int x = 0; x < w; ++x)
            sums[x] += in[x];
    }
    for (int i = 0; i < h; ++i) {
        if (i + radius < h) {
            const float* in = row(i + radius);
            for (int x = 0; x < w; ++x)
                sums[x] += in[x];
        }
        if (i - radius - 1 >= 0) {
            const float* in = row(i - radius - 1);
            for (int x = 0; x < w; ++x)
                sums[x] -= in[x];
        }
        float* out = data + static_cast<std::size_t>(i) * w;
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<float>(sums[x]) * scale;
    }
}

// A blurred value as a byte: rounded half up (as std::lround does for what can reach 255) and
// held to 0..255.
inline uchar toByte(float v) {
    return static_cast<uchar>(std::clamp(static_cast<long>(static_cast<double>(v) + 0.5), 0L, 255L));
}

} // namespace

namespace CRTBlur {

void blurAlpha(QImage& alpha8, double sigma) {
    // So small a deviation would give three boxes of width 1, which change nothing.
    if (alpha8.isNull() || sigma <= 0.2) return;
    if (alpha8.format() != QImage::Format_Alpha8) alpha8 = alpha8.convertToFormat(QImage::Format_Alpha8);
    const int w = alpha8.width(), h = alpha8.height();
    // Floats carry the fractions from pass to pass; rounding to bytes happens once, at the end.
    std::vector<float> plane(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* row = alpha8.constScanLine(y);
        for (int x = 0; x < w; ++x)
            plane[static_cast<std::size_t>(y) * w + x] = row[x];
    }
    std::vector<float> scratch;
    std::vector<double> sums;
    for (const int width : boxWidths(sigma)) {
        const int radius = (width - 1) / 2;
        for (int y = 0; y < h; ++y)
            boxPassAcross(plane.data() + static_cast<std::size_t>(y) * w, w, radius, scratch);
        boxPassDown(plane.data(), w, h, radius, scratch, sums);
    }
    // Goes row by row through scanLine, as QImage may pad its rows while plane is packed.
    for (int y = 0; y < h; ++y) {
        uchar* row = alpha8.scanLine(y);
        const float* in = plane.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            row[x] = toByte(in[x]);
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
        // The inner block ends the painter before blurAlpha reads and writes the same image.
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.fillPath(path, Qt::black);
    }
    // Half the radius is the deviation in points, and scale turns it into pixels: radius 8 at
    // scale 1.5 gives 6.
    blurAlpha(coverage, radius / 2 * scale);
    QImage out(pw, ph, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull()) return {};
    const int r = color.red(), g = color.green(), b = color.blue();
    const double a = color.alphaF();
    // One colour for each level of coverage.
    std::array<QRgb, 256> colours{};
    // Premultiplied channels are scaled by the same alpha, so none exceeds it: opaque red 200 at
    // level 128 gives alpha 128 and red 100.
    for (int level = 0; level < 256; ++level) {
        const int alpha = static_cast<int>(std::lround(level * a));
        colours[static_cast<std::size_t>(level)] =
            qRgba(r * alpha / 255, g * alpha / 255, b * alpha / 255, alpha);
    }
    for (int y = 0; y < ph; ++y) {
        const uchar* src = coverage.constScanLine(y);
        auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < pw; ++x)
            dst[x] = colours[src[x]];
    }
    out.setDevicePixelRatio(scale);
    return out;
}

} // namespace CRTBlur
