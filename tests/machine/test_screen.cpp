// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "DOSColors.hpp"
#include "DOSScreen.hpp"

namespace {

// Reads all 80 cells of a row (columns and rows count from 1) and strips trailing spaces only, so
// a blank row gives an empty string and leading spaces stay.
std::string rowText(DOSScreen& s, int row) {
    std::string out;
    for (int c = 1; c <= 80; ++c)
        out += static_cast<char>(s.getCell(c, row).character);
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

TEST(Screen, FreshScreenIsBlankGreyOnBlack) {
    DOSScreen s;
    auto snap = s.snapshot();
    for (auto& row : snap.cells)
        for (auto& cell : row)
            EXPECT_EQ(cell, (DOSCell{32, 7, 0}));
    EXPECT_EQ(snap.cursorX, 1);
    EXPECT_EQ(snap.cursorY, 1);
    EXPECT_TRUE(snap.cursorVisible);
    EXPECT_EQ(snap.columns, 80);
    EXPECT_TRUE(s.insertMode());
    EXPECT_FALSE(s.pixelModeActive());
}

TEST(Screen, EightyOneCharactersOnLastRowScrollAtTheEightieth) {
    DOSScreen s;
    s.gotoxy(1, 25);
    // The 80 a's fill the bottom row and the wrap scrolls them up to row 24. The b then lands in
    // column 1 of the new row 25, which leaves the cursor in column 2.
    std::string line(80, 'a');
    line += 'b';
    s.write(line);
    EXPECT_EQ(rowText(s, 24), std::string(80, 'a'));
    EXPECT_EQ(rowText(s, 25), "b");
    EXPECT_EQ(s.wherex(), 2);
    EXPECT_EQ(s.wherey(), 25);
}

TEST(Screen, FortyColumnsWrapAndKeepHiddenCells) {
    DOSScreen s;
    s.gotoxy(1, 2);
    s.write(std::string(60, 'x')); // fills row 2 cells beyond 40 in 80-column mode
    s.textmode(DOSTextMode::co40);
    EXPECT_EQ(s.columns(), 40);
    s.gotoxy(41, 1);
    s.putChar('Q', 50, 1, 7, 0); // outside the 40 shown columns: ignored
    EXPECT_EQ(s.getCell(50, 1).character, 32);
    s.gotoxy(1, 3);
    // With 40 columns the 41st y wraps: 40 fill row 3 and one starts row 4, so the cursor ends in
    // column 2.
    s.write(std::string(41, 'y'));
    EXPECT_EQ(s.getCell(1, 4).character, 'y');
    EXPECT_EQ(s.getCell(2, 4).character, 32);
    EXPECT_EQ(s.wherex(), 2);
}

TEST(Screen, ControlBytes) {
    DOSScreen s;
    int bells = 0;
    s.setBellHandler([&] { ++bells; });
    // Byte 7 rings but takes no cell: after a and b the cursor stands in column 3, as if the bell
    // were not there.
    s.write("ab\x07");
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(s.wherex(), 3);
    s.write("\x08");
    EXPECT_EQ(s.wherex(), 2);
    EXPECT_EQ(s.getCell(2, 1).character, 'b'); // backspace byte moves only
    s.write("\r");
    EXPECT_EQ(s.wherex(), 1);
    s.write("\n");
    EXPECT_EQ(s.wherey(), 2);
    EXPECT_EQ(s.wherex(), 1);
    // The length is given because a plain C string would end at the zero byte. Bytes 0 and 9 are
    // stored as characters here, one cell each, so a tab does not jump to a tab stop.
    s.write(std::string("\0\t", 2));
    EXPECT_EQ(s.getCell(1, 2).character, 0);
    EXPECT_EQ(s.getCell(2, 2).character, 9);
}

TEST(Screen, BellSoundsAfterTheLockIsReleased) {
    DOSScreen s;
    bool couldRead = false;
    s.setBellHandler([&] { couldRead = s.wherex() == 1; }); // would deadlock under the lock
    s.write("\x07");
    EXPECT_TRUE(couldRead);
}

TEST(Screen, WritelnAtBottomScrollsAndEmptyRowAfterFullLine) {
    DOSScreen s;
    s.gotoxy(1, 25);
    s.write("top");
    // An empty writeln still ends the line, and on the bottom row that scrolls: "top" moves to row
    // 24 and the cursor stays on row 25.
    s.writeln("");
    EXPECT_EQ(rowText(s, 24), "top");
    EXPECT_EQ(s.wherey(), 25);
    EXPECT_EQ(s.wherex(), 1);

    DOSScreen t;
    t.writeln(std::string(80, 'z'));
    EXPECT_EQ(t.wherey(), 3); // the wrap already moved to row 2
}

TEST(Screen, BackspaceAndGotoxyClamp) {
    DOSScreen s;
    s.backspace();
    EXPECT_EQ(s.wherex(), 1);
    s.write("abcde");
    // After "abcde" the cursor is in column 6. backspace() steps to column 5 and blanks that cell,
    // unlike byte 8 passed to write(), which leaves the character standing.
    s.backspace();
    EXPECT_EQ(s.wherex(), 5);
    EXPECT_EQ(s.getCell(5, 1).character, 32);
    EXPECT_EQ(s.getCell(4, 1).character, 'd');
    // Positions out of range are pulled to the nearest edge, not refused: column 0 becomes 1 and
    // row 99 becomes 25. The right edge follows the text mode, so 60 becomes 40 below.
    s.gotoxy(0, 99);
    EXPECT_EQ(s.wherex(), 1);
    EXPECT_EQ(s.wherey(), 25);
    s.textmode(DOSTextMode::co40);
    s.gotoxy(60, 1);
    EXPECT_EQ(s.wherex(), 40);
}

TEST(Screen, FillRowMasksColoursAndBlanksTheRest) {
    DOSScreen s;
    s.gotoxy(7, 9);
    // Only the low bits of each colour count: 0x1F gives foreground 15 and 0x21 gives background
    // 1. The text starts in column 1, the rest of the row turns into spaces in the same colours,
    // and the cursor keeps its column.
    s.fillRow(3, 0x1F, 0x21, "AB");
    EXPECT_EQ(s.getCell(1, 3), (DOSCell{65, 15, 1}));
    EXPECT_EQ(s.getCell(2, 3), (DOSCell{66, 15, 1}));
    for (int c = 3; c <= 80; ++c)
        EXPECT_EQ(s.getCell(c, 3), (DOSCell{32, 15, 1}));
    EXPECT_EQ(s.wherex(), 7);
    s.fillRow(26, 1, 1, "x"); // outside: nothing, no crash
    // Text longer than the row is cut at column 80.
    s.fillRow(4, 7, 0, std::string(200, 'q'));
    EXPECT_EQ(s.getCell(80, 4).character, 'q');
}

TEST(Screen, PutCharOutsideChangesNothing) {
    DOSScreen s;
    s.putChar('x', 0, 1, 7, 0);
    s.putChar('x', 1, 26, 7, 0);
    s.putChar('x', 81, 1, 7, 0);
    auto snap = s.snapshot();
    for (auto& row : snap.cells)
        for (auto& cell : row)
            EXPECT_EQ(cell.character, 32);
    // The far corner is still inside. The colours are masked as in fillRow: 0x1E becomes 14 and
    // 0x14 becomes 4.
    s.putChar('x', 80, 25, 0x1E, 0x14);
    EXPECT_EQ(s.getCell(80, 25), (DOSCell{'x', 14, 4}));
}

TEST(Screen, ClreolAndClrscrUseCurrentColours) {
    DOSScreen s;
    s.write("hello world");
    s.textattr();
    // The attribute packs both colours in a byte: the high digit 1 is the background, the low
    // digit 14 the foreground.
    s.setTextattr(0x1E);
    s.gotoxy(6, 1);
    // Clearing starts at the cursor's own cell, so the space in column 6 goes along with "world",
    // and the cursor does not move.
    s.clreol();
    EXPECT_EQ(rowText(s, 1), "hello");
    EXPECT_EQ(s.getCell(6, 1), (DOSCell{32, 14, 1}));
    EXPECT_EQ(s.wherex(), 6);
    s.clrscr();
    EXPECT_EQ(s.getCell(1, 1), (DOSCell{32, 14, 1}));
    EXPECT_EQ(s.wherex(), 1);
}

TEST(Screen, PixelClippingAndGeneration) {
    DOSScreen s;
    s.fillRect(0, 0, 4, 4, 1); // outside pixel mode: nothing
    EXPECT_EQ(s.pixelGeneration(), 0u);
    s.enterPixelMode(0, 20, 10);
    const auto g0 = s.pixelGeneration();
    EXPECT_EQ(g0, 1u);
    // The rectangle covers -5 to 4 both ways, so clipping leaves 5 by 5 pixels in the corner: (4,
    // 4) is the last one painted and (5, 5) stays 0.
    s.fillRect(-5, -5, 10, 10, 3);
    EXPECT_EQ(s.pixelGeneration(), g0 + 1);
    EXPECT_EQ(s.getPixel(4, 4), 3);
    EXPECT_EQ(s.getPixel(5, 5), 0);
    s.fillRect(20, 0, 4, 4, 9); // empty after clipping: generation unchanged
    EXPECT_EQ(s.pixelGeneration(), g0 + 1);

    s.setPixel(20, 0, 5);
    s.setPixel(-1, 0, 5);
    EXPECT_EQ(s.pixelGeneration(), g0 + 1);
    s.setPixel(19, 9, 5);
    EXPECT_EQ(s.getPixel(19, 9), 5);

    std::vector<std::uint8_t> sprite = {1, 2, 2, 1};
    // The last argument names the transparent colour. The sprite's top row is 1, 2, so (18, 8)
    // becomes 1 and (19, 8) keeps its 0.
    s.drawSprite(sprite, 18, 8, 2, 2, 2);
    EXPECT_EQ(s.getPixel(18, 8), 1);
    EXPECT_EQ(s.getPixel(19, 8), 0); // transparent kept
    const auto g1 = s.pixelGeneration();
    s.drawSprite(sprite, 100, 100, 2, 2); // invisible but big enough: still a new generation
    EXPECT_EQ(s.pixelGeneration(), g1 + 1);
    // A 3 by 3 sprite needs 9 bytes and this one has 4, so the call is refused before it can raise
    // the generation.
    s.drawSprite(sprite, 0, 0, 3, 3); // too small a sprite: nothing
    EXPECT_EQ(s.pixelGeneration(), g1 + 1);
}

TEST(Screen, PresentAndSnapshotFrames) {
    DOSScreen s;
    s.presentPixels(std::vector<std::uint8_t>(6, 1), 3, 2); // outside pixel mode
    EXPECT_FALSE(s.snapshotPixelFrame());
    s.enterPixelMode(4, 3, 2, DOSPalette{{1, 2, 3}}, 1.5);
    // A 3 by 2 frame needs 6 bytes. The refused one leaves the picture as enterPixelMode filled
    // it, in colour 4.
    s.presentPixels(std::vector<std::uint8_t>(5, 1), 3, 2); // wrong count
    auto f = s.snapshotPixelFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ((*f->pixels)[0], 4);
    // A frame may bring a new size as long as its byte count fits. The palette and the aspect
    // given on entering pixel mode stay in force.
    s.presentPixels(std::vector<std::uint8_t>(8, 7), 4, 2);
    auto g = s.snapshotPixelFrame();
    ASSERT_TRUE(g);
    EXPECT_EQ(g->width, 4);
    EXPECT_EQ(g->generation, f->generation + 1);
    EXPECT_EQ(g->palette->size(), 1u);
    EXPECT_DOUBLE_EQ(*g->aspect, 1.5);
    // An earlier snapshot is not changed by later drawing.
    s.fillRect(0, 0, 4, 2, 9);
    EXPECT_EQ((*g->pixels)[0], 7);
    s.leavePixelMode();
    EXPECT_FALSE(s.snapshotPixelFrame());
}

// A frame handed over with its box tells the view where to compare; anything else raising the
// generation makes the changes unknown, so the view compares everything.
TEST(Screen, FramesWithTheirBoxesTellWhereTheyChanged) {
    DOSScreen s;
    s.enterPixelMode(0, 16, 8);
    const std::uint64_t g0 = s.pixelGeneration();
    // Presents a frame of all 1s with the given box and returns the generation it got. The box is
    // taken at its word: the first frame differs from the blank screen everywhere, yet only its
    // box is reported.
    auto present = [&s](DOSPixelBox box) {
        s.presentPixels(std::make_shared<const std::vector<std::uint8_t>>(16 * 8, 1), 16, 8, box);
        return s.pixelGeneration();
    };
    const auto g1 = present({2, 1, 3, 2});
    const auto g2 = present({10, 5, 20, 20}); // clipped to the frame
    EXPECT_EQ(s.pixelChanges(g0, g1), (DOSPixelBox{2, 1, 3, 2}));
    EXPECT_EQ(s.pixelChanges(g1, g2), (DOSPixelBox{10, 5, 6, 3}));
    // Several steps are joined into the one box around them: x from 2 to 16 and y from 1 to 8, so
    // 14 by 7.
    EXPECT_EQ(s.pixelChanges(g0, g2), (DOSPixelBox{2, 1, 14, 7}));
    // An empty box means that nothing changed; no box at all, as in the next lines, means that the
    // changes are unknown.
    EXPECT_EQ(s.pixelChanges(g2, g2), DOSPixelBox{});
    EXPECT_FALSE(s.pixelChanges(g2, g1));     // backwards
    EXPECT_FALSE(s.pixelChanges(g2, g2 + 1)); // not yet
    EXPECT_FALSE(s.pixelChanges(0, g1));      // from entering pixel mode, which has no box
    // setPixel raises the generation without a box, so any span across it is unknown, while the
    // span that begins after it is known again.
    s.setPixel(0, 0, 3);
    const auto g3 = s.pixelGeneration();
    const auto g4 = present({0, 0, 1, 1});
    EXPECT_FALSE(s.pixelChanges(g2, g4));
    EXPECT_EQ(s.pixelChanges(g3, g4), (DOSPixelBox{0, 0, 1, 1}));
    // Only the last few frames are remembered.
    std::uint64_t g = g4;
    for (int i = 0; i < 20; ++i)
        g = present({i % 16, 0, 1, 1});
    EXPECT_FALSE(s.pixelChanges(g4, g));
    // The last two passes, i = 18 and 19, put their boxes at x = 2 and 3, which join to a box 2
    // wide.
    EXPECT_EQ(s.pixelChanges(g - 2, g), (DOSPixelBox{2, 0, 2, 1}));
    // A frame of another size has no box: the view starts afresh.
    s.presentPixels(std::make_shared<const std::vector<std::uint8_t>>(8 * 8, 1), 8, 8, {0, 0, 1, 1});
    EXPECT_FALSE(s.pixelChanges(g, s.pixelGeneration()));
}

// The screen shares a frame handed over and writes into a copy of its own.
TEST(Screen, ASharedFrameIsNeverWrittenInto) {
    DOSScreen s;
    s.enterPixelMode(0, 4, 2);
    const auto frame = std::make_shared<const std::vector<std::uint8_t>>(8, 5);
    s.presentPixels(frame, 4, 2, {0, 0, 4, 2});
    s.fillRect(0, 0, 4, 2, 9);
    EXPECT_EQ((*frame)[0], 5);
    EXPECT_EQ((*s.snapshotPixelFrame()->pixels)[0], 9);
}

TEST(Screen, ChangedBoxesBetweenFrames) {
    const std::vector<std::uint8_t> a(6 * 4, 0);
    std::vector<std::uint8_t> b = a;
    const DOSPixelBox all{0, 0, 6, 4};
    EXPECT_FALSE(dosChangedBox(a.data(), b.data(), 6, all));
    // The changed pixels are (4, 1) and (1, 3). The box around both runs over x 1 to 4 and y 1 to
    // 3.
    b[1 * 6 + 4] = 1;
    b[3 * 6 + 1] = 1;
    EXPECT_EQ(dosChangedBox(a.data(), b.data(), 6, all), (DOSPixelBox{1, 1, 4, 3}));
    // Only what lies inside the area counts.
    EXPECT_EQ(dosChangedBox(a.data(), b.data(), 6, {3, 0, 3, 4}), (DOSPixelBox{4, 1, 1, 1}));
    EXPECT_FALSE(dosChangedBox(a.data(), b.data(), 6, {0, 0, 6, 1}));
    EXPECT_FALSE(dosChangedBox(a.data(), b.data(), 6, {}));
}

// Changes far apart each get a box of their own; every changed pixel lies in one of them.
TEST(Screen, ChangesFarApartGetBoxesOfTheirOwn) {
    constexpr int W = 640, H = 400;
    // Draws a hollow rectangle one pixel thick in colour 15, so moving it changes only pixels near
    // its edges.
    const auto outline = [](std::vector<std::uint8_t>& f, int x, int y, int w, int h) {
        for (int i = x; i < x + w; ++i)
            f[y * W + i] = f[(y + h - 1) * W + i] = 15;
        for (int j = y; j < y + h; ++j)
            f[j * W + x] = f[j * W + x + w - 1] = 15;
    };
    // Each case draws into two blank frames and states how many boxes must come out and how many
    // pixels they may cover together. For "two near", (7, 5) and (20, 9) share one box of 14 by 5.
    const struct {
        const char* name;
        std::function<void(std::vector<std::uint8_t>& before, std::vector<std::uint8_t>& after)> draw;
        std::size_t boxes;    // how many come out
        long long mostPixels; // at most this many pixels in them
    } cases[] = {
        {"alike", [](auto&, auto&) {}, 0, 0},
        {"one pixel", [](auto&, auto& b) { b[5 * W + 7] = 1; }, 1, 1},
        {"two near", [](auto&, auto& b) { b[5 * W + 7] = b[9 * W + 20] = 1; }, 1, 14 * 5},
        {"two far apart", [](auto&, auto& b) { b[10 * W + 10] = b[380 * W + 600] = 1; }, 2, 2},
        {"outline dragged",
         [&](auto& a, auto& b) {
             // Dragged by 3 right and 2 down. One box around both outlines would cover 459 by 302
             // pixels, so the limit of a tenth of 456 by 300 can only be met by separate boxes
             // along the sides.
             outline(a, 100, 50, 456, 300);
             outline(b, 103, 52, 456, 300);
         },
         4, 456 * 300 / 10},
        {"twenty scattered",
         [](auto&, auto& b) {
             // The steps of 37 rows and 101 columns, wrapped at the edges, strew the pixels over
             // the frame. Twenty of them must share the 8 boxes allowed.
             for (int i = 0; i < 20; ++i)
                 b[((i * 37) % H) * W + (i * 101) % W] = 2;
         },
         8, W * H},
        // So many apart are changes all over: one box for them.
        {"scattered everywhere",
         [](auto&, auto& b) {
             for (int i = 0; i < 200; ++i)
                 b[((i * 37) % H) * W + (i * 101) % W] = 2;
         },
         1, W * H},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> a(W * H, 0), b(W * H, 0);
        c.draw(a, b);
        const DOSPixelBox all{0, 0, W, H};
        // The last argument caps the number of boxes.
        const auto boxes = dosChangedBoxes(a.data(), b.data(), W, all, 8);
        EXPECT_EQ(boxes.size(), c.boxes);
        long long pixels = 0;
        for (const auto& box : boxes) {
            // A box that equals its own intersection with the frame lies wholly inside it.
            EXPECT_EQ(box.intersected(all), box);
            // Overlapping boxes count twice here, so overlap uses up the limit too.
            pixels += static_cast<long long>(box.width) * box.height;
        }
        EXPECT_LE(pixels, c.mostPixels);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (a[y * W + x] != b[y * W + x]) {
                    // A changed pixel is covered when cutting some box with its 1 by 1 box gives
                    // that pixel back unchanged. Boxes that were small enough but missed a change
                    // would fail here.
                    const DOSPixelBox one{x, y, 1, 1};
                    ASSERT_TRUE(
                        std::any_of(boxes.begin(), boxes.end(),
                                    [&](const DOSPixelBox& box) { return box.intersected(one) == one; }))
                        << x << "," << y;
                }
        // Only what lies inside the area counts.
        EXPECT_TRUE(dosChangedBoxes(a.data(), b.data(), W, {0, 0, 0, 0}).empty());
    }
}

TEST(Screen, LockedViewForGuests) {
    DOSScreen s;
    {
        // The view holds the screen's lock until the inner braces close. They must close before
        // wherex() below, which takes the lock itself.
        auto v = s.lock();
        v->_cursorX = 10;
        v->_foreground = 14;
        v.writeChar('Z');
        // Byte 7 takes no cell through the view either: the cursor moved from 10 to 11 for the Z
        // alone.
        v.writeChar(7);
    }
    EXPECT_EQ(s.getCell(10, 1), (DOSCell{'Z', 14, 0}));
    EXPECT_EQ(s.wherex(), 11);
}

TEST(Colors, LevelsAreThirds) {
    // Each channel is a multiple of 85, a third of 255. Colour 6 has its green at 85 instead of
    // 170, which makes it brown rather than dark yellow.
    EXPECT_EQ(DOSColors::bytes(6), (std::array<std::uint8_t, 3>{170, 85, 0}));
    EXPECT_EQ(DOSColors::bytes(9), (std::array<std::uint8_t, 3>{85, 85, 255}));
    EXPECT_EQ(DOSColors::bytes(15), (std::array<std::uint8_t, 3>{255, 255, 255}));
}

} // namespace
