// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The GEM guest's sprites, built once from their row art, and the 5 by 6 font of the icon
// labels. Row art: "#" ink, "." paper, any other character transparent; a sprite's width is
// fixed, so short rows end in transparent cells and longer ones are cut.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct GemSprite {
    int width = 0;
    int height = 0;
    // -1 transparent, 0 ink, 1 paper; row by row.
    std::vector<std::int8_t> cells;

    int cell(int column, int row) const { return cells[static_cast<std::size_t>(row * width + column)]; }
};

GemSprite gemSpriteFromRows(int width, std::span<const std::string_view> rows);

enum class GemArtId {
    floppy,
    trash,
    folder,
    document,
    program,
    arrow,
    bee,
    hand,
    bomb,
    fuji,
    note,
    closer,
    fuller,
    sizer,
    up,
    down,
    left,
    right
};
inline constexpr int gemArtCount = 18;

// The row art of one sprite (GemArtRows.cpp).
struct GemArtSource {
    GemArtId id;
    int width;
    std::vector<std::string_view> rows;
};
const std::vector<GemArtSource>& gemArtSources();

const GemSprite& gemArt(GemArtId id);
inline const GemSprite& gemArtFloppy() {
    return gemArt(GemArtId::floppy);
}
inline const GemSprite& gemArtTrash() {
    return gemArt(GemArtId::trash);
}
inline const GemSprite& gemArtFolder() {
    return gemArt(GemArtId::folder);
}
inline const GemSprite& gemArtDocument() {
    return gemArt(GemArtId::document);
}
inline const GemSprite& gemArtProgram() {
    return gemArt(GemArtId::program);
}
inline const GemSprite& gemArtArrow() {
    return gemArt(GemArtId::arrow);
}
inline const GemSprite& gemArtBee() {
    return gemArt(GemArtId::bee);
}
inline const GemSprite& gemArtHand() {
    return gemArt(GemArtId::hand);
}
inline const GemSprite& gemArtBomb() {
    return gemArt(GemArtId::bomb);
}
inline const GemSprite& gemArtFuji() {
    return gemArt(GemArtId::fuji);
}
inline const GemSprite& gemArtNote() {
    return gemArt(GemArtId::note);
}
inline const GemSprite& gemArtCloser() {
    return gemArt(GemArtId::closer);
}
inline const GemSprite& gemArtFuller() {
    return gemArt(GemArtId::fuller);
}
inline const GemSprite& gemArtSizer() {
    return gemArt(GemArtId::sizer);
}
inline const GemSprite& gemArtUp() {
    return gemArt(GemArtId::up);
}
inline const GemSprite& gemArtDown() {
    return gemArt(GemArtId::down);
}
inline const GemSprite& gemArtLeft() {
    return gemArt(GemArtId::left);
}
inline const GemSprite& gemArtRight() {
    return gemArt(GemArtId::right);
}

// Six rows, bit 4 the leftmost of five columns.
using GemSmallGlyph = std::array<std::uint8_t, 6>;

// The small font's art (GemSmallFontArt.cpp): six strings of "#" and blanks per character.
struct GemSmallFontArtEntry {
    char character;
    std::array<std::string_view, 6> rows;
};
const std::vector<GemSmallFontArtEntry>& gemSmallFontArt();

class GemSmallFont {
  public:
    GemSmallFont();
    bool has(char c) const { return known_[static_cast<std::uint8_t>(c)]; }
    // The character's rows; a character the font lacks gets the blank of the space.
    const GemSmallGlyph& glyph(char c) const {
        return has(c) ? glyphs_[static_cast<std::uint8_t>(c)] : glyphs_[static_cast<std::uint8_t>(' ')];
    }

  private:
    std::array<GemSmallGlyph, 256> glyphs_{};
    std::array<bool, 256> known_{};
};
const GemSmallFont& gemSmallFont();
