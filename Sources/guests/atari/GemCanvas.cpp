// SPDX-License-Identifier: GPL-2.0-or-later
#include "GemCanvas.hpp"

#include <algorithm>

#include "DOSFont.hpp"
#include "GemArt.hpp"

// Draws the desktop's shapes, text and sprites into one picture held by canvas_, one byte per
// pixel. Solid rectangles and lines go through the canvas's fillRect, patterns and inversions walk
// the pixels through eachPixel, and glyphs, dotted outlines and unscaled sprites set single pixels
// with put or flip. The clip is shared state: once set, it limits the drawing calls that follow
// until it is changed or reset. clear and both forms of copyFrom write the pixels directly,
// without regard to the clip.
GemCanvas::GemCanvas() : canvas_(width, height, white) {}

void GemCanvas::setClip(const GemRect& clip) {
    canvas_.setClip({clip.x, clip.y, clip.w, clip.h});
}

void GemCanvas::resetClip() {
    canvas_.clearClip();
}

GemRect GemCanvas::clip() const {
    const CanvasRect& c = canvas_.clip();
    return {c.x, c.y, c.w, c.h};
}

void GemCanvas::clear() {
    canvas_.clearClip();
    std::fill(canvas_.pixels().begin(), canvas_.pixels().end(), white);
}

void GemCanvas::copyFrom(const GemCanvas& other) {
    // Every GemCanvas is built at the same width and height, so the other's pixels fit this
    // storage with no resize.
    std::copy(other.pixels().begin(), other.pixels().end(), canvas_.pixels().begin());
    canvas_.setClip(other.canvas_.clip());
}

void GemCanvas::copyFrom(const GemCanvas& other, const GemRect& r) {
    // Cut to the picture and not to either clip, because the offsets below index the pixels
    // directly. An r of {-10, 5, 30, 4} becomes {0, 5, 20, 4}.
    const CanvasRect c = CanvasRect{r.x, r.y, r.w, r.h}.intersect({0, 0, width, height});
    if (c.empty()) return;
    for (int y = c.y; y < c.y + c.h; ++y) {
        const auto offset = static_cast<std::ptrdiff_t>(y) * width + c.x;
        std::copy_n(other.pixels().begin() + offset, c.w, canvas_.pixels().begin() + offset);
    }
}

GemRect gemUnited(const GemRect& a, const GemRect& b) {
    // Without these two tests an empty rectangle at 0, 0 would stretch the union to the picture's
    // corner.
    if (a.w <= 0 || a.h <= 0) return b;
    if (b.w <= 0 || b.h <= 0) return a;
    const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    // x1 and y1 are one past the last pixel: {0, 0, 10, 10} and {20, 5, 10, 10} give 30 and 15, so
    // the result is {0, 0, 30, 15}.
    const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

CanvasRect GemCanvas::clipped(const GemRect& r) const {
    return CanvasRect{r.x, r.y, r.w, r.h}.intersect(canvas_.clip());
}

void GemCanvas::fill(const GemRect& r, std::uint8_t color) {
    canvas_.fillRect(r.x, r.y, r.w, r.h, color);
}

void GemCanvas::dither(const GemRect& r) {
    // The pattern follows picture coordinates and not r's corner, so neighbouring areas join
    // without a seam and a partial redraw matches what is already there.
    eachPixel(r, [](std::uint8_t& p, int x, int y) { p = ((x + y) & 1) == 0 ? black : white; });
}

void GemCanvas::dots(const GemRect& r) {
    eachPixel(r, [](std::uint8_t& p, int x, int y) { p = ((x | y) & 1) == 0 ? black : white; });
}

void GemCanvas::invert(const GemRect& r) {
    // Exclusive-or with 15 swaps 0 and 15, so a second call on the same area restores it.
    eachPixel(r, [](std::uint8_t& p, int, int) { p ^= 15; });
}

void GemCanvas::grey(const GemRect& r) {
    eachPixel(r, [](std::uint8_t& p, int x, int y) {
        if (p == black && ((x + y) & 1) == 1) p = white;
    });
}

void GemCanvas::vline(int x, int y0, int y1, std::uint8_t color) {
    if (y1 < y0) return;
    canvas_.fillRect(x, y0, 1, y1 - y0 + 1, color);
}

void GemCanvas::hline(int x0, int x1, int y, std::uint8_t color) {
    if (x1 < x0) return;
    canvas_.fillRect(x0, y, x1 - x0 + 1, 1, color);
}

void GemCanvas::frame(const GemRect& r, std::uint8_t color, int thickness) {
    for (int i = 0; i < thickness; ++i) {
        // Each pass draws a ring one pixel further in: a 10 by 10 rectangle at 0, 0 with thickness
        // 2 gets edges at 0 and 9, then at 1 and 8.
        const int left = r.x + i, right = r.x + r.w - 1 - i;
        const int top = r.y + i, bottom = r.y + r.h - 1 - i;
        if (right >= left) {
            hline(left, right, top, color);
            hline(left, right, bottom, color);
        }
        if (bottom >= top) {
            vline(left, top, bottom, color);
            vline(right, top, bottom, color);
        }
    }
}

void GemCanvas::xorDotted(const GemRect& r) {
    if (r.w <= 0 || r.h <= 0) return;
    // Far-off rectangles only cost the part that can be on the picture.
    const int x0 = std::max(r.x, -1), x1 = std::min(r.x + r.w - 1, width);
    const int bottom = r.y + r.h - 1;
    // The range may reach one column past either side of the picture; flip drops whatever is
    // outside the clip.
    for (int x = x0; x <= x1; ++x) {
        if (((x + r.y) & 1) == 0) flip(x, r.y);
        if (((x + bottom) & 1) == 0) flip(x, bottom);
    }
    // The top and bottom rows already include the corners, so the sides cover only the rows
    // between. Flipping a corner again would undo it.
    if (r.h < 3) return;
    const int right = r.x + r.w - 1;
    const int y0 = std::max(r.y + 1, -1), y1 = std::min(r.y + r.h - 2, height);
    for (int y = y0; y <= y1; ++y) {
        if (((r.x + y) & 1) == 0) flip(r.x, y);
        if (((right + y) & 1) == 0) flip(right, y);
    }
}

void GemCanvas::blit(const GemSprite& sprite, int x, int y, bool inverted, int scale) {
    if (scale <= 0) return;
    for (int r = 0; r < sprite.height; ++r) {
        for (int c = 0; c < sprite.width; ++c) {
            const std::int8_t cell = sprite.cells[static_cast<std::size_t>(r * sprite.width + c)];
            // Negative cells are transparent and leave the picture as it was.
            if (cell < 0) continue;
            // Cell 0 is ink and the other cells are paper. Cell 0 gives true != false, black,
            // normally, and true != true, white, when inverted.
            const std::uint8_t color = ((cell == 0) != inverted) ? black : white;
            if (scale == 1)
                put(x + c, y + r, color);
            else
                canvas_.fillRect(x + scale * c, y + scale * r, scale, scale, color);
        }
    }
}

void GemCanvas::glyph(std::uint8_t code, int x, int y, std::uint8_t color) {
    const auto& bits = DOSFont::glyphBits();
    const std::size_t base = static_cast<std::size_t>(code) * 16;
    // Font data too short for this code draws nothing, since the loop would read past its end.
    if (bits.size() < base + 16) return;
    for (int r = 0; r < 16; ++r) {
        const std::uint8_t row = bits[base + static_cast<std::size_t>(r)];
        if (row == 0) continue;
        // The top bit of a row is its leftmost pixel.
        for (int k = 0; k < 8; ++k)
            if ((row >> (7 - k)) & 1) put(x + k, y + r, color);
    }
}

void GemCanvas::text(std::string_view s, int x, int y, std::uint8_t color) {
    for (char ch : s) {
        // The cast keeps bytes from 128 up from turning negative where char is signed.
        glyph(static_cast<std::uint8_t>(ch), x, y, color);
        x += 8;
    }
}

void GemCanvas::small(std::string_view s, int x, int y, std::uint8_t color) {
    const auto& font = gemSmallFont();
    for (char ch : s) {
        const char upper = ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
        const GemSmallGlyph& rows = font.glyph(upper);
        // Each row holds five pixels in its low bits, with bit 4 the leftmost.
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c)
                if ((rows[static_cast<std::size_t>(r)] >> (4 - c)) & 1) put(x + c, y + r, color);
        x += 6;
    }
}
