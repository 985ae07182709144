// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// RazuDevaders' looks as data: the 8 by 8 font and the sprites (palette indices, 255 clear).
#include <array>
#include <cstdint>
#include <map>
#include <vector>

using InvGlyph = std::array<std::uint8_t, 8>; // top row first, bit 7 leftmost

// The 51 glyphs by code page 437 byte, built on first use.
const std::map<char, InvGlyph>& invFont();

inline constexpr std::uint8_t invTransparent = 255;

struct InvSprite {
    int width;
    int height;
    std::vector<std::uint8_t> pixels; // row order
};

extern const InvSprite invAlienA0, invAlienA1;
extern const InvSprite invAlienB0, invAlienB1;
extern const InvSprite invAlienC0, invAlienC1;
extern const InvSprite invUfoSprite;
extern const InvSprite invPlayerSprite;

// The picture of an alien type (0, 1, anything else) in animation frame 0 or 1.
const InvSprite& invAlienSprite(long long type, long long frame);
