// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The QL's picture: 512 by 256 pixels, one QL palette index per pixel. Everything the guest
// shows is drawn here first (SuperBASIC windows, power-on and crash noise, the Psion programs);
// the session copies it to the DOS screen when it presents.
//
// Texts of the QL guest are Latin-1: one byte per character, the byte being the code point
// (the pound sign is "\xA3", the copyright sign "\xA9").
#include <array>
#include <cstdint>
#include <string_view>

#include "DOSScreen.hpp"

class RandomSource;

// The eight colours, index 0 to 7: black, blue, red, magenta, green, cyan, yellow, white.
const DOSPalette& qlPalette();

// The four-colour rule every drawn colour goes through: bits 1 and 2 of the number, 6 giving
// white (7). So only 0, 2, 4 and 7 ever stand in the canvas; negative numbers follow the bits.
constexpr std::uint8_t qlColour(long long n) {
    const long long c = n & 6;
    return static_cast<std::uint8_t>(c == 6 ? 7 : c);
}

class QLCanvas {
  public:
    static constexpr int width = 512;
    static constexpr int height = 256;

    // Pixel (x, y) is px[y * 512 + x]; all 0 at first.
    std::array<std::uint8_t, width * height> px{};

    // Every operation clips to the canvas and applies the colour rule.
    void set(int x, int y, long long colour);
    std::uint8_t at(int x, int y) const; // 0 outside
    void fill(long long colour);
    void fillRect(int x, int y, int w, int h, long long colour);
    // A one-pixel outline of the w by h rectangle.
    void frame(int x, int y, int w, int h, long long colour);
    // Integer line stepping between two pixels, both ends included.
    void line(int x0, int y0, int x1, int y1, long long colour);
    // Characters left to right from (x, y), the top-left of the first 6 by 10 cell; only the
    // glyphs' set pixels are written.
    void text(std::string_view latin1, int x, int y, long long colour);
    // Noise of black, red, green and white: every pixel on its own, or in bands of 1 to 12
    // rows (the crash screen).
    void garbage(bool stripes, RandomSource& random);
};
