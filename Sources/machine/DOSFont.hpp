#pragma once
// The 8x16 code page 437 font, cut from the bundle's atlas "cp437_8x16.png".
#include <array>
#include <cstdint>
#include <optional>

#include "RGBAImage.hpp"

// One glyph: 16 rows top to bottom, bit 7 the leftmost pixel.
using DOSGlyphMask = std::array<std::uint8_t, 16>;

class DOSFont {
public:
    DOSFont();

    // Glyph i, or none when the atlas could not be loaded.
    const std::array<std::optional<DOSGlyphMask>, 256>& glyphMasks() const { return glyphMasks_; }

    // Fills the cell with colour bg, then paints fg through the glyph (not for a blank).
    void drawGlyph(std::uint8_t ch, std::uint8_t fg, std::uint8_t bg, double x, double y, double cellWidth,
                   double cellHeight, RGBAImage& into) const;

    // The process-wide one-bit table: 16 bytes per glyph; all zero without an atlas.
    static const std::array<std::uint8_t, 4096>& glyphBits();

private:
    void loadAtlas();
    std::array<std::optional<DOSGlyphMask>, 256> glyphMasks_{};
};
