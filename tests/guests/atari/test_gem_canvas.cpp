// SPDX-License-Identifier: GPL-2.0-or-later
// The GEM canvas, its sprites and its two fonts.
#include <gtest/gtest.h>

#include <map>

#include "DOSFont.hpp"
#include "GemTestSupport.hpp"
#include "atari/GemArt.hpp"
#include "atari/GemCanvas.hpp"

namespace {

// Counts the pixels of one colour; the right and bottom edges are exclusive, and an empty
// rectangle gives 0. Colour 0 is black and 15 is white, the colour of a new canvas. The callers
// keep `r` inside the picture.
int countColor(const GemCanvas& c, const GemRect& r, std::uint8_t color) {
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            n += c.at(x, y) == color;
    return n;
}

TEST(GemCanvas, PatternsAreAnchoredToThePicture) {
    GemCanvas c;
    c.dither({0, 20, 640, 380});
    // Dither blackens a pixel where x + y is even, counted from the picture's corner: 0 + 20 is
    // black, 1 + 20 is not.
    EXPECT_EQ(c.at(0, 20), 0);
    EXPECT_EQ(c.at(1, 20), 15);
    EXPECT_EQ(c.at(0, 19), 15); // outside
    GemCanvas d;
    d.dots({1, 3, 10, 10});
    // The rectangle starts at 1, 3, but the dot falls on 2, 4: the grid belongs to the picture,
    // not to the rectangle's corner.
    EXPECT_EQ(d.at(2, 4), 0);
    EXPECT_EQ(d.at(3, 4), 15);
    EXPECT_EQ(d.at(2, 5), 15);
    // Two neighbouring dithered rectangles join without a seam.
    GemCanvas a, b;
    a.dither({0, 0, 20, 10});
    b.dither({0, 0, 7, 10});
    // Starting at the odd column 7 is the point of the test. A pattern counted from each
    // rectangle's own corner would blacken 7, 0, where 7 + 0 is odd, and leave a visible seam.
    b.dither({7, 0, 13, 10});
    EXPECT_EQ(a.pixels(), b.pixels());
}

TEST(GemCanvas, GreyAndInvert) {
    GemCanvas c;
    c.grey({0, 0, 10, 10});
    // Grey only whitens, at the pixels where x + y is odd, so a white area is unchanged. On black,
    // 1, 0 turns white while 0, 0 and 1, 1 stay black.
    EXPECT_EQ(countColor(c, {0, 0, 10, 10}, 15), 100);
    c.fill({0, 0, 10, 10}, 0);
    c.grey({0, 0, 10, 10});
    EXPECT_EQ(c.at(0, 0), 0);
    EXPECT_EQ(c.at(1, 0), 15);
    EXPECT_EQ(c.at(1, 1), 0);
    c.invert({0, 0, 2, 1});
    EXPECT_EQ(c.at(0, 0), 15);
    EXPECT_EQ(c.at(1, 0), 0);
}

TEST(GemCanvas, FrameDrawsInwards) {
    GemCanvas c;
    c.frame({280, 286, 80, 22}, 0, 3);
    for (int y : {286, 287, 288, 305, 306, 307})
        EXPECT_EQ(countColor(c, {280, y, 80, 1}, 0), 80) << y;
    for (int x : {280, 281, 282, 357, 358, 359})
        EXPECT_EQ(countColor(c, {x, 286, 1, 22}, 0), 22) << x;
    EXPECT_EQ(c.at(283, 289), 15);
    EXPECT_EQ(c.at(279, 286), 15);
    // The side strips count only 22 - 2 * 3 = 16 rows, because the top and bottom strips already
    // hold the corners: 480 + 96 = 576 pixels.
    EXPECT_EQ(countColor(c, {0, 0, 640, 400}, 0), 2 * 3 * 80 + 2 * 3 * 16);
    GemCanvas none;
    none.frame({10, 10, 20, 20}, 0, 0);
    EXPECT_EQ(countColor(none, {0, 0, 640, 400}, 0), 0);
}

TEST(GemCanvas, XorDottedTwiceRestoresThePicture) {
    GemCanvas c;
    c.dither({0, 20, 640, 380});
    c.text("A:\\GAMES\\", 100, 100, 0);
    const auto before = c.pixels();
    // The second rectangle hangs over the picture so that only its top side is visible. The third
    // is one pixel wide, so its left and right sides are the same column: flipping 3, 3 once for
    // each side would cancel out and fail the check that something changed.
    for (const GemRect r : {GemRect{104, 36, 456, 300}, GemRect{-50, 10, 900, 450}, GemRect{3, 3, 1, 2}}) {
        c.xorDotted(r);
        EXPECT_NE(c.pixels(), before);
        c.xorDotted(r);
        EXPECT_EQ(c.pixels(), before);
    }
    // A rectangle without width draws nothing at all, not even a line of dots.
    c.xorDotted({10, 10, 0, 5});
    EXPECT_EQ(c.pixels(), before);
    // The dots sit where x + y is even, on all four sides.
    GemCanvas w;
    w.xorDotted({10, 20, 6, 5});
    EXPECT_EQ(w.at(10, 20), 0);
    EXPECT_EQ(w.at(11, 20), 15);
    EXPECT_EQ(w.at(10, 22), 0);
    // The right side is the last column inside the rectangle, 10 + 6 - 1 = 15, and 15 + 23 = 38 is
    // even.
    EXPECT_EQ(w.at(15, 23), 0);
    EXPECT_EQ(w.at(12, 22), 15); // inside
}

TEST(GemCanvas, EverythingStaysInsideTheClipAndThePicture) {
    GemCanvas c;
    c.setClip({100, 100, 50, 50});
    c.fill({90, 90, 30, 30}, 0);
    // The fill covers 90 to 119 and the clip starts at 100, so 20 pixels are left each way.
    EXPECT_EQ(countColor(c, {0, 0, 640, 400}, 0), 20 * 20);
    c.fill({0, 0, 10, 10}, 0); // wholly outside: nothing
    EXPECT_EQ(countColor(c, {0, 0, 640, 400}, 0), 400);
    // A window's clip that hangs past the picture's edge is cut to it.
    c.setClip({600, 380, 200, 100});
    // A new clip replaces the old one and is cut only to the picture: 640 - 600 = 40 and 400 - 380
    // = 20. Had it been cut to the clip at 100, 100 as well, nothing would be left.
    EXPECT_EQ(c.clip(), (GemRect{600, 380, 40, 20}));
    c.fill({0, 0, 1000, 1000}, 0);
    c.text("HANGING OFF", 630, 390, 15);
    c.blit(gemArtBomb(), 630, 390, false, 2);
    c.xorDotted({560, 360, 300, 300});
    // Each drawing call above reaches past the corner. The buffer must keep its 640 * 400 pixels,
    // and the column just left of the clip must stay white.
    EXPECT_EQ(c.pixels().size(), 256000u);
    EXPECT_EQ(c.at(599, 380), 15);
    c.resetClip();
    EXPECT_EQ(c.clip(), (GemRect{0, 0, 640, 400}));
}

TEST(GemCanvas, BlitInkPaperAndTransparency) {
    // '#' becomes ink (0), '.' becomes paper (1), and here both the blank and the 'x' become
    // transparent (-1). Rows shorter than the given width are filled up with transparent cells,
    // the empty one entirely.
    const GemSprite s = gemSpriteFromRows(4, std::vector<std::string_view>{"#. x", ".#", ""});
    ASSERT_EQ(s.width, 4);
    ASSERT_EQ(s.height, 3);
    EXPECT_EQ(s.cell(0, 0), 0);
    EXPECT_EQ(s.cell(1, 0), 1);
    EXPECT_EQ(s.cell(2, 0), -1);
    EXPECT_EQ(s.cell(3, 0), -1);
    EXPECT_EQ(s.cell(3, 1), -1); // a short row ends transparent
    GemCanvas c;
    // A black ground makes paper visible: a paper cell turns it white, while a transparent one
    // leaves it black.
    c.fill({0, 0, 20, 20}, 0);
    c.blit(s, 0, 0, false, 1);
    EXPECT_EQ(c.at(0, 0), 0);
    EXPECT_EQ(c.at(1, 0), 15);
    EXPECT_EQ(c.at(2, 0), 0); // transparent: untouched
    // Inverted and three times enlarged, the ink cell becomes a white block over 10 to 12, and the
    // paper cell next to it starts at 13 in black.
    c.blit(s, 10, 10, true, 3);
    EXPECT_EQ(c.at(10, 10), 15);
    EXPECT_EQ(c.at(12, 12), 15);
    EXPECT_EQ(c.at(13, 10), 0);
    GemCanvas z;
    // Scale 0 draws nothing.
    z.blit(s, 0, 0, false, 0);
    EXPECT_EQ(countColor(z, {0, 0, 10, 10}, 0), 0);
}

TEST(GemCanvas, TheBombAtScaleTwoCoversThirtyTwoSquare) {
    GemCanvas c;
    c.fill({0, 0, 640, 400}, 0);
    c.blit(gemArtBomb(), 0, 184, false, 2);
    EXPECT_GT(countColor(c, {0, 184, 32, 32}, 15), 0);
    // The bomb is 16 cells square, so at scale 2 it ends before column 32 and row 184 + 32 = 216.
    // The strips just beyond must still be free of white.
    EXPECT_EQ(countColor(c, {32, 184, 8, 32}, 15), 0);
    EXPECT_EQ(countColor(c, {0, 216, 32, 8}, 15), 0);
}

TEST(GemCanvas, SelectedFloppyIsInvertedAndKeepsTransparentCells) {
    GemCanvas c;
    // The ground is dithered rather than plain, so a transparent cell painted in either colour
    // would show up against the saved pixels.
    c.dither({0, 0, 64, 64});
    const auto before = c.pixels();
    c.blit(gemArtFloppy(), 0, 0, true, 1);
    const GemSprite& f = gemArtFloppy();
    for (int r = 0; r < f.height; ++r)
        for (int k = 0; k < f.width; ++k) {
            const int cell = f.cell(k, r);
            if (cell < 0)
                EXPECT_EQ(c.at(k, r), before[static_cast<std::size_t>(r * 640 + k)]);
            else
                EXPECT_EQ(c.at(k, r), cell == 0 ? 15 : 0);
        }
}

TEST(GemCanvas, TextWalksBytesEightPixelsApart) {
    const auto& bits = DOSFont::glyphBits();
    GemCanvas c;
    c.text("AB", 8, 16, 0);
    for (int r = 0; r < 16; ++r)
        for (int k = 0; k < 8; ++k) {
            // Each character has 16 bytes, one per row, with the leftmost pixel in the highest
            // bit: 'A' is 65, so its rows start at byte 1040.
            EXPECT_EQ(c.at(8 + k, 16 + r) == 0, ((bits[65 * 16 + r] >> (7 - k)) & 1) == 1);
            EXPECT_EQ(c.at(16 + k, 16 + r) == 0, ((bits[66 * 16 + r] >> (7 - k)) & 1) == 1);
        }
    // Clear bits leave what was below.
    GemCanvas d;
    d.fill({0, 0, 100, 20}, 0);
    d.text(" ", 0, 0, 15);
    EXPECT_EQ(countColor(d, {0, 0, 8, 16}, 0), 128);
}

TEST(GemCanvas, SmallFontUpperCasesAndBlanksUnknownCharacters) {
    GemCanvas upper, lower;
    upper.small("READ.ME", 10, 10, 0);
    lower.small("read.me", 10, 10, 0);
    EXPECT_EQ(upper.pixels(), lower.pixels());
    GemCanvas slash;
    slash.small("A/B", 0, 0, 0);
    // Characters are 6 pixels apart, so the slash owns columns 6 to 11. It has no glyph and leaves
    // them blank but still advances, which makes "A/B" the same picture as "A B".
    EXPECT_EQ(countColor(slash, {6, 0, 6, 6}, 0), 0);
    GemCanvas ab;
    ab.small("A B", 0, 0, 0);
    EXPECT_EQ(slash.pixels(), ab.pixels());
    // A label of n characters is 6n - 1 pixels wide.
    GemCanvas w;
    w.small("MMM", 0, 0, 0);
    // For three characters 6 * 3 - 1 = 17, so the last used column is 16 and the blank gap begins
    // at 17.
    EXPECT_GT(countColor(w, {16, 0, 1, 6}, 0), 0);
    EXPECT_EQ(countColor(w, {17, 0, 3, 6}, 0), 0);
}

TEST(GemSmallFont, GlyphsMatchTheirRows) {
    const std::map<char, GemSmallGlyph> expected = {
        {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11}},
        {'G', {0x0F, 0x10, 0x13, 0x11, 0x11, 0x0E}},
        {'J', {0x07, 0x02, 0x02, 0x02, 0x12, 0x0C}},
        {'M', {0x11, 0x1B, 0x15, 0x11, 0x11, 0x11}},
        {'Q', {0x0E, 0x11, 0x11, 0x15, 0x12, 0x0D}},
        {'W', {0x11, 0x11, 0x11, 0x15, 0x1B, 0x11}},
        {'Z', {0x1F, 0x02, 0x04, 0x08, 0x10, 0x1F}},
        {'0', {0x0E, 0x13, 0x15, 0x19, 0x11, 0x0E}},
        {'4', {0x02, 0x06, 0x0A, 0x1F, 0x02, 0x02}},
        {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
        {'.', {0, 0, 0, 0, 0, 0x04}},
        {'_', {0, 0, 0, 0, 0, 0x1F}},
        {'-', {0, 0, 0x0E, 0, 0, 0}},
        {':', {0, 0x04, 0, 0, 0x04, 0}},
        {' ', {0, 0, 0, 0, 0, 0}},
    };
    const GemSmallFont& font = gemSmallFont();
    for (const auto& [ch, rows] : expected)
        EXPECT_EQ(font.glyph(ch), rows) << ch;
    int known = 0;
    // The counter is an int because a char cannot reach 256 and the loop would not end. Where char
    // is signed, the cast hands negative values to has(), which must cope with them.
    for (int c = 0; c < 256; ++c)
        known += font.has(static_cast<char>(c));
    EXPECT_EQ(known, 41);
    EXPECT_FALSE(font.has('/'));
}

TEST(GemArt, EighteenSpritesAtTheirSizesWithTheirBlankRows) {
    // Where the drawing names its blank rows, those and no others are blank.
    struct Case {
        GemArtId id;
        int w, h;
        std::vector<int> blankRows;
    };
    const Case cases[] = {
        {GemArtId::floppy, 32, 31, {0}},
        {GemArtId::trash, 32, 30, {}},
        {GemArtId::folder, 32, 28, {0, 1, 2, 3, 4}},
        {GemArtId::document, 32, 31, {}},
        {GemArtId::program, 32, 27, {0, 1, 2, 3}},
        {GemArtId::arrow, 16, 16, {}},
        {GemArtId::bee, 16, 16, {}},
        {GemArtId::hand, 16, 16, {}},
        {GemArtId::bomb, 16, 16, {}},
        {GemArtId::fuji, 32, 32, {}},
        {GemArtId::note, 32, 32, {0, 31}},
        {GemArtId::closer, 16, 12, {0, 1, 2, 3}},
        {GemArtId::fuller, 16, 13, {0, 1, 2}},
        {GemArtId::sizer, 16, 12, {0, 1, 2}},
        {GemArtId::up, 16, 13, {0, 1}},
        {GemArtId::down, 16, 16, {0, 1, 2, 14, 15}},
        {GemArtId::left, 16, 16, {0, 1, 2, 13, 14, 15}},
        {GemArtId::right, 16, 16, {0, 1, 2, 13, 14, 15}},
    };
    // Ties the table above to the drawings: a sprite added to the sources fails here until it gets
    // its own case.
    ASSERT_EQ(gemArtSources().size(), 18u);
    for (const Case& c : cases) {
        const GemSprite& s = gemArt(c.id);
        const int id = static_cast<int>(c.id);
        EXPECT_EQ(s.width, c.w) << id;
        EXPECT_EQ(s.height, c.h) << id;
        EXPECT_TRUE(std::any_of(s.cells.begin(), s.cells.end(), [](int v) { return v == 0; })) << id;
        for (int r = 0; r < s.height; ++r) {
            bool blank = true;
            // A row is blank when all its cells are transparent; a single paper cell is enough to
            // make it count as drawn.
            for (int k = 0; k < s.width; ++k)
                blank = blank && s.cell(k, r) < 0;
            const bool wanted = std::find(c.blankRows.begin(), c.blankRows.end(), r) != c.blankRows.end();
            // An empty list means that blank rows are not checked for that sprite, not that it has
            // none. With a list the check works both ways: for the floppy, row 0 must be blank and
            // rows 1 to 30 must not.
            if (!c.blankRows.empty()) {
                EXPECT_EQ(blank, wanted) << id << " row " << r;
            }
        }
    }
    // Details the drawings are known by.
    const GemSprite& floppy = gemArtFloppy();
    for (int r = 26; r <= 28; ++r) {
        EXPECT_EQ(floppy.cell(2, r), 0);
        EXPECT_EQ(floppy.cell(4, r), 0);
        EXPECT_EQ(floppy.cell(5, r), 1);
    }
    const GemSprite& bomb = gemArtBomb();
    for (int v : bomb.cells)
        EXPECT_GE(v, 0); // a paper square
    for (int v : gemArtFuji().cells)
        EXPECT_NE(v, 1); // ink only
    for (int r : {29, 30})
        for (int k = 1; k < 31; ++k)
            EXPECT_EQ(gemArtNote().cell(k, r), 0);
    EXPECT_EQ(gemArtArrow().cell(0, 0), 1);
    EXPECT_EQ(gemArtArrow().cell(2, 9), 0);
    EXPECT_EQ(gemArtCloser().cell(4, 4), 0);
    EXPECT_EQ(gemArtCloser().cell(6, 4), -1);
}

// Not a check: the sprites enlarged, for a person to look at.
TEST(GemArt, DumpForAPerson) {
    GemCanvas c;
    c.dither({0, 0, 640, 400});
    int x = 4;
    for (const GemArtSource& source : gemArtSources()) {
        // The plain sprites stand at row 4 and the inverted ones at 44. The tallest is 32 high and
        // ends at 76, within the 80 rows dumped. Widths of 400 plus 18 gaps of 4 take x from 4 to
        // 476, so the row fits in the picture.
        c.blit(gemArt(source.id), x, 4, false, 1);
        c.blit(gemArt(source.id), x, 44, true, 1);
        x += gemArt(source.id).width + 4;
    }
    // The strip is split at column 400 into two images, 1600 and 960 pixels wide at zoom 4. They
    // need different names, or the second would overwrite the first.
    gem_test::dump(c.pixels(), 640, 400, "sprites", 4, 0, 0, 400, 80);
    gem_test::dump(c.pixels(), 640, 400, "sprites2", 4, 400, 0, 240, 80);
}

} // namespace
