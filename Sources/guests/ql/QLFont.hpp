// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The QL character set: 96 glyphs of 6 by 10 pixels, ten bytes each (one per row from the top,
// bit 7 the leftmost of the six columns). Slot g shows character 32 + g, except that slot 64
// holds the pound sign and slot 95 the copyright sign.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

inline constexpr int qlGlyphWidth = 6;
inline constexpr int qlGlyphHeight = 10;

// The 960-byte table, built once from the font's text literal.
const std::array<std::uint8_t, 960>& qlFont();
// The glyph of a slot; a slot beyond the table reads as blank rows.
std::span<const std::uint8_t, 10> qlGlyph(int slot);
// The slot for a Latin-1 character: the pound sign 64, the copyright sign 95, codes 32 to 126
// their code minus 32 (so the backtick also shows the pound sign), anything else blank (0).
int qlGlyphSlot(unsigned char c);

// Builds a table from hexadecimal text: whitespace is dropped, pairs read as bytes (an invalid
// pair gives 0, a last single digit is ignored), missing bytes stay 0.
std::array<std::uint8_t, 960> qlFontFromHex(std::string_view hex);
// The literal the table is built from.
extern const std::string_view qlFontHex;
