// SPDX-License-Identifier: GPL-2.0-or-later
#include "GemArt.hpp"

#include <algorithm>

// Turns row art written as text into sprites of cell values and font glyphs of bit rows. The
// sprites and the font are each built on first use, then kept for the life of the program and
// handed out by reference. A negative width gives a sprite without cells.
GemSprite gemSpriteFromRows(int width, std::span<const std::string_view> rows) {
    GemSprite s;
    s.width = std::max(width, 0);
    s.height = static_cast<int>(rows.size());
    // Starting out transparent covers the cells that short rows never reach.
    s.cells.assign(static_cast<std::size_t>(s.width) * rows.size(), -1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::string_view row = rows[r];
        for (std::size_t c = 0; c < row.size() && c < static_cast<std::size_t>(s.width); ++c) {
            std::int8_t cell = -1;
            if (row[c] == '#') cell = 0;
            if (row[c] == '.') cell = 1;
            s.cells[r * static_cast<std::size_t>(s.width) + c] = cell;
        }
    }
    return s;
}

namespace {

std::array<GemSprite, gemArtCount> buildArt() {
    // Each sprite goes to the slot of its id, so the sources may come in any order; an id without
    // a source keeps an empty sprite.
    std::array<GemSprite, gemArtCount> art{};
    for (const GemArtSource& source : gemArtSources())
        art[static_cast<std::size_t>(source.id)] = gemSpriteFromRows(source.width, source.rows);
    return art;
}

} // namespace

const GemSprite& gemArt(GemArtId id) {
    static const std::array<GemSprite, gemArtCount> art = buildArt();
    return art[static_cast<std::size_t>(id)];
}

GemSmallFont::GemSmallFont() {
    for (const GemSmallFontArtEntry& entry : gemSmallFontArt()) {
        GemSmallGlyph rows{};
        for (std::size_t r = 0; r < 6; ++r) {
            const std::string_view art = entry.rows[r];
            // Column 0 lands in bit 4, so "# #" becomes 16 + 4 = 20.
            for (std::size_t c = 0; c < art.size() && c < 5; ++c)
                if (art[c] == '#') rows[r] = static_cast<std::uint8_t>(rows[r] | (1u << (4 - c)));
        }
        // The unsigned cast keeps characters above 127 from becoming negative indexes.
        const auto index = static_cast<std::uint8_t>(entry.character);
        glyphs_[index] = rows;
        known_[index] = true;
    }
}

const GemSmallFont& gemSmallFont() {
    static const GemSmallFont font;
    return font;
}
