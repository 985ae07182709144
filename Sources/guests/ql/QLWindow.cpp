// SPDX-License-Identifier: GPL-2.0-or-later
#include "QLWindow.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "QLFont.hpp"

namespace {

// Pixel values are limited to this, so sums and products stay inside 128 bits and no walk
// runs through the invisible part of a huge line.
constexpr double kPixelLimit = 1099511627776.0; // 2^40

// Rounds halves away from zero; values beyond the limit are limited, NaN lies outside.
long long pixelOf(double v) {
    if (std::isnan(v)) return -static_cast<long long>(kPixelLimit);
    return std::llround(std::clamp(v, -kPixelLimit, kPixelLimit));
}

} // namespace

QLWindow::QLWindow(QLCanvas& c, int x_, int y_, int w_, int h_, int paper_, int ink_, int border, int colour,
                   int contrast)
    : canvas(c), x(x_), y(y_), w(w_), h(h_), paper(paper_), ink(ink_), borderWidth(border),
      borderColour(colour), borderContrast(contrast) {}

void QLWindow::drawBorder() {
    const int b = borderWidth;
    if (b <= 0) return;
    for (int py = y; py < y + h; ++py)
        for (int px = x; px < x + w; ++px) {
            const bool inner =
                px >= left() && px < left() + innerWidth() && py >= top() && py < top() + innerHeight();
            if (!inner) canvas.set(px, py, (px + py) % 2 == 0 ? borderContrast : borderColour);
        }
}

void QLWindow::cls() {
    canvas.fillRect(left(), top(), innerWidth(), innerHeight(), paper);
    cx = 0;
    cy = 0;
}

QLRect QLWindow::cursorRect() const {
    const int column = std::min(cx, columns() - 1);
    return {left() + 6 * column, top() + 10 * cy, 6, 10};
}

void QLWindow::newline() {
    cx = 0;
    ++cy;
    if (cy >= rows()) {
        scroll();
        cy = rows() - 1;
    }
}

void QLWindow::scroll() {
    // Every row of the inner area that has one ten rows below it inside the canvas takes that
    // row's pixels, top row first.
    const int l = std::max(left(), 0), r = std::min(left() + innerWidth(), QLCanvas::width);
    const int first = std::max(top(), 0);
    const int last = std::min(top() + innerHeight() - 11, QLCanvas::height - 11);
    if (l < r && first <= last) {
        std::uint8_t* const px = canvas.px.data();
        if (l == 0 && r == QLCanvas::width) {
            // Rows as wide as the canvas follow one another: up to ten at once, which never
            // overlap the ten they come from.
            for (int row = first; row <= last; row += 10)
                std::memcpy(px + row * QLCanvas::width, px + (row + 10) * QLCanvas::width,
                            static_cast<std::size_t>(std::min(10, last - row + 1) * QLCanvas::width));
        } else {
            for (int row = first; row <= last; ++row)
                std::memcpy(px + row * QLCanvas::width + l, px + (row + 10) * QLCanvas::width + l,
                            static_cast<std::size_t>(r - l));
        }
    }
    canvas.fillRect(left(), top() + innerHeight() - 10, innerWidth(), 10, paper);
}

void QLWindow::backspace() {
    if (cx > 0) {
        --cx;
    } else if (cy > 0) {
        --cy;
        cx = columns() - 1;
    }
    canvas.fillRect(left() + 6 * cx, top() + 10 * cy, 6, 10, paper);
}

void QLWindow::putChar(unsigned char c) {
    if (cx >= columns()) newline();
    const auto glyph = qlGlyph(qlGlyphSlot(c));
    const int x0 = left() + 6 * cx, y0 = top() + 10 * cy;
    if (x0 >= 0 && y0 >= 0 && x0 + qlGlyphWidth <= QLCanvas::width &&
        y0 + qlGlyphHeight <= QLCanvas::height) {
        // Inside the canvas (every real window): whole rows, the colours worked out once, and
        // each pixel taken from its bit without a branch (paper, or paper flipped to ink).
        static_assert(qlGlyphWidth == 6);
        const std::uint8_t paperColour = qlColour(paper), flip = qlColour(ink) ^ paperColour;
        const auto pixel = [&](unsigned bits, int shift) {
            return static_cast<std::uint8_t>(paperColour ^ (flip & (0u - ((bits >> shift) & 1u))));
        };
        const std::uint8_t* bits = glyph.data();
        std::uint8_t* row = canvas.px.data() + static_cast<std::size_t>(y0 * QLCanvas::width + x0);
        for (int r = 0; r < qlGlyphHeight; ++r, row += QLCanvas::width) {
            const unsigned b = bits[r];
            row[0] = pixel(b, 7);
            row[1] = pixel(b, 6);
            row[2] = pixel(b, 5);
            row[3] = pixel(b, 4);
            row[4] = pixel(b, 3);
            row[5] = pixel(b, 2);
        }
    } else {
        for (int r = 0; r < qlGlyphHeight; ++r)
            for (int col = 0; col < qlGlyphWidth; ++col)
                canvas.set(x0 + col, y0 + r,
                           glyph[static_cast<std::size_t>(r)] & (0x80 >> col) ? ink : paper);
    }
    ++cx;
}

void QLWindow::write(std::string_view latin1) {
    for (char c : latin1) {
        if (c == '\n')
            newline();
        else
            putChar(static_cast<unsigned char>(c));
    }
}

long long QLWindow::gx(double v) const {
    return pixelOf(v * (innerHeight() / 100.0) * 1.5 + left());
}

long long QLWindow::gy(double v) const {
    return pixelOf(v * (innerHeight() / -100.0) + (top() + innerHeight() - 1));
}

bool QLWindow::inInner(long long px, long long py) const {
    return px >= left() && px < left() + innerWidth() && py >= top() && py < top() + innerHeight();
}

void QLWindow::plot(long long px, long long py) {
    if (inInner(px, py)) canvas.set(static_cast<int>(px), static_cast<int>(py), ink);
}

void QLWindow::line(double x1, double y1, double x2, double y2) {
    lastX = x2;
    lastY = y2;
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(x2) || !std::isfinite(y2)) return;
    const long long ax = gx(x1), ay = gy(y1), ex = gx(x2), ey = gy(y2);
    // The integer walk, taken in closed form: along the major axis every step moves one pixel,
    // and the minor axis has moved floor((2 * minor * k + major) / (2 * major)) after k steps.
    // Only the steps whose major coordinate lies inside the window are visited.
    const long long dx = std::llabs(ex - ax), dy = std::llabs(ey - ay);
    const long long sx = ax < ex ? 1 : -1, sy = ay < ey ? 1 : -1;
    const bool xMajor = dx >= dy;
    const long long major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const long long start = xMajor ? ax : ay, step = xMajor ? sx : sy;
    const long long lo = xMajor ? left() : top();
    const long long hi = lo + (xMajor ? innerWidth() : innerHeight()) - 1;
    // The k whose major coordinate start + step * k lies in [lo, hi].
    long long k0 = step > 0 ? lo - start : start - hi;
    long long k1 = step > 0 ? hi - start : start - lo;
    k0 = std::max(k0, 0LL);
    k1 = std::min(k1, major);
    for (long long k = k0; k <= k1; ++k) {
        const long long moved = major == 0
                                    ? 0
                                    : static_cast<long long>((static_cast<__int128>(2) * minor * k + major) /
                                                             (2 * static_cast<__int128>(major)));
        const long long mj = start + step * k;
        if (xMajor)
            plot(mj, ay + sy * moved);
        else
            plot(ax + sx * moved, mj);
    }
}

void QLWindow::circle(double xc, double yc, double r) {
    if (!std::isfinite(xc) || !std::isfinite(yc) || !std::isfinite(r)) return;
    const double ry = r * (innerHeight() / 100.0);
    if (!(ry > 0)) return;
    const double rx = 1.5 * ry;
    const double cxp = static_cast<double>(gx(xc)), cyp = static_cast<double>(gy(yc));
    const long long innerTop = top(), innerBottom = top() + innerHeight() - 1;
    const long long innerLeft = left(), innerRight = left() + innerWidth() - 1;

    // Row pass, limited to the rows of the window.
    const long long rowFrom = std::max<long long>(pixelOf(std::floor(cyp - ry)), innerTop);
    const long long rowTo = std::min<long long>(pixelOf(std::ceil(cyp + ry)), innerBottom);
    for (long long py = rowFrom; py <= rowTo; ++py) {
        const double t = (static_cast<double>(py) - cyp) / ry;
        if (std::fabs(t) > 1) continue;
        const double hw = std::sqrt(1 - t * t) * rx;
        const long long a = pixelOf(cxp - hw), b = pixelOf(cxp + hw);
        if (fillMode) {
            for (long long px = std::max(a, innerLeft); px <= std::min(b, innerRight); ++px)
                plot(px, py);
        } else {
            plot(a, py);
            plot(b, py);
        }
    }
    if (!fillMode) {
        // Column pass: closes the steep parts of the outline.
        const long long colFrom = std::max<long long>(pixelOf(std::floor(cxp - rx)), innerLeft);
        const long long colTo = std::min<long long>(pixelOf(std::ceil(cxp + rx)), innerRight);
        for (long long px = colFrom; px <= colTo; ++px) {
            const double v = (static_cast<double>(px) - cxp) / rx;
            if (std::fabs(v) > 1) continue;
            const double hv = std::sqrt(1 - v * v) * ry;
            plot(px, pixelOf(cyp - hv));
            plot(px, pixelOf(cyp + hv));
        }
    }
    lastX = xc;
    lastY = yc;
}

void QLWindow::at(long long row, long long column) {
    cy = static_cast<int>(std::max<long long>(std::min<long long>(row, rows() - 1), 0));
    cx = static_cast<int>(std::max<long long>(std::min<long long>(column, columns() - 1), 0));
}
