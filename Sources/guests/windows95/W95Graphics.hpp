// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The guest's 640 by 480 frame of palette indices with its drawing operations, its fixed
// palette and its text measuring. Every operation clips pixel by pixel and never fails.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "W95Art.hpp"

struct W95Rect {
    int x = 0, y = 0, w = 0, h = 0;
    // Half-open: x <= px < x + w and y <= py < y + h.
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool operator==(const W95Rect&) const = default;
};

// 16 Windows colours, a 6x6x6 cube from 16, 24 greys from 232.
const std::vector<std::array<std::uint8_t, 3>>& w95Palette();

// Glyph width in pixels; 5 for a byte outside the font (drawn as "?").
int w95FontWidth(unsigned char c);
bool w95InFont(unsigned char c);
// Row masks of a glyph, bit 15 the leftmost pixel; "?" for a byte outside the font.
const std::array<std::uint16_t, 11>& w95FontRows(unsigned char c);

int w95TextWidth(std::string_view s, bool bold = false);
// An icon label in one line, or two when it is wider than maxWidth.
std::vector<std::string> w95Wrap(std::string_view text, int maxWidth);
// A message's lines, each one wider than maxWidth broken at its blanks (a word too wide for a
// line of its own is split where it must be); the lines that fit stay as they are.
std::vector<std::string> w95FitLines(std::vector<std::string> lines, int maxWidth);

class W95Canvas {
  public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;

    W95Canvas() : px(static_cast<std::size_t>(kWidth * kHeight), 6) {}

    std::vector<std::uint8_t> px;

    std::uint8_t at(int x, int y) const { return px[static_cast<std::size_t>(y * kWidth + x)]; }
    void set(int x, int y, std::uint8_t c) {
        if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) px[static_cast<std::size_t>(y * kWidth + x)] = c;
    }

    void fill(W95Rect r, std::uint8_t colour);
    void frame(W95Rect r, std::uint8_t colour);
    void raised(W95Rect r, bool face);
    void sunken(W95Rect r, std::optional<std::uint8_t> fillColour = std::nullopt);
    void thinSunken(W95Rect r);
    void pressed(W95Rect r);
    void button(std::string_view label, W95Rect r, bool isDefault, bool pressed, bool focus, bool disabled);
    void caption(W95Rect r, std::string_view title, std::optional<std::string_view> icon, bool active,
                 const std::vector<std::string>& buttons);
    void scrollbar(int x, int y, int h, double size, double pos);
    void dotted(W95Rect r, std::uint8_t colour);
    void dim();
    void dragOutline(W95Rect r);
    void blit(const W95Sprite& sprite, int x, int y, bool selected = false);
    // Every opaque pixel of the sprite in one colour (window-box glyphs, the submenu arrow).
    void paint(const W95Sprite& sprite, int x, int y, std::uint8_t colour);
    // With a clip, only the pixels inside it (an entry field's text).
    void text(std::string_view s, int x, int y, std::uint8_t colour, bool bold = false, int scale = 1,
              std::optional<W95Rect> clip = std::nullopt);

  private:
    struct Bevel {
        std::optional<std::uint8_t> top, bottom, innerTop, innerBottom;
    };
    void bevel(W95Rect r, const Bevel& b);
    void hline(int x0, int x1, int y, std::uint8_t c);
    void vline(int x, int y0, int y1, std::uint8_t c);
};
