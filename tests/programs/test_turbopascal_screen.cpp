// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "Cp437.hpp"
#include "TurboPascalScreen.hpp"
#include "TurboPascalScript.hpp"

namespace {

// Row `row` from column `from` to `to` as UTF-8.
std::string rowText(DOSScreen& screen, int row, int from = 1, int to = 80) {
    // The cells hold CP437 bytes, so a row is collected raw and converted in one go. The result
    // counts UTF-8 bytes, not columns: a frame glyph such as "║" takes three bytes, so column
    // positions can't be read off string indexes.
    std::string bytes;
    for (int c = from; c <= to; ++c)
        bytes += static_cast<char>(screen.getCell(c, row).character);
    return Cp437::toUtf8(bytes);
}

// The defaulted comparison lets EXPECT_EQ compare both halves at once. Uses inside the macros need
// parentheses around the braces, because the preprocessor would otherwise split the arguments at
// the comma.
struct Colour {
    int fg, bg;
    bool operator==(const Colour&) const = default;
};
// Takes the column first, as getCell does, while rowText takes the row first.
Colour colourAt(DOSScreen& screen, int col, int row) {
    const DOSCell c = screen.getCell(col, row);
    return {c.foreground, c.background};
}

TEST(TurboPascalScreen, SyntaxColourOfALine) {
    // The cases fix how the start of a line decides: leading blanks are skipped, a brace counts as
    // a comment only in front, "endif" passes as "end" because no word boundary is needed, and
    // "Program" differs from "program" by case.
    const struct {
        const char* line;
        int colour;
    } cases[] = {
        {"   { a comment }", 11},
        {"// note", 11},
        {"    end; { case }", 15},
        {"endif", 15},
        {"\tProgram PELM;\t", 15},
        {"program pelm;", 14},
        {"", 14},
        {"  \t ", 14},
        {"  while not keypressed do begin", 14},
        {"Uses crt;", 15},
        {"Const max = 3;", 15},
        {"  x := 1; { tail }", 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TurboPascalScreen::tpColor(c.line), c.colour) << '"' << c.line << '"';
}

TEST(TurboPascalScreen, SourceLinesTakeTheirColours) {
    const auto& source = tpPelmSource();
    // ASSERT rather than EXPECT, because the loop below indexes the 25 expected colours by source
    // line and a longer source would read past them.
    ASSERT_EQ(source.size(), 25u);
    const int expected[25] = {11, 14, 15, 15, 14, 15, 15, 14, 15, 14, 14, 14, 14,
                              14, 14, 14, 14, 14, 14, 14, 14, 15, 14, 15, 15};
    EXPECT_EQ(source[0].size(), 41u);
    for (std::size_t i = 0; i < source.size(); ++i) {
        EXPECT_EQ(TurboPascalScreen::tpColor(source[i]), expected[i]) << "line " << i + 1;
        // 77 characters fill columns 2 to 78, the text width inside the frame.
        EXPECT_LE(source[i].size(), 77u);
    }
    EXPECT_TRUE(source[16].starts_with("      1: typeslow('cd "));
    EXPECT_TRUE(source[16].ends_with("', TRUE);"));
}

TEST(TurboPascalScreen, VerticalThumbRow) {
    const struct {
        double progress;
        int row;
    } cases[] = {{0.0, 4}, {0.04, 4}, {0.5, 12}, {1.0, 21}};
    // The expected rows fit a track of 17 steps from row 4 with the fraction cut off: 0.5 gives
    // 8.5, so row 12, and 0.04 gives 0.68, so still row 4. Rounding would move both down by one.
    for (const auto& c : cases) {
        // A new screen for each case keeps an earlier thumb out of the check of the whole track.
        DOSScreen screen;
        TurboPascalScreen ide(screen);
        ide.tpDrawIDE();
        ide.tpUpdateVerticalScrollbar(c.progress);
        for (int row = 4; row <= 21; ++row) {
            const bool thumb = row == c.row;
            EXPECT_EQ(screen.getCell(80, row).character, thumb ? 219 : 176) << c.progress << " row " << row;
            EXPECT_EQ(colourAt(screen, 80, row), (thumb ? Colour{11, 3} : Colour{1, 3}));
        }
    }
}

TEST(TurboPascalScreen, BottomFrameWithALongPosition) {
    DOSScreen screen;
    TurboPascalScreen ide(screen);
    ide.tpDrawBottomBorder(25, 78);
    EXPECT_EQ(rowText(screen, 23),
              "╚═ 25:78 ════════════════◄░░█░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░►═╝");
    EXPECT_EQ(colourAt(screen, 1, 23), (Colour{7, 1}));
    // Left to right: arrow at 26, track from 27, thumb at 29, arrow at 78, with the frame's
    // colours resuming at 79.
    EXPECT_EQ(colourAt(screen, 26, 23), (Colour{10, 3}));
    EXPECT_EQ(colourAt(screen, 27, 23), (Colour{1, 3}));
    EXPECT_EQ(colourAt(screen, 29, 23), (Colour{11, 3}));
    EXPECT_EQ(colourAt(screen, 78, 23), (Colour{10, 3}));
    EXPECT_EQ(colourAt(screen, 79, 23), (Colour{7, 1}));
}

TEST(TurboPascalScreen, PutTextStaysOnTheScreenAndLeavesTheCursor) {
    DOSScreen screen;
    TurboPascalScreen ide(screen);
    // Parks the cursor away from the texts, so that the final position check would notice a write
    // that moved it.
    screen.gotoxy(10, 10);
    ide.tpPutText("ABCDEF", 78, 5, 0x1E, 0x31); // colours keep their low four bits
    EXPECT_EQ(rowText(screen, 5, 76), "  ABC");
    EXPECT_EQ(colourAt(screen, 78, 5), (Colour{14, 1}));
    ide.tpPutText("XYZ", -1, 6, 7, 0); // the part left of column 1 is dropped
    // X falls on column -1, Y on 0 and Z on 1. The blanks behind Z also show that the D, E and F
    // cut off on row 5 did not wrap onto this row.
    EXPECT_EQ(rowText(screen, 6, 1, 3), "Z  ");
    // Rows 26 and 0 lie just outside the 25 rows; both calls have to return without moving the
    // cursor.
    ide.tpPutText("Q", 1, 26, 7, 0);
    ide.tpPutText("Q", 1, 0, 7, 0);
    EXPECT_EQ(screen.wherex(), 10);
    EXPECT_EQ(screen.wherey(), 10);
}

TEST(TurboPascalScreen, FortyColumnsLeaveTheRightHalfAlone) {
    DOSScreen screen;
    // The mode is set before the IDE object is built and draws anything.
    screen.textmode(DOSTextMode::co40);
    TurboPascalScreen ide(screen);
    ide.tpDrawIDE();
    ide.tpOpenMenu(tpCompileMenu());
    ide.tpDrawDialogFrame(" Compiling ");
    ide.tpUpdateVerticalScrollbar(0.5);
    // Column 80, where the scroll bar normally sits, must stay a default cell too. ASSERT stops at
    // the first stray cell instead of reporting up to 1000 of them.
    for (int row = 1; row <= 25; ++row)
        for (int col = 41; col <= 80; ++col)
            ASSERT_EQ(screen.getCell(col, row), DOSCell{}) << col << "," << row;
    // The menu bar is clipped at column 40, in the middle of a word, rather than rearranged.
    EXPECT_EQ(rowText(screen, 1, 1, 40), " ≡  File  Edit  Search  Run  Compile  De");
    EXPECT_EQ(colourAt(screen, 40, 24), (Colour{14, 1}));
}

TEST(TurboPascalScreen, MenuEntriesAndTheirColours) {
    DOSScreen screen;
    TurboPascalScreen ide(screen);
    ide.tpDrawIDE();
    ide.tpOpenMenu(tpFileMenu());
    EXPECT_EQ(rowText(screen, 1, 5, 8), "File");
    EXPECT_EQ(colourAt(screen, 5, 1), (Colour{15, 2}));
    EXPECT_EQ(rowText(screen, 3, 4, 23), "│ Open...       F3 │");
    EXPECT_EQ(rowText(screen, 8, 4, 23), "├──────────────────┤");
    EXPECT_EQ(rowText(screen, 13, 4, 23), "│ Exit       Alt-X │");
    EXPECT_EQ(colourAt(screen, 6, 3), (Colour{4, 7})); // hot O
    EXPECT_EQ(colourAt(screen, 7, 3), (Colour{0, 7}));
    EXPECT_EQ(colourAt(screen, 5, 4), (Colour{15, 2})); // New is highlighted end to end
    EXPECT_EQ(colourAt(screen, 22, 4), (Colour{15, 2}));
    EXPECT_EQ(colourAt(screen, 23, 4), (Colour{0, 7}));
    // Hot letter positions count from zero: the entry's text starts at column 6, so position 5 is
    // the second "a" at column 11, and the S at column 6 keeps the plain colour.
    EXPECT_EQ(colourAt(screen, 11, 6), (Colour{4, 7})); // "Save as..." hot letter 5
    EXPECT_EQ(colourAt(screen, 6, 6), (Colour{0, 7}));
    // Shadow: one column right and one row down.
    for (int row = 3; row <= 15; ++row)
        EXPECT_EQ(colourAt(screen, 24, row), (Colour{0, 0})) << row;
    for (int col = 5; col <= 24; ++col)
        EXPECT_EQ(colourAt(screen, col, 15), (Colour{0, 0})) << col;
    // These two cells lie just outside the shadow, which starts one cell in from the box's left
    // edge and is a single column wide.
    EXPECT_EQ(colourAt(screen, 4, 15), (Colour{14, 1}));
    EXPECT_EQ(colourAt(screen, 25, 3), (Colour{14, 1}));

    // Opened without closing the File menu first; its left edge at column 24 overwrites that
    // menu's shadow.
    ide.tpOpenMenu(tpRunMenu());
    EXPECT_EQ(rowText(screen, 4, 24, 48), "│ Program reset Ctrl-F2 │");
    EXPECT_EQ(colourAt(screen, 26, 4), (Colour{8, 7})); // disabled, hot letter too
    EXPECT_EQ(colourAt(screen, 27, 4), (Colour{8, 7}));
}

// Opening and closing a menu, then the script's repaint, leaves the screen as it was.
TEST(TurboPascalScreen, ClosingAMenuRestoresWhatItCovered) {
    for (const TPMenu* menu : {&tpFileMenu(), &tpCompileMenu(), &tpRunMenu()}) {
        DOSScreen screen;
        TurboPascalScreen ide(screen);
        ide.tpDrawIDE();
        ide.tpDrawEditTitleBar();
        ide.tpRepaintEditAreaFromSource();
        // Taken after the title bar and source are painted, so the comparison covers the complete
        // picture.
        const DOSCellGrid before = screen.snapshot().cells;
        ide.tpOpenMenu(*menu);
        // Guards against an empty success: a menu that drew nothing would also leave the screen as
        // it was.
        EXPECT_NE(screen.snapshot().cells, before);
        ide.tpCloseMenu(*menu);
        ide.tpRepaintEditAreaFromSource();
        EXPECT_EQ(screen.snapshot().cells, before) << menu->title;
    }
}

TEST(TurboPascalScreen, RepaintShowsTheLastTwentyLines) {
    DOSScreen screen;
    TurboPascalScreen ide(screen);
    ide.tpDrawIDE();
    // Lies behind the short last line, so it disappears only if the repaint also blanks the rest
    // of the row.
    ide.tpPutText("stale", 70, 22, 7, 0);
    ide.tpRepaintEditAreaFromSource();
    const auto& source = tpPelmSource();
    for (int row = 3; row <= 22; ++row) {
        // Row 3 shows index 5 and row 22 index 24, the last of 25 lines.
        const std::string& line = source[static_cast<std::size_t>(row + 2)];
        std::string shown = rowText(screen, row, 2, 78);
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        EXPECT_EQ(shown, line) << row;
        EXPECT_EQ(colourAt(screen, 2, row).fg, TurboPascalScreen::tpColor(line));
        // Behind the text the row returns to yellow on blue, even where the line itself has
        // another colour.
        EXPECT_EQ(colourAt(screen, 78, row), (Colour{14, 1}));
    }
    EXPECT_EQ(rowText(screen, 3, 1, 1), "║");
    // "end;" fills columns 2 to 5, which puts the cursor on column 6.
    EXPECT_EQ(screen.wherex(), 6); // behind "end;"
    EXPECT_EQ(screen.wherey(), 22);
}

TEST(TurboPascalScreen, ScrollingMovesTheEditAreaOnly) {
    DOSScreen screen;
    TurboPascalScreen ide(screen);
    ide.tpDrawIDE();
    // One text just below the top row and one on the bottom row, to show both ends of the scrolled
    // area, rows 3 to 22. Their differing colours show that attributes move with the characters.
    ide.tpPutText("second", 2, 4, 15, 1);
    ide.tpPutText("last", 2, 22, 11, 1);
    ide.tpScrollEditAreaUp();
    EXPECT_EQ(rowText(screen, 3, 2, 7), "second");
    EXPECT_EQ(colourAt(screen, 2, 3), (Colour{15, 1}));
    EXPECT_EQ(rowText(screen, 21, 2, 5), "last");
    EXPECT_EQ(rowText(screen, 22, 2, 78), std::string(77, ' '));
    EXPECT_EQ(colourAt(screen, 2, 22), (Colour{14, 1}));
    EXPECT_EQ(rowText(screen, 3, 1, 1), "║");
    // The scroll bar arrows share the top and bottom rows of the scrolled area but must stay put.
    EXPECT_EQ(rowText(screen, 3, 80, 80), "↑");
    EXPECT_EQ(rowText(screen, 22, 80, 80), "↓");
}

TEST(TurboPascalScreen, DialogFrameAndItsLines) {
    DOSScreen screen;
    TurboPascalScreen ide(screen);
    ide.tpDrawIDE();
    ide.tpDrawDialogFrame(" Compiling ");
    // The inside is 48 wide and the title takes 11, leaving 37 bars: 18 to the left, and the odd
    // one goes to the right.
    EXPECT_EQ(rowText(screen, 8, 16, 65), "╔══════════════════ Compiling ═══════════════════╗");
    EXPECT_EQ(rowText(screen, 12, 16, 65), "║" + std::string(48, ' ') + "║");
    // The bar is given as its CP437 byte, since std::string can repeat a single byte but not a
    // multi-byte UTF-8 glyph.
    EXPECT_EQ(rowText(screen, 17, 16, 65), "╚" + Cp437::toUtf8(std::string(48, '\xCD')) + "╝");
    EXPECT_EQ(colourAt(screen, 66, 9), (Colour{0, 0}));
    EXPECT_EQ(colourAt(screen, 66, 18), (Colour{0, 0}));
    EXPECT_EQ(colourAt(screen, 17, 18), (Colour{0, 0}));
    EXPECT_EQ(colourAt(screen, 66, 8), (Colour{14, 1}));
    EXPECT_EQ(colourAt(screen, 16, 18), (Colour{14, 1}));
    ide.tpDialogLine(16, "       Compile successful: Press any key", 15, 1);
    EXPECT_EQ(colourAt(screen, 17, 16), (Colour{15, 1}));
    // The text has 40 characters for 48 columns, so the colour here shows that the line is filled
    // up to the frame.
    EXPECT_EQ(colourAt(screen, 64, 16), (Colour{15, 1}));
    EXPECT_EQ(colourAt(screen, 65, 16), (Colour{0, 7}));
}

} // namespace
