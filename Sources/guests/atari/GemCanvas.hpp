// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The GEM desktop's picture: 640 by 400 pixels of black (0) and white (15), drawn in private
// and handed to the screen whole. Every operation writes only inside the clip, and the clip
// never reaches outside the picture, whatever a caller narrows it to.
#include <cstdint>
#include <string_view>
#include <vector>

#include "IndexedCanvas.hpp"

class DOSScreen;
struct GemSprite;

struct GemRect {
    int x = 0, y = 0, w = 0, h = 0;
    // x <= px < x + w and y <= py < y + h.
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool operator==(const GemRect&) const = default;
};

// The smallest rectangle holding both; an empty one adds nothing.
GemRect gemUnited(const GemRect& a, const GemRect& b);

class GemCanvas {
  public:
    static constexpr int width = 640;
    static constexpr int height = 400;
    static constexpr std::uint8_t black = 0;
    static constexpr std::uint8_t white = 15;

    // All white, the clip the whole picture.
    GemCanvas();

    // Narrows the clip; the part outside the picture is dropped.
    void setClip(const GemRect& clip);
    void resetClip();
    GemRect clip() const;

    std::uint8_t at(int x, int y) const { return canvas_.at(x, y); }
    const std::vector<std::uint8_t>& pixels() const { return canvas_.pixels(); }
    // Back to a blank canvas without a new allocation.
    void clear();
    // The other canvas's pixels and clip, into the storage this one already has.
    void copyFrom(const GemCanvas& other);
    // The other canvas's pixels inside r (the part on the picture), clip untouched.
    void copyFrom(const GemCanvas& other, const GemRect& r);

    void fill(const GemRect& r, std::uint8_t color);
    // Black where x + y is even.
    void dither(const GemRect& r);
    // Black where x and y are both even.
    void dots(const GemRect& r);
    void invert(const GemRect& r);
    // The disabled look: black pixels where x + y is odd turn white.
    void grey(const GemRect& r);
    // Rows y0 to y1 inclusive; nothing when y1 is above y0.
    void vline(int x, int y0, int y1, std::uint8_t color);
    // Columns x0 to x1 inclusive; nothing when x1 is left of x0.
    void hline(int x0, int x1, int y, std::uint8_t color);
    // An outline `thickness` pixels wide, inside the rectangle.
    void frame(const GemRect& r, std::uint8_t color, int thickness);
    // An outline of inverted dots; drawing it twice restores the picture.
    void xorDotted(const GemRect& r);
    // Ink black and paper white (swapped when inverted), each cell a scale by scale block.
    void blit(const GemSprite& sprite, int x, int y, bool inverted = false, int scale = 1);
    // A glyph of the PC's 8 by 16 font; clear bits are transparent.
    void glyph(std::uint8_t code, int x, int y, std::uint8_t color);
    // Code page 437 bytes, 8 pixels apart, no wrapping.
    void text(std::string_view s, int x, int y, std::uint8_t color);
    // The 5 by 6 font, upper case, 6 pixels apart.
    void small(std::string_view s, int x, int y, std::uint8_t color);

    // Hands the picture to the screen when it differs from the one handed over last.
    bool present(DOSScreen& screen) { return canvas_.present(screen); }
    // The same, told that the picture changed only inside `changed` since the last present.
    bool present(DOSScreen& screen, const GemRect& changed) {
        return canvas_.present(screen, {changed.x, changed.y, changed.w, changed.h});
    }

  private:
    // The clip intersected with r; empty when nothing of r may be drawn.
    CanvasRect clipped(const GemRect& r) const;
    // Calls f(pixel, x, y) for every pixel of r inside the clip, row by row.
    template <class F> void eachPixel(const GemRect& r, F f) {
        const CanvasRect c = clipped(r);
        if (c.empty()) return;
        auto& px = canvas_.pixels();
        for (int y = c.y; y < c.y + c.h; ++y) {
            std::uint8_t* row = px.data() + static_cast<std::size_t>(y) * width;
            for (int x = c.x; x < c.x + c.w; ++x)
                f(row[x], x, y);
        }
    }
    void put(int x, int y, std::uint8_t color) {
        if (canvas_.clip().contains(x, y)) canvas_.pixels()[static_cast<std::size_t>(y) * width + x] = color;
    }
    void flip(int x, int y) {
        if (canvas_.clip().contains(x, y)) canvas_.pixels()[static_cast<std::size_t>(y) * width + x] ^= 15;
    }

    IndexedCanvas canvas_;
};
