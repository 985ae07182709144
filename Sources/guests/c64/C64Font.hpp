// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The C64 guest's character set and its two colours. The glyphs are kept as drawing text
// (readable, easy to check against the real machine) and turned into bytes once.
#include <array>
#include <cstdint>
#include <map>

#include "DOSScreen.hpp"

// Eight rows, top first; bit 7 is the leftmost pixel.
using C64Glyph = std::array<std::uint8_t, 8>;

struct C64GlyphArt {
    char character;
    std::array<const char*, 8> rows; // '#' a set pixel, '.' a clear one, leftmost first
};

// The blank, A to Z, 0 to 9, ! to /, : to @, [ and ]: no lower case.
extern const std::array<C64GlyphArt, 61> c64FontArt;

// One art row as a byte: '#' at position i sets bit 7 - i; past the eighth is ignored.
std::uint8_t c64RowByte(const char* row);

// c64FontArt as bytes, built once at first use (thread-safe).
const std::map<char, C64Glyph>& c64Font();

// Index 0 the paper's blue, 1 the light blue of the border and the characters.
const DOSPalette& c64Palette();
