// SPDX-License-Identifier: GPL-2.0-or-later
#include "FrameText.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <vector>

#include "ql/QLFont.hpp"

namespace {

// A candidate glyph at a pixel position. qlFrameText collects one at most for each position, sorts
// them by how believable they are, and lets the better ones claim their pixels first.
struct Match {
    int x = 0, y = 0;
    char32_t character = U' ';
    int setPixels = 0;
};

// The glyph of `slot` stands at (x, y) when its set pixels share one colour and no other pixel
// of its cell has that colour: text is drawn with its set pixels only, over anything.
bool glyphAt(const std::vector<std::uint8_t>& px, int width, int x, int y,
             std::span<const std::uint8_t, 10> glyph) {
    // -1 means no set pixel met yet; real pixel values are 0 to 255.
    int colour = -1;
    for (int r = 0; r < qlGlyphHeight; ++r) {
        // Nothing is checked against the frame's edges here; the caller must pass only positions
        // where the whole cell fits.
        const std::uint8_t* line = px.data() + (y + r) * width + x;
        for (int c = 0; c < qlGlyphWidth; ++c) {
            // Bit 7 is the leftmost pixel.
            const bool set = glyph[static_cast<std::size_t>(r)] & (0x80 >> c);
            if (!set) continue;
            if (colour < 0) colour = line[c];
            if (line[c] != colour) return false;
        }
    }
    // A glyph without set pixels would match anywhere, so it never counts.
    if (colour < 0) return false;
    // A second pass, since the colour to look for is known only after the first has found a set
    // pixel.
    for (int r = 0; r < qlGlyphHeight; ++r) {
        const std::uint8_t* line = px.data() + (y + r) * width + x;
        for (int c = 0; c < qlGlyphWidth; ++c) {
            const bool set = glyph[static_cast<std::size_t>(r)] & (0x80 >> c);
            if (!set && line[c] == colour) return false;
        }
    }
    return true;
}

// Slots follow ASCII from the space on, so slot 33 is 'A'; the two exceptions are handled first.
char32_t slotCharacter(int slot) {
    if (slot == 64) return U'\u00A3'; // the pound sign
    if (slot == 95) return U'\u00A9'; // the copyright sign
    return static_cast<char32_t>(32 + slot);
}

// One or two bytes are enough, as slotCharacter returns nothing above U+00A9: the pound sign
// becomes C2 A3. Characters from U+0800 on would come out wrong.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string qlFrameText(const DOSPixelFrame& frame) {
    constexpr int width = 512, height = 256;
    if (!frame.pixels || frame.width != width || frame.height != height) return {};
    const std::vector<std::uint8_t>& px = *frame.pixels;
    if (px.size() < static_cast<std::size_t>(width * height)) return {};

    std::array<int, 96> setCount{};
    // Slot 0, the space, is left out here and in the search; spaces come from padding the lines
    // instead.
    for (int slot = 1; slot < 96; ++slot)
        for (std::uint8_t row : qlGlyph(slot))
            setCount[static_cast<std::size_t>(slot)] += __builtin_popcount(row);

    std::vector<Match> found;
    std::map<int, int> perRow;
    for (int y = 0; y + qlGlyphHeight <= height; ++y)
        for (int x = 0; x + qlGlyphWidth <= width; ++x)
            for (int slot = 1; slot < 96; ++slot) {
                // Tries every pixel position, not just a grid of cells, since text may start
                // anywhere. The first slot that matches a position is taken.
                if (!glyphAt(px, width, x, y, qlGlyph(slot))) continue;
                found.push_back({x, y, slotCharacter(slot), setCount[static_cast<std::size_t>(slot)]});
                ++perRow[y];
                break;
            }

    // A glyph can also match a shifted piece of a bigger one, or a neighbour's edge: the rows
    // that hold most glyphs are the real lines, and in a row the fuller glyph wins.
    std::sort(found.begin(), found.end(), [&perRow](const Match& a, const Match& b) {
        const int ra = perRow[a.y], rb = perRow[b.y];
        if (ra != rb) return ra > rb;
        if (a.setPixels != b.setPixels) return a.setPixels > b.setPixels;
        // Position breaks the remaining ties, so the order is the same on every run.
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    std::vector<std::uint8_t> taken(static_cast<std::size_t>(width * height), 0);
    std::map<int, std::u32string> lines;
    for (const Match& m : found) {
        // A match counts only if no better one has claimed any pixel of its cell.
        bool free = true;
        for (int r = 0; r < qlGlyphHeight && free; ++r)
            for (int c = 0; c < qlGlyphWidth && free; ++c)
                free = !taken[static_cast<std::size_t>((m.y + r) * width + m.x + c)];
        if (!free) continue;
        for (int r = 0; r < qlGlyphHeight; ++r)
            for (int c = 0; c < qlGlyphWidth; ++c)
                taken[static_cast<std::size_t>((m.y + r) * width + m.x + c)] = 1;
        std::u32string& line = lines[m.y];
        // Accepted matches on one row lie at least a glyph's width apart, so no two share a
        // column. Gaps are filled with spaces.
        const auto column = static_cast<std::size_t>(m.x / qlGlyphWidth);
        if (line.size() <= column) line.resize(column + 1, U' ');
        line[column] = m.character;
    }

    std::string out;
    for (const auto& [y, line] : lines) {
        char digits[8];
        const auto end = std::to_chars(digits, digits + sizeof digits, y).ptr;
        // Right-aligns the row number to three places, so row 40 prints as " 40|".
        out.append(static_cast<std::size_t>(3 - std::min<std::ptrdiff_t>(end - digits, 3)), ' ');
        out.append(digits, end);
        out += '|';
        for (char32_t c : line)
            appendUtf8(out, c);
        out += '\n';
    }
    return out;
}
