// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The 8x16 code page 437 font, cut from the bundle's atlas "cp437_8x16.png": a 128x256 picture
// holding a 16x16 grid of cells, glyph i at column i mod 16 and row i div 16. A glyph pixel is
// set where the atlas pixel's alpha is at least 128.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "RGBAImage.hpp"

// One glyph: 16 rows top to bottom, bit 7 the leftmost pixel.
using DOSGlyphMask = std::array<std::uint8_t, 16>;

class DOSFont {
  public:
    static constexpr int kCellWidth = 8;
    static constexpr int kCellHeight = 16;
    static constexpr int kAtlasWidth = 16 * kCellWidth;
    static constexpr int kAtlasHeight = 16 * kCellHeight;

    // The atlas of the resource bundle; without a bundle the program stops with the message
    // "unable to find bundle named Pelmora_Pelmora".
    DOSFont();
    // The atlas at `atlas`; none (or a file that does not load) gives a font without glyphs.
    explicit DOSFont(const std::optional<std::filesystem::path>& atlas);

    // Glyph i, or none when the atlas could not be loaded.
    const std::array<std::optional<DOSGlyphMask>, 256>& glyphMasks() const { return glyphMasks_; }
    const std::optional<RGBAImage>& atlasImage() const { return atlasImage_; }

    // Fills the cell with text colour bg, then paints fg through the glyph stretched over the
    // same rectangle (not for a blank, code 32). Colours use their low four bits.
    void drawGlyph(std::uint8_t ch, std::uint8_t fg, std::uint8_t bg, double x, double y, double cellWidth,
                   double cellHeight, RGBAImage& into) const;

    // The process-wide one-bit table: 16 bytes per glyph; all zero without an atlas. Built from
    // the bundle's atlas at the first use, on whichever thread comes first.
    static const std::array<std::uint8_t, 4096>& glyphBits();
    // The same table for any atlas picture (pixels outside the picture count as clear).
    static std::array<std::uint8_t, 4096> glyphBitsFrom(const RGBAImage& atlas);
    // Reads a PNG as RGBA; none when the file is missing or not a PNG.
    static std::optional<RGBAImage> readAtlas(const std::filesystem::path& path);

  private:
    void loadAtlas(const std::optional<std::filesystem::path>& atlas);

    std::optional<RGBAImage> atlasImage_;
    std::array<std::optional<DOSGlyphMask>, 256> glyphMasks_{};
};
