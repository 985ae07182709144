// SPDX-License-Identifier: GPL-2.0-or-later
#include "QLCanvas.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "QLFont.hpp"
#include "RandomSource.hpp"

// Each index is a sum of blue 1, red 2 and green 4: index 5 is green plus blue, hence {0, 255,
// 255}. The table is built on the first call and shared by later ones.
const DOSPalette& qlPalette() {
    static const DOSPalette palette = {
        {0, 0, 0},   {0, 0, 255},   {255, 0, 0},   {255, 0, 255},
        {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, {255, 255, 255},
    };
    return palette;
}

void QLCanvas::set(int x, int y, long long colour) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    px[static_cast<std::size_t>(y * width + x)] = qlColour(colour);
}

std::uint8_t QLCanvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return px[static_cast<std::size_t>(y * width + x)];
}

void QLCanvas::fill(long long colour) {
    px.fill(qlColour(colour));
}

// The rectangle is cut to the canvas before anything is written, so the rows need no test per
// pixel. With x = -10 and w = 30 columns 0 to 19 remain. A negative w or h counts as 0 and draws
// nothing.
void QLCanvas::fillRect(int x, int y, int w, int h, long long colour) {
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + std::max(w, 0), width), y1 = std::min(y + std::max(h, 0), height);
    if (x0 >= x1 || y0 >= y1) return;
    const std::uint8_t c = qlColour(colour);
    std::uint8_t* const p = px.data();
    if (x0 == 0 && x1 == width) {
        // Rows as wide as the canvas follow one another.
        std::memset(p + y0 * width, c, static_cast<std::size_t>((y1 - y0) * width));
        return;
    }
    for (int row = y0; row < y1; ++row)
        std::memset(p + row * width + x0, c, static_cast<std::size_t>(x1 - x0));
}

void QLCanvas::frame(int x, int y, int w, int h, long long colour) {
    for (int i = x; i < x + w; ++i) {
        set(i, y, colour);
        set(i, y + h - 1, colour);
    }
    for (int j = y; j < y + h; ++j) {
        set(x, j, colour);
        set(x + w - 1, j, colour);
    }
}

// dy is kept negative, so err balances both axes in one number. From (0,0) to (3,1) err starts at
// 3 - 1 = 2 and the pixels are (0,0), (1,0), (2,1) and (3,1).
void QLCanvas::line(int x0, int y0, int x1, int y1, long long colour) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x0, y0, colour);
        if (x0 == x1 && y0 == y1) return;
        // Both tests use this one value, taken before err changes, so a single pass can step on
        // both axes and move diagonally.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void QLCanvas::text(std::string_view latin1, int x, int y, long long colour) {
    for (char ch : latin1) {
        const auto glyph = qlGlyph(qlGlyphSlot(static_cast<unsigned char>(ch)));
        for (int r = 0; r < qlGlyphHeight; ++r)
            for (int c = 0; c < qlGlyphWidth; ++c)
                if (glyph[static_cast<std::size_t>(r)] & (0x80 >> c)) set(x + c, y + r, colour);
        // The position moves a full cell even for a blank glyph, so columns stay aligned. A
        // character outside the canvas is clipped pixel by pixel in set.
        x += qlGlyphWidth;
    }
}

void QLCanvas::garbage(bool stripes, RandomSource& random) {
    // These are the numbers the colour rule leaves as they are, so writing them straight into px,
    // without set, keeps its values legal.
    static constexpr std::uint8_t four[4] = {0, 2, 4, 7};
    auto fresh = [&random] { return four[random.uniformInt(0, 3)]; };
    if (!stripes) {
        for (auto& p : px)
            p = fresh();
        return;
    }
    for (int row = 0; row < height;) {
        const int band = random.uniformInt(1, 12);
        const std::uint8_t colour = fresh();
        const bool plain = random.chance(0.5);
        // The last band is cut at the bottom edge: a band of 12 drawn at row 250 fills only rows
        // 250 to 255.
        const int end = std::min(row + band, height);
        for (int y = row; y < end; ++y) {
            auto* line = px.data() + y * width;
            if (plain) {
                std::fill_n(line, width, colour);
                continue;
            }
            for (int x = 0; x < width; ++x)
                line[x] = random.chance(0.5) ? colour : fresh();
        }
        row = end;
    }
}
