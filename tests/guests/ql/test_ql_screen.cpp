// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "QLTestSupport.hpp"
#include "RandomSource.hpp"

namespace {

// Checks the drawing side from the bottom up: the font table, the canvas, then windows with their
// text, scrolling and graphics. A glyph is ten row bytes with the leftmost pixel in the top bit,
// and a text cell is 6 by 10 pixels. Windows hold a cursor, ink and paper of their own but draw on
// one shared canvas of 512 by 256 colour indices. Most tests therefore read canvas pixels
// directly, or copy the canvas, draw, and compare the two. The glyph is returned as a vector so
// that it can be compared with a list and kept in a set.
std::vector<std::uint8_t> glyphBytes(int slot) {
    const auto g = qlGlyph(slot);
    return {g.begin(), g.end()};
}

TEST(QLFont, TheLiteralHasItsShape) {
    // 24 lines of 80 digits and 23 newlines make 1943 characters. The 1920 digits are 960 bytes,
    // ten for each of 96 glyphs.
    EXPECT_EQ(qlFontHex.size(), 1943u);
    std::size_t lines = 1, start = 0;
    // The index runs one past the end on purpose: the last line has no newline after it, and its
    // length is checked at that final step.
    for (std::size_t i = 0; i <= qlFontHex.size(); ++i) {
        if (i == qlFontHex.size() || qlFontHex[i] == '\n') {
            EXPECT_EQ(i - start, 80u) << "line " << lines;
            start = i + 1;
            if (i < qlFontHex.size()) ++lines;
        }
    }
    EXPECT_EQ(lines, 24u);
}

TEST(QLFont, TellingGlyphs) {
    // A slot is the character code minus 32, so 33 is A and 71 is g. Slots 64 and 95 are
    // exceptions and hold the glyphs for codes 0xA3 and 0xA9.
    struct Case {
        int slot;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1, {0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x00, 0x20, 0x00, 0x00}},
        {33, {0x00, 0x20, 0x50, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x00, 0x00}},
        {71, {0x00, 0x00, 0x00, 0x78, 0x88, 0x88, 0x78, 0x08, 0x88, 0x70}},
        {64, {0x00, 0x30, 0x48, 0x40, 0xE0, 0x40, 0x48, 0xB0, 0x00, 0x00}},
        {95, {0x00, 0x78, 0x84, 0xB4, 0xA4, 0xB4, 0x84, 0x78, 0x00, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(glyphBytes(c.slot), c.bytes) << c.slot;
}

TEST(QLFont, EveryGlyphKeepsTheRules) {
    // The only characters that may use the two lowest rows, and they must use them.
    const std::string low = "gjpqy,.:;Q_";
    std::set<std::vector<std::uint8_t>> shapes;
    for (int slot = 0; slot < 96; ++slot) {
        const auto g = glyphBytes(slot);
        const char shows = static_cast<char>(32 + slot);
        EXPECT_EQ(g[0], 0) << "row 0 of " << shows;
        // A cell is six pixels wide, so the two low bits of a row byte would fall outside it.
        for (std::uint8_t b : g)
            EXPECT_EQ(b & 3, 0) << shows;
        const bool below = g[8] || g[9];
        // These two slots show other characters than their position suggests, so the lookup by
        // code does not apply to them.
        if (slot != 64 && slot != 95) {

            EXPECT_EQ(below, low.find(shows) != std::string::npos) << shows;
        }
        if (slot != 0) {
            EXPECT_TRUE(shapes.insert(g).second) << "two glyphs alike: " << shows;
        }
    }
    EXPECT_EQ(glyphBytes(96), glyphBytes(0)); // beyond the table: blank
}

TEST(QLFont, BuildingTheTableFromText) {
    // Blanks and newlines between pairs are skipped and both letter cases are read. An invalid
    // pair still takes up its byte, as 0, so the bytes after it keep their places.
    const auto t = qlFontFromHex(" 0A\n ff zz 1");
    EXPECT_EQ(t[0], 0x0A);
    EXPECT_EQ(t[1], 0xFF);
    EXPECT_EQ(t[2], 0); // an invalid pair
    EXPECT_EQ(t[3], 0); // the single digit left at the end is ignored
}

TEST(QLFont, GlyphRule) {
    // Code 0xA3 and the backquote share slot 64.
    EXPECT_EQ(qlGlyphSlot('\xA3'), 64);
    EXPECT_EQ(qlGlyphSlot('`'), 64);
    EXPECT_EQ(qlGlyphSlot('\xA9'), 95);
    EXPECT_EQ(qlGlyphSlot('A'), 33);
    EXPECT_EQ(qlGlyphSlot('~'), 94);
    // Codes with no glyph of their own go to the blank slot 0 instead of an index outside the
    // table.
    for (unsigned char c : {0x7F, 0x09, 0x0A, 0xE9, 0x00})
        EXPECT_EQ(qlGlyphSlot(c), 0) << int(c);
}

TEST(QLCanvas, ColourRule) {
    // Eight numbers show as four colours: the odd ones fall to the even number below, except that
    // 6 rises to 7. Numbers outside 0 to 7 count by their low three bits, so -1 acts as 7 and 9 as
    // 1.
    const std::uint8_t expected[] = {0, 0, 2, 2, 4, 4, 7, 7};
    for (int n = 0; n < 8; ++n)
        EXPECT_EQ(qlColour(n), expected[n]) << n;
    EXPECT_EQ(qlColour(-1), 7);
    EXPECT_EQ(qlColour(9), 0);
    EXPECT_EQ(qlPalette().size(), 8u);
    EXPECT_EQ(qlPalette()[4], (std::array<std::uint8_t, 3>{0, 255, 0}));
}

// Canvas text is transparent: pixels without a glyph bit keep the colour below, here 2. A window's
// putChar differs, as it paints the paper too.
TEST(QLCanvas, TextDrawsOnlySetPixelsAndClips) {
    QLCanvas c;
    c.fill(2);
    c.text("\xA3 5", 0, 0, 7);
    const auto pound = glyphBytes(64), five = glyphBytes('5' - 32);
    for (int r = 0; r < 10; ++r)
        for (int x = 0; x < 18; ++x) {
            // Three cells side by side: the glyph of slot 64 at x 0 to 5, a blank at 6 to 11 and
            // the 5 at 12 to 17.
            const std::uint8_t bits = x < 6 ? pound[r] : x < 12 ? 0 : five[r];
            const bool set = bits & (0x80 >> (x % 6));
            EXPECT_EQ(c.at(x, r), set ? 7 : 2) << x << "," << r;
        }
    QLCanvas d;
    d.text("\t\nA", 0, 20, 7); // control characters are blank cells and still advance
    for (int r = 0; r < 10; ++r)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(d.at(x, 20 + r), 0);
    // The two control characters took 12 pixels, so this is column 2, row 1 of the third cell.
    EXPECT_EQ(d.at(12 + 2, 21), 7); // the top of the A
    QLCanvas e;
    e.text("W", 508, 0, 7); // only the first four columns fit
    e.text("W", -3, 40, 7); // the last three columns
    const auto w = glyphBytes('W' - 32);
    for (int r = 0; r < 10; ++r)
        for (int col = 0; col < 6; ++col) {
            const bool set = w[r] & (0x80 >> col);
            // Columns 0 to 3 land at x 508 to 511, and 4 and 5 would be past the right edge. For
            // the copy at -3, columns 3 to 5 land at x 0 to 2.
            if (col < 4) {

                EXPECT_EQ(e.at(508 + col, r), set ? 7 : 0);
            }
            if (col >= 3) {
                EXPECT_EQ(e.at(col - 3, 40 + r), set ? 7 : 0);
            }
        }
}

TEST(QLCanvas, GarbageUsesFourColoursAndStripesCoverEveryRow) {
    RandomSource random(3);
    QLCanvas c;
    c.garbage(false, random);
    std::set<int> seen(c.px.begin(), c.px.end());
    EXPECT_EQ(seen, (std::set<int>{0, 2, 4, 7}));
    // Refilling wipes the first pattern. Otherwise a pixel the stripes missed would still hold a
    // plausible colour and go unnoticed.
    c.px.fill(1); // an index the rule never writes
    c.garbage(true, random);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            ASSERT_NE(c.at(x, y), 1) << x << "," << y;
}

// A new port for each test brings its canvas and windows with borders and paper already drawn,
// which several tests rely on.
struct Windows : ::testing::Test {
    QLTestPort port;
};

// The left and right borders are twice as wide as the top and bottom ones. Window #1 starts at x
// 256 with border 1, so its inner area starts at 258 and is 252 wide, giving 42 columns of 6
// pixels. In #0, 512 / 6 leaves two pixels over after 85 columns.
TEST_F(Windows, StandardGeometry) {
    EXPECT_EQ(port.w0.columns(), 85);
    EXPECT_EQ(port.w0.rows(), 5);
    EXPECT_EQ(port.w1.columns(), 42);
    EXPECT_EQ(port.w1.rows(), 20);
    EXPECT_EQ(port.w1.left(), 258);
    EXPECT_EQ(port.w1.top(), 1);
    // The border of #1: white where x + y is odd, black where it is even.
    EXPECT_EQ(port.canvas.at(257, 0), 7);
    EXPECT_EQ(port.canvas.at(256, 0), 0);
    EXPECT_EQ(port.canvas.at(258, 1), 2); // the paper
}

TEST_F(Windows, PutCharWrapsAndScrollsAtTheBottom) {
    QLWindow& w = port.w1;
    // Column 42 is one past the last and means that a wrap is pending. It happens only when the
    // next character arrives, and on the bottom row it scrolls first, so X lands in column 0 of
    // the same row.
    w.cx = 42;
    w.cy = 19;
    w.putChar('X');
    EXPECT_EQ(w.cx, 1);
    EXPECT_EQ(w.cy, 19);
    EXPECT_EQ(qlReadCell(w, 0, 19), 'X');
    EXPECT_EQ(qlReadCell(w, 0, 18), ' ');
}

TEST_F(Windows, BackspaceCrossesARowStart) {
    QLWindow& w = port.w2;
    w.cx = 41;
    w.cy = 2;
    w.putChar('Q');
    // From column 0 the cursor goes back to the last column of the row above and erases the cell
    // there.
    w.cx = 0;
    w.cy = 3;
    w.backspace();
    EXPECT_EQ(w.cx, 41);
    EXPECT_EQ(w.cy, 2);
    EXPECT_EQ(qlReadCell(w, 41, 2), ' ');
    w.cx = 0;
    w.cy = 0;
    w.putChar('Z');
    // At the top left there is nowhere to go back to, so the cursor stays but the cell is still
    // erased.
    w.cx = 0;
    w.backspace();
    EXPECT_EQ(w.cx, 0);
    EXPECT_EQ(qlReadCell(w, 0, 0), ' ');
}

TEST_F(Windows, CursorRectStaysInTheLastColumn) {
    // With a wrap pending the cursor is shown over column 41: x = 258 + 41 * 6 = 504, y = 1 + 3 *
    // 10 = 31.
    port.w1.cx = 42;
    port.w1.cy = 3;
    EXPECT_EQ(port.w1.cursorRect(), (QLRect{504, 31, 6, 10}));
}

TEST_F(Windows, ScrollMovesTheInnerAreaUpOneRow) {
    QLWindow& w = port.w0;
    for (int y = 206; y < 256; ++y)
        port.canvas.set(5, y, y % 2 ? 7 : 2);
    w.scroll();
    for (int y = 206; y <= 245; ++y)
        EXPECT_EQ(port.canvas.at(5, y), (y + 10) % 2 ? 7 : 2) << y;
    // The ten rows freed at the bottom are filled with the window's paper, 0.
    for (int y = 246; y < 256; ++y)
        EXPECT_EQ(port.canvas.at(5, y), 0) << y;
}

TEST(QLWindowPixels, ScrollsAndCellsFollowTheirPixelRulesInAnyPlace) {
    // Windows as wide as the canvas, narrower ones, and ones hanging over each edge.
    const QLRect places[] = {{0, 206, 512, 50},  {256, 0, 256, 202}, {-30, -25, 100, 80},
                             {470, 200, 80, 90}, {3, 240, 60, 40},   {100, 50, 30, 12}};
    for (const QLRect& place : places) {
        QLCanvas canvas;
        // Going down ten rows changes this pattern by 130 mod 8 = 2, so a scrolled pixel always
        // differs from the one it replaces.
        for (int y = 0; y < QLCanvas::height; ++y)
            for (int x = 0; x < QLCanvas::width; ++x)
                canvas.set(x, y, (x * 7 + y * 13) % 8);
        // Paper 4, ink 7 and border width 1.
        QLWindow w(canvas, place.x, place.y, place.w, place.h, 4, 7, 1, 7, 0);
        const QLCanvas before = canvas;
        const auto inner = [&](int x, int y) {
            return x >= w.left() && x < w.left() + w.innerWidth() && y >= w.top() &&
                   y < w.top() + w.innerHeight();
        };
        w.scroll();
        // The last ten inner rows become paper. In the window 12 pixels high the inner area is
        // just those ten rows, so a scroll only clears it.
        const int bottomStrip = w.top() + w.innerHeight() - 10;
        for (int y = 0; y < QLCanvas::height; ++y)
            for (int x = 0; x < QLCanvas::width; ++x) {
                // Where the source row would be below the canvas the pixel stays as it was. For
                // the window at 470,200 the paper strip starts at row 279, off the canvas, so rows
                // 246 to 255 keep their old content.
                std::uint8_t expected = before.at(x, y);
                if (inner(x, y) && y >= bottomStrip)
                    expected = 4;
                else if (inner(x, y) && y + 10 < QLCanvas::height)
                    expected = before.at(x, y + 10);
                ASSERT_EQ(canvas.at(x, y), expected) << place.x << "," << place.y << " at " << x << "," << y;
            }
        // A cell is opaque: ink where the glyph has its bit, paper elsewhere; off the canvas
        // nothing is written.
        for (int column : {0, 1, w.columns() - 1}) {
            // A new copy for each column, since the cells drawn before it are now part of the
            // background.
            const QLCanvas plain = canvas;
            w.cx = column;
            w.cy = 0;
            w.putChar('@');
            const auto glyph = glyphBytes(qlGlyphSlot('@'));
            // This may be negative: for the window at -30 the first cell starts at x -28 and lies
            // wholly outside, so no pixel may change.
            const int x0 = w.left() + 6 * column, y0 = w.top();
            for (int y = 0; y < QLCanvas::height; ++y)
                for (int x = 0; x < QLCanvas::width; ++x) {
                    const bool cell = x >= x0 && x < x0 + 6 && y >= y0 && y < y0 + 10;
                    const std::uint8_t expected =
                        !cell                                                            ? plain.at(x, y)
                        : (glyph[static_cast<std::size_t>(y - y0)] & (0x80 >> (x - x0))) ? 7
                                                                                         : 4;
                    ASSERT_EQ(canvas.at(x, y), expected)
                        << place.x << "," << place.y << " at " << x << "," << y;
                }
        }
    }
}

TEST_F(Windows, BorderAndClear) {
    QLCanvas c;
    c.fill(2);
    // With border width 0 drawBorder must not touch the canvas, and the inner area is the whole
    // window. It covers 10 to 49, so pixel 50,50 stays 2.
    QLWindow none(c, 10, 10, 40, 40, 4, 7, 0, 7, 0);
    none.drawBorder();
    EXPECT_EQ(c.at(10, 10), 2);
    none.cls();
    EXPECT_EQ(c.at(10, 10), 4);
    EXPECT_EQ(c.at(49, 49), 4);
    EXPECT_EQ(c.at(50, 50), 2);
    // Border width 2 gives sides 4 pixels wide and edges 2 high, so the inner area begins at
    // 104,102.
    QLWindow solid(c, 100, 100, 40, 40, 0, 7, 2, 4, 4);
    solid.drawBorder();
    EXPECT_EQ(c.at(100, 100), 4);
    EXPECT_EQ(c.at(103, 101), 4);
    EXPECT_EQ(c.at(104, 102), 2); // the inner area is untouched
}

TEST_F(Windows, InkColoursFollowTheRule) {
    QLWindow& w = port.w1;
    struct Case {
        int ink;
        std::uint8_t shown;
    } cases[] = {{1, 0}, {6, 7}, {3, 2}, {5, 4}};
    // The window keeps the ink number as set and the reduction to a shown colour happens when it
    // draws: ink 6 stays 6 but paints 7.
    for (const Case& c : cases) {
        w.ink = c.ink;
        w.cx = 0;
        w.cy = 0;
        w.putChar('I');
        bool found = false;
        for (int r = 0; r < 10; ++r)
            for (int x = 0; x < 6; ++x)
                found = found ||
                        (glyphBytes('I' - 32)[r] & (0x80 >> x) && port.canvas.at(258 + x, 1 + r) == c.shown);
        EXPECT_TRUE(found) << c.ink;
    }
}

// One unit is a hundredth of the inner height vertically and one and a half times that
// horizontally: 2 and 3 pixels in #1, 0.5 and 0.75 in #0. The y axis points up from the bottom
// row. Rounding is applied to the final position, so gy(0.25) is 200 - 0.5 = 199.5 and gives 200.
TEST_F(Windows, GraphicsCoordinates) {
    QLWindow& w = port.w1;
    EXPECT_EQ(w.gx(0.5), 260);
    EXPECT_EQ(w.gy(0.25), 200);
    EXPECT_EQ(w.gx(0), 258);
    EXPECT_EQ(w.gy(0), 200);
    EXPECT_EQ(port.w0.gx(10), 8);    // round(7.5)
    EXPECT_EQ(port.w0.gy(100), 205); // 255 - 50
    EXPECT_EQ(port.w2.gx(84), 254);
}

TEST_F(Windows, PlotOnlyInsideTheInnerArea) {
    QLWindow& w = port.w1;
    w.plot(w.gx(0), w.gy(0));
    EXPECT_EQ(port.canvas.at(258, 200), 7);
    // Both points that follow are one pixel outside the inner area, so the canvas must stay equal
    // to this copy.
    const QLCanvas before = port.canvas;
    w.plot(w.gx(0), w.gy(100)); // row 0: the border
    w.plot(w.gx(84), w.gy(50)); // column 510
    EXPECT_EQ(port.canvas.px, before.px);
}

// Lists the pixels that differ, row by row from the top and left to right within a row. A pixel
// redrawn in its old colour does not appear, so callers need a background unlike the ink.
std::vector<std::pair<int, int>> changed(const QLCanvas& a, const QLCanvas& b) {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            if (a.at(x, y) != b.at(x, y)) out.emplace_back(x, y);
    return out;
}

TEST_F(Windows, LinesWalkEveryPixel) {
    QLWindow& w = port.w1;
    QLCanvas before = port.canvas;
    // Ten units are 30 pixels, and both end points are drawn, which makes 31. The last position is
    // kept in user units and not in pixels.
    w.line(0, 0, 10, 0);
    const auto px = changed(before, port.canvas);
    ASSERT_EQ(px.size(), 31u);
    EXPECT_EQ(px.front(), (std::pair{258, 200}));
    EXPECT_EQ(px.back(), (std::pair{288, 200}));
    EXPECT_EQ(w.lastX, 10);

    before = port.canvas;
    // A line to its own start still draws one pixel.
    w.line(5, 5, 5, 5);
    EXPECT_EQ(changed(before, port.canvas).size(), 1u);
    EXPECT_EQ(w.lastX, 5);
    EXPECT_EQ(w.lastY, 5);
}

// The plain walk of the integer line stepping, for comparison.
std::set<std::pair<long long, long long>> walk(long long x, long long y, long long ex, long long ey) {
    std::set<std::pair<long long, long long>> out;
    // dy is kept negative so that one error term serves both axes: a step in x adds dy, a step in
    // y adds dx.
    const long long dx = std::llabs(ex - x), dy = -std::llabs(ey - y);
    const long long sx = x < ex ? 1 : -1, sy = y < ey ? 1 : -1;
    long long err = dx + dy;
    for (;;) {
        out.emplace(x, y);
        if (x == ex && y == ey) return out;
        // Both tests use the value from before either step, so one pass can move diagonally. From
        // 0,0 to 2,1 the error starts at 1 and e2 is 2, which passes both tests, so the next point
        // is 1,1; then e2 is 4 and only x moves, to 2,1.
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

TEST_F(Windows, LinesMatchThePlainWalkAlsoFarOutside) {
    QLWindow& w = port.w1;
    RandomSource random(5);
    for (int i = 0; i < 300; ++i) {
        // The first half stays near the window; the second has most of its length far outside and
        // tests the clipping.
        const double span = i < 150 ? 120 : 4000;
        const double x1 = random.uniform(-span, span), y1 = random.uniform(-span, span);
        const double x2 = random.uniform(-span, span), y2 = random.uniform(-span, span);
        QLCanvas before = port.canvas;
        // Repainting removes the earlier line, so pixels where the two cross are reported as well.
        // The copy has to be taken after it.
        port.canvas.fillRect(258, 1, 252, 200, 2);
        before = port.canvas;
        w.line(x1, y1, x2, y2);
        std::set<std::pair<long long, long long>> expected;
        // The full line is walked first and cut afterwards. Clipping in the window must therefore
        // keep the original stepping; a new line started at the clipped point could be off by a
        // pixel.
        for (const auto& p : walk(w.gx(x1), w.gy(y1), w.gx(x2), w.gy(y2)))
            if (p.first >= 258 && p.first < 510 && p.second >= 1 && p.second < 201) expected.insert(p);
        std::set<std::pair<long long, long long>> got;
        for (const auto& p : changed(before, port.canvas))
            got.insert(p);
        ASSERT_EQ(got, expected) << x1 << "," << y1 << " TO " << x2 << "," << y2;
    }
}

TEST_F(Windows, HugeAndNonFiniteValuesDrawSafely) {
    QLWindow& w = port.w1;
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    QLCanvas before = port.canvas;
    // The drawn part is the full inner width of 252 pixels, and it must be found without walking
    // the trillions of pixels beyond the edge.
    w.line(0, 0, 1e12, 0); // along row 200 to the window's edge
    const auto px = changed(before, port.canvas);
    EXPECT_EQ(px.size(), 252u);
    before = port.canvas;
    // Any infinite or NaN argument makes the call draw nothing. A NaN passed through gx must also
    // end up at a position that plot refuses.
    w.line(0, 10, nan, 10);
    w.line(inf, 0, 0, 0);
    w.circle(nan, 50, 10);
    w.circle(50, 50, inf);
    w.plot(w.gx(nan), w.gy(0));
    EXPECT_TRUE(changed(before, port.canvas).empty());
    w.fillMode = true;
    w.circle(50, 50, 1e9); // fills the inner area, no more
    for (int y = 1; y < 201; ++y)
        ASSERT_EQ(port.canvas.at(300, y), 7) << y;
    EXPECT_EQ(port.canvas.at(256, 100), 0); // the border stays
}

TEST_F(Windows, Circles) {
    QLWindow& w = port.w1;
    QLCanvas before = port.canvas;
    // The centre is at pixel 408,100. A radius of 10 units is 30 pixels across and 20 down, so the
    // ellipse spans x 378 to 438 and y 80 to 120.
    w.circle(50, 50, 10);
    const auto px = changed(before, port.canvas);
    int top = 999, bottom = -1, leftmost = 999, rightmost = -1;
    for (const auto& [x, y] : px) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
    }
    EXPECT_EQ(top, 80);
    EXPECT_EQ(bottom, 120);
    EXPECT_EQ(leftmost, 378);
    EXPECT_EQ(rightmost, 438);
    EXPECT_EQ(w.lastX, 50);

    before = port.canvas;
    // A zero or negative radius draws nothing and leaves the last position alone.
    w.circle(10, 10, 0);
    w.circle(10, 10, -3);
    EXPECT_TRUE(changed(before, port.canvas).empty());
    EXPECT_EQ(w.lastX, 50); // unchanged

    // Filled: every row a solid run.
    port.canvas.fillRect(258, 1, 252, 200, 2);
    w.fillMode = true;
    w.circle(40, 50, 20);
    // The centre row is 100 and the radius is 40 pixels down, hence rows 60 to 140. A row has no
    // gap when its count of ink pixels equals the distance from first to last plus one.
    for (int y = 60; y <= 140; ++y) {
        int first = -1, last = -1, count = 0;
        for (int x = 258; x < 510; ++x)
            if (port.canvas.at(x, y) == 7) {
                if (first < 0) first = x;
                last = x;
                ++count;
            }
        if (count) {

            EXPECT_EQ(count, last - first + 1) << y;
        }
    }
    // Cut at the inner area, the border intact.
    w.circle(0, 50, 30);
    EXPECT_EQ(port.canvas.at(257, 100), (257 + 100) % 2 ? 7 : 0);
}

TEST_F(Windows, AtLimitsTheCursor) {
    // The row comes first, then the column, and each is limited on its own to 0 to 19 and 0 to 41.
    port.w1.at(30, 60);
    EXPECT_EQ(port.w1.cy, 19);
    EXPECT_EQ(port.w1.cx, 41);
    port.w1.at(-5, -5);
    EXPECT_EQ(port.w1.cy, 0);
    EXPECT_EQ(port.w1.cx, 0);
    // The limits must be applied before any narrowing: the largest long long cut to an int would
    // be -1 and end at row 0 instead of 19.
    port.w1.at(std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min());
    EXPECT_EQ(port.w1.cy, 19);
    EXPECT_EQ(port.w1.cx, 0);
}

} // namespace
