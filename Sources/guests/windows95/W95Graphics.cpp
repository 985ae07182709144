// SPDX-License-Identifier: GPL-2.0-or-later
#include "W95Graphics.hpp"

#include <algorithm>
#include <cmath>

namespace {

// The font unpacked for drawing, indexed directly by Latin-1 byte; `present` tells a missing glyph
// from a blank one such as the space.
struct FontTables {
    std::array<std::array<std::uint16_t, 11>, 256> rows{};
    std::array<int, 256> width{};
    std::array<bool, 256> present{};
};

const FontTables& font() {
    static const FontTables tables = [] {
        FontTables t;
        for (const W95Glyph& g : w95FontArt()) {
            const unsigned char c = g.ch;
            t.present[c] = true;
            // The first row stands for all 11, which the art keeps at equal length.
            t.width[c] = static_cast<int>(std::string_view(g.rows[0]).size());
            for (std::size_t r = 0; r < 11; ++r) {
                const std::string_view row(g.rows[r]);
                std::uint16_t mask = 0;
                // A mask has 16 bits, so wider columns are dropped. Column 0 goes to bit 15: the
                // row ".##" becomes 0x6000.
                for (std::size_t i = 0; i < row.size() && i < 16; ++i)
                    if (row[i] == '#') mask |= static_cast<std::uint16_t>(1u << (15 - i));
                t.rows[c][r] = mask;
            }
        }
        return t;
    }();
    return tables;
}

// Lets w95FontRows return a reference that outlives the call even when the font has no "?".
constexpr std::array<std::uint16_t, 11> kNoRows{};

} // namespace

// 16 + 216 + 24 entries make exactly 256, so any byte of the canvas is a valid index. Their order
// is the index, and drawing code uses the numbers directly.
const std::vector<std::array<std::uint8_t, 3>>& w95Palette() {
    static const auto palette = [] {
        std::vector<std::array<std::uint8_t, 3>> p = {
            {0, 0, 0},     {128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128}, {128, 0, 128},
            {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0},     {0, 255, 0}, {255, 255, 0},
            {0, 0, 255},   {255, 0, 255},   {0, 255, 255},   {255, 255, 255},
        };
        // Blue runs fastest, so a cube colour is at 16 + 36r + 6g + b: pure red (5, 0, 0) is 196.
        // Steps of 51 reach exactly 255.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 6; ++g)
                for (int b = 0; b < 6; ++b)
                    p.push_back({static_cast<std::uint8_t>(51 * r), static_cast<std::uint8_t>(51 * g),
                                 static_cast<std::uint8_t>(51 * b)});
        for (int k = 0; k < 24; ++k) {
            // Greys run from 8 to 238, leaving out black and white, which the first 16 colours
            // hold.
            const auto v = static_cast<std::uint8_t>(8 + 10 * k);
            p.push_back({v, v, v});
        }
        return p;
    }();
    return palette;
}

bool w95InFont(unsigned char c) {
    return font().present[c];
}

int w95FontWidth(unsigned char c) {
    const FontTables& t = font();
    return t.present[c] ? t.width[c] : 5;
}

const std::array<std::uint16_t, 11>& w95FontRows(unsigned char c) {
    const FontTables& t = font();
    if (t.present[c]) return t.rows[c];
    if (t.present['?']) return t.rows['?'];
    return kNoRows;
}

int w95TextWidth(std::string_view s, bool bold) {
    const FontTables& t = font();
    int total = 0;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        int w;
        if (t.present[c])
            w = t.width[c];
        else
            w = t.present['?'] ? t.width['?'] : 5;
        // Each glyph is followed by one blank column, and bold adds one more for its doubled
        // stroke.
        total += w + 1 + (bold ? 1 : 0);
    }
    // The last blank column is not counted: two glyphs of 5 pixels measure 11, or 13 in bold. The
    // lower bound keeps an empty text at 0 instead of -1.
    return std::max(total - 1, 0);
}

std::vector<std::string> w95Wrap(std::string_view text, int maxWidth) {
    // A text that fits is returned untouched, repeated blanks included.
    if (w95TextWidth(text) <= maxWidth) return {std::string(text)};
    std::vector<std::string> words;
    // A failed find is clamped to the text size, which puts `at` one past it and ends the loop.
    // Runs of blanks give no empty words.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        if (end > at) words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    auto trim = [](std::string s) {
        const auto first = s.find_first_not_of(" \t");
        if (first == std::string::npos) return std::string();
        return s.substr(first, s.find_last_not_of(" \t") - first + 1);
    };
    std::string line;
    std::size_t taken = 0;
    while (taken < words.size()) {
        // Trimming removes the joining blank in front of the first word.
        std::string candidate = trim(line + " " + words[taken]);
        if (w95TextWidth(candidate) > maxWidth) break;
        line = std::move(candidate);
        ++taken;
    }
    // Not even the first word fits: the label stays whole on one line, as words are not split
    // here.
    if (line.empty()) return {std::string(text)};
    // The second line takes all remaining words without being measured, so a label never has more
    // than two lines.
    std::string rest;
    for (std::size_t i = taken; i < words.size(); ++i) {
        if (!rest.empty()) rest += ' ';
        rest += words[i];
    }
    return {line, rest};
}

std::vector<std::string> w95FitLines(std::vector<std::string> lines, int maxWidth) {
    std::vector<std::string> out;
    for (std::string& given : lines) {
        if (w95TextWidth(given) <= maxWidth) {
            out.push_back(std::move(given));
            continue;
        }
        std::string line;
        // Adds a word to the current line if the two fit together; otherwise it closes that line
        // and starts a new one with the word.
        auto addWord = [&](std::string_view word) {
            std::string joined = line.empty() ? std::string(word) : line + " " + std::string(word);
            if (w95TextWidth(joined) <= maxWidth) {
                line = std::move(joined);
                return;
            }
            if (!line.empty()) out.push_back(std::move(line));
            // A moved-from string has no specified content, so it is cleared before reuse.
            line.clear();
            for (char c : word) {
                // The test for an empty line puts at least one character on each line, even when
                // maxWidth is narrower than a glyph. The last piece of a split word stays open,
                // and the next word may join it.
                if (!line.empty() && w95TextWidth(line + c) > maxWidth) {
                    out.push_back(std::move(line));
                    line.clear();
                }
                line += c;
            }
        };
        for (std::size_t at = 0; at < given.size();) {
            const std::size_t end = std::min(given.find(' ', at), given.size());
            if (end > at) addWord(std::string_view(given).substr(at, end - at));
            at = end + 1;
        }
        // The last line is still open when the words run out. A too wide line of nothing but
        // blanks leaves nothing to add and disappears.
        if (!line.empty()) out.push_back(std::move(line));
    }
    return out;
}

// Both ends are included, unlike the half-open W95Rect; if x1 is left of x0 nothing is drawn.
void W95Canvas::hline(int x0, int x1, int y, std::uint8_t c) {
    if (y < 0 || y >= kHeight) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, kWidth - 1);
    for (int x = x0; x <= x1; ++x)
        px[static_cast<std::size_t>(y * kWidth + x)] = c;
}

void W95Canvas::vline(int x, int y0, int y1, std::uint8_t c) {
    if (x < 0 || x >= kWidth) return;
    y0 = std::max(y0, 0);
    y1 = std::min(y1, kHeight - 1);
    for (int y = y0; y <= y1; ++y)
        px[static_cast<std::size_t>(y * kWidth + x)] = c;
}

void W95Canvas::fill(W95Rect r, std::uint8_t colour) {
    // 64-bit edges: a rectangle far outside the frame must not overflow.
    const long long x0 = std::max<long long>(r.x, 0), y0 = std::max<long long>(r.y, 0);
    // The cast comes before the addition, so the sum itself is made in 64 bits.
    const long long x1 = std::min<long long>(static_cast<long long>(r.x) + r.w, kWidth);
    const long long y1 = std::min<long long>(static_cast<long long>(r.y) + r.h, kHeight);
    // Also catches zero and negative sizes, which fill_n must not be given as a row start outside
    // the frame.
    if (x0 >= x1 || y0 >= y1) return;
    for (long long y = y0; y < y1; ++y)
        std::fill_n(px.begin() + static_cast<std::ptrdiff_t>(y * kWidth + x0), x1 - x0, colour);
}

void W95Canvas::frame(W95Rect r, std::uint8_t colour) {
    if (r.w <= 0 || r.h <= 0) return;
    // The last column and row inside the rectangle, since the line helpers include their ends: x =
    // 10 and w = 5 end at 14.
    const int right = r.x + r.w - 1, bottom = r.y + r.h - 1;
    hline(r.x, right, r.y, colour);
    hline(r.x, right, bottom, colour);
    vline(r.x, r.y, bottom, colour);
    vline(right, r.y, bottom, colour);
}

// Draws up to two nested one-pixel rings; an unset colour leaves its pixels alone. The bottom and
// right edges come after the top and left ones and so take over the two corners they share.
void W95Canvas::bevel(W95Rect r, const Bevel& b) {
    if (r.w <= 0 || r.h <= 0) return;
    const int right = r.x + r.w - 1, bottom = r.y + r.h - 1;
    if (b.top) {
        hline(r.x, right, r.y, *b.top);
        vline(r.x, r.y, bottom, *b.top);
    }
    if (b.bottom) {
        hline(r.x, right, bottom, *b.bottom);
        vline(right, r.y, bottom, *b.bottom);
    }
    if (b.innerTop) {
        hline(r.x + 1, right - 1, r.y + 1, *b.innerTop);
        vline(r.x + 1, r.y + 1, bottom - 1, *b.innerTop);
    }
    if (b.innerBottom) {
        hline(r.x + 1, right - 1, bottom - 1, *b.innerBottom);
        vline(right - 1, r.y + 1, bottom - 1, *b.innerBottom);
    }
}

void W95Canvas::raised(W95Rect r, bool face) {
    // The face must be filled before the edges, or it would paint over them.
    if (face) fill(r, 7);
    // Light grey and black outside, white and dark grey inside: light from the top left.
    bevel(r, {7, 0, 15, 8});
}

void W95Canvas::sunken(W95Rect r, std::optional<std::uint8_t> fillColour) {
    if (fillColour) fill(r, *fillColour);
    // The raised edges turned round, dark at the top left, so the area looks lowered.
    bevel(r, {8, 15, 0, 7});
}

void W95Canvas::thinSunken(W95Rect r) {
    bevel(r, {8, 15, std::nullopt, std::nullopt});
}

void W95Canvas::pressed(W95Rect r) {
    fill(r, 7);
    // The inner bottom edge is unset and keeps the grey of the fill.
    bevel(r, {0, 0, 8, std::nullopt});
}

void W95Canvas::button(std::string_view label, W95Rect r, bool isDefault, bool isPressed, bool focus,
                       bool disabled) {
    int shift = 0;
    // Pressed wins over default: such a button loses its black frame while held down.
    if (isPressed) {
        pressed(r);
        shift = 1;
    } else if (isDefault) {
        fill(r, 7);
        frame(r, 0);
        // Inset by one pixel so the black frame stays visible around it: a 75 by 23 button gets a
        // 73 by 21 face.
        raised({r.x + 1, r.y + 1, r.w - 2, r.h - 2}, true);
    } else {
        raised(r, true);
    }
    const int tw = w95TextWidth(label);
    const int tx = r.x + r.w / 2 - tw / 2;
    // 11 is the glyph height, so a 23-pixel button puts its text 6 pixels down.
    const int ty = r.y + (r.h - 11) / 2;
    // The white copy goes first, one pixel right and down, so that the grey label covers it and
    // looks engraved.
    if (disabled) text(label, tx + 1, ty + 1, 15);
    text(label, tx + shift, ty + shift, disabled ? 8 : 0);
    if (focus) dotted({r.x + 4, r.y + 4, r.w - 8, r.h - 8}, 0);
}

void W95Canvas::caption(W95Rect r, std::string_view title, std::optional<std::string_view> icon, bool active,
                        const std::vector<std::string>& buttons) {
    fill(r, active ? 4 : 8);
    int tx = r.x + 3;
    if (icon) {
        blit(W95Art::get(*icon), r.x + 2, r.y + 1);
        tx = r.x + 21;
    }
    text(title, tx, r.y + 4, active ? 15 : 7, true);
    auto has = [&](std::string_view name) {
        return std::find(buttons.begin(), buttons.end(), name) != buttons.end();
    };
    // A box is 16 wide and stops 2 pixels short of the right edge. With x = 0 and w = 200, close
    // is at 182, max at 164 and min at 148; without close, the others move right.
    int bx = r.x + r.w - 18;
    if (has("close")) {
        raised({bx, r.y + 2, 16, 14}, true);
        paint(W95Art::get("glyph_close"), bx + 4, r.y + 5, 0);
        bx -= 18;
    }
    if (has("max")) {
        raised({bx, r.y + 2, 16, 14}, true);
        paint(W95Art::get("glyph_max"), bx + 3, r.y + 4, 0);
        // Only 16 here, against 18 after close: min and max touch, while close stands apart.
        bx -= 16;
    }
    if (has("min")) {
        raised({bx, r.y + 2, 16, 14}, true);
        paint(W95Art::get("glyph_min"), bx + 4, r.y + 5, 0);
    }
}

void W95Canvas::scrollbar(int x, int y, int h, double size, double pos) {
    // The checkerboard follows screen coordinates and covers the full height; arrows and thumb are
    // then drawn over it.
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + 16; ++xx)
            set(xx, yy, ((xx + yy) & 1) ? 15 : 7);
    raised({x, y, 16, 16}, true);
    blit(W95Art::scrollUp(), x + 4, y + 6);
    raised({x, y + h - 16, 16, 16}, true);
    blit(W95Art::scrollDown(), x + 4, y + h - 10);
    const int track = h - 32;
    // `size` and `pos` are fractions from 0 to 1. With h = 132 the track is 100; size 0.5 gives a
    // thumb of 50, and pos 1 an offset of 50, which ends it right at the lower arrow. The thumb is
    // kept at 8 pixels or more.
    const int thumb = std::max(static_cast<int>(std::lround(size * track)), 8);
    const int offset = static_cast<int>(std::lround(pos * (track - thumb)));
    raised({x, y + 16 + offset, 16, thumb}, true);
}

void W95Canvas::dotted(W95Rect r, std::uint8_t colour) {
    if (r.w <= 0 || r.h <= 0) return;
    const int right = r.x + r.w - 1, bottom = r.y + r.h - 1;
    auto dot = [&](int x, int y) {
        // Screen parity decides, not the position in the rectangle, so corners visited twice get
        // the same answer.
        if (((x + y) & 1) != 0) set(x, y, colour);
    };
    for (int x = r.x; x <= right; ++x) {
        dot(x, r.y);
        dot(x, bottom);
    }
    for (int y = r.y; y <= bottom; ++y) {
        dot(r.x, y);
        dot(right, y);
    }
}

// Blackens every other pixel in a checkerboard and keeps the rest; dimming again changes nothing
// more.
void W95Canvas::dim() {
    for (int y = 0; y < kHeight; ++y)
        for (int x = y & 1; x < kWidth; x += 2)
            px[static_cast<std::size_t>(y * kWidth + x)] = 0;
}

void W95Canvas::dragOutline(W95Rect r) {
    auto invert = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || ((x + y) & 1) != 0) return;
        std::uint8_t& p = px[static_cast<std::size_t>(y * kWidth + x)];
        // The old index is not kept: a coloured pixel turns black, and a second call would turn it
        // white. Removing the outline takes a redraw of the frame.
        p = p == 0 ? 15 : 0;
    };
    // Two nested rings make the outline two pixels thick.
    for (const W95Rect ring : {r, W95Rect{r.x + 1, r.y + 1, r.w - 2, r.h - 2}}) {
        if (ring.w <= 0 || ring.h <= 0) continue;
        const int right = ring.x + ring.w - 1, bottom = ring.y + ring.h - 1;
        for (int x = ring.x; x <= right; ++x) {
            invert(x, ring.y);
            // A ring one pixel high has the same top and bottom row; inverting it twice would
            // spoil it.
            if (bottom != ring.y) invert(x, bottom);
        }
        // Leaves out the corner rows, which the horizontal pass has already inverted.
        for (int y = ring.y + 1; y < bottom; ++y) {
            invert(ring.x, y);
            if (right != ring.x) invert(right, y);
        }
    }
}

void W95Canvas::blit(const W95Sprite& sprite, int x, int y, bool selected) {
    for (int j = 0; j < sprite.h; ++j)
        for (int i = 0; i < sprite.w; ++i) {
            const std::int16_t v = sprite.at(i, j);
            // Must come before the cast below, which would turn the transparent -1 into index 255.
            // A selected sprite gets navy (4) on every other opaque pixel.
            if (v < 0) continue;
            set(x + i, y + j, selected && ((i + j) & 1) ? 4 : static_cast<std::uint8_t>(v));
        }
}

void W95Canvas::paint(const W95Sprite& sprite, int x, int y, std::uint8_t colour) {
    for (int j = 0; j < sprite.h; ++j)
        for (int i = 0; i < sprite.w; ++i)
            if (sprite.at(i, j) >= 0) set(x + i, y + j, colour);
}

void W95Canvas::text(std::string_view s, int x, int y, std::uint8_t colour, bool bold, int scale,
                     std::optional<W95Rect> clip) {
    scale = std::max(scale, 1);
    int pen = x;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        const auto& rows = w95FontRows(c);
        const int width = w95FontWidth(c);
        for (int r = 0; r < 11; ++r) {
            const std::uint16_t mask = rows[static_cast<std::size_t>(r)];
            if (mask == 0) continue;
            for (int j = 0; j < width && j < 16; ++j) {
                if (!(mask & (1u << (15 - j)))) continue;
                // Bold draws each pixel a second time, one scaled column to the right.
                for (int k = 0; k <= (bold ? 1 : 0); ++k) {
                    // One font pixel becomes a scale by scale block: with scale 2 and the pen at
                    // 10, column 3 starts at 16.
                    W95Rect block{pen + scale * (j + k), y + scale * r, scale, scale};
                    if (clip) {
                        const int x0 = std::max(block.x, clip->x), y0 = std::max(block.y, clip->y);
                        const int x1 = std::min(block.x + block.w, clip->x + clip->w);
                        const int y1 = std::min(block.y + block.h, clip->y + clip->h);
                        // When block and clip do not meet, the width or height is zero or
                        // negative, and fill draws nothing.
                        block = {x0, y0, x1 - x0, y1 - y0};
                    }
                    fill(block, colour);
                }
            }
        }
        // The same advance as in w95TextWidth, times the scale: a 5-pixel glyph moves the pen by
        // 6, or by 7 in bold. The two must change together, or centred labels shift.
        pen += scale * (width + 1 + (bold ? 1 : 0));
    }
}
