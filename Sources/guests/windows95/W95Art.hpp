// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The guest's pixel art: the glyphs of its bitmap font, its named sprites, and the three
// full-screen pictures of the resource bundle.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One glyph of the font: 11 rows of equal length, "#" lit. The key is a Latin-1 byte.
struct W95Glyph {
    unsigned char ch;
    std::array<const char*, 11> rows;
};
// All 96 glyphs: the printable ASCII characters and the one-half sign (0xBD).
const std::vector<W95Glyph>& w95FontArt();

// One sprite as rows of two characters per pixel: a hex palette index, or ".." transparent.
struct W95SpriteRows {
    const char* name;
    std::vector<const char*> rows;
};
const std::vector<W95SpriteRows>& w95SpriteArt();

struct W95Sprite {
    int w = 0;
    int h = 0;
    std::vector<std::int16_t> px; // row-major; negative is transparent

    // Built from hex-pair rows; pixels a short row lacks stay transparent.
    static W95Sprite fromRows(std::span<const std::string> rows);
    static W95Sprite fromRows(std::span<const char* const> rows);
    std::int16_t at(int i, int j) const { return px[static_cast<std::size_t>(j * w + i)]; }
};

namespace W95Art {
const std::map<std::string, W95Sprite, std::less<>>& all();
// The named sprite; an unknown name gives the "document" sprite.
const W95Sprite& get(std::string_view name);
const W95Sprite& scrollUp();
const W95Sprite& scrollDown();
} // namespace W95Art

// A full-screen picture: its own palette and 640 by 480 indices.
struct W95Picture {
    static constexpr std::size_t kPaletteBytes = 768;
    static constexpr std::size_t kPixelBytes = 640 * 480;
    static constexpr std::size_t kBytes = kPaletteBytes + kPixelBytes;

    std::vector<std::array<std::uint8_t, 3>> palette; // 256 entries
    std::vector<std::uint8_t> pixels;                 // 307,200

    // "win95_<name>.bin" of the resource bundle: raw DEFLATE of the palette and the pixels.
    static std::optional<W95Picture> load(std::string_view name);
    // The decoding alone; never inflates more than one byte past the expected size.
    static std::optional<W95Picture> decode(std::span<const std::uint8_t> deflated);
};
