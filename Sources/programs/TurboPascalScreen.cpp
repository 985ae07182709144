// SPDX-License-Identifier: GPL-2.0-or-later
#include "TurboPascalScreen.hpp"

#include <algorithm>

#include "TurboPascalScript.hpp"

namespace {

// Code page 437 drawing characters.
constexpr char kArrowDown = 25, kArrowUp = 24, kArrowLeft = 17, kArrowRight = 16;
// The cast keeps codes above 127 usable where char is signed; tpPutText casts each character back
// to an unsigned byte before it reaches the screen.
constexpr char kShade = static_cast<char>(176), kBar = static_cast<char>(179);
constexpr char kTeeLeft = static_cast<char>(180), kDoubleBar = static_cast<char>(186);
constexpr char kDoubleTopRight = static_cast<char>(187), kDoubleBottomRight = static_cast<char>(188);
constexpr char kTopRight = static_cast<char>(191), kBottomLeft = static_cast<char>(192);
constexpr char kTeeRight = static_cast<char>(195), kLine = static_cast<char>(196);
constexpr char kDoubleBottomLeft = static_cast<char>(200), kDoubleTopLeft = static_cast<char>(201);
constexpr char kDoubleLine = static_cast<char>(205), kBottomRight = static_cast<char>(217);
constexpr char kTopLeft = static_cast<char>(218), kBlock = static_cast<char>(219);
constexpr char kMenuSign = static_cast<char>(240), kSquare = static_cast<char>(254);

// A count of zero or less gives an empty string. Without that test a negative count, such as the
// fill of a menu entry too long for its box, would turn into a huge size_t.
std::string repeated(char c, int count) {
    return count > 0 ? std::string(static_cast<std::size_t>(count), c) : std::string();
}

// The menu bar's words: hot letter first, drawn from column 5 two apart.
constexpr std::string_view kMenuBarItems[] = {"File",  "Edit",    "Search", "Run", "Compile",
                                              "Debug", "Options", "Window", "Help"};

} // namespace

// Clips at the screen's edges, so callers may pass text that runs over them. A row outside 1 to 25
// draws nothing, and characters left of column 1 are skipped without shifting the rest: "AB" at
// column 0 puts B in column 1.
void TurboPascalScreen::tpPutText(std::string_view text, int col, int row, std::uint8_t fg, std::uint8_t bg) {
    if (row < 1 || row > 25) return;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int c = col + static_cast<int>(i);
        if (c > 80) break;
        // putChar skips columns at or beyond the column count itself.
        if (c >= 1) screen_.putChar(static_cast<std::uint8_t>(text[i]), c, row, fg, bg);
    }
}

// Both end columns are included, and a range that ends before it starts draws nothing.
void TurboPascalScreen::blank(int fromCol, int toCol, int row, std::uint8_t fg, std::uint8_t bg) {
    if (toCol < fromCol) return;
    tpPutText(repeated(' ', toCol - fromCol + 1), fromCol, row, fg, bg);
}

void TurboPascalScreen::drawLeftFrame() {
    for (int row = 3; row <= 22; ++row)
        tpPutText(std::string(1, kDoubleBar), 1, row, 7, 1);
}

// The order matters: the rows are wiped to yellow on blue first, and each later part paints over
// that ground.
void TurboPascalScreen::tpDrawIDE() {
    for (int row = 1; row <= 25; ++row)
        screen_.fillRow(row, 14, 1, "");
    tpDrawMenuBar();
    drawTitleBar("NONAME00.PAS");
    drawLeftFrame();
    if (screen_.columns() == 80) {
        tpPutText(std::string(1, kArrowUp), 80, 3, 10, 3);
        for (int row = 4; row <= 21; ++row)
            tpPutText(std::string(1, kShade), 80, row, 1, 3);
        // Drawn after the shaded track, which would otherwise cover it.
        tpPutText(std::string(1, kBlock), 80, 6, 11, 3);
        tpPutText(std::string(1, kArrowDown), 80, 22, 10, 3);
    }
    tpDrawBottomBorder(1, 1);
    tpDrawStatusBar(tpWelcomeStatus);
}

void TurboPascalScreen::tpDrawMenuBar() {
    screen_.fillRow(1, 0, 7, "");
    tpPutText(" ", 1, 1, 0, 7);
    tpPutText(std::string(1, kMenuSign), 2, 1, 0, 7);
    int col = 5;
    for (std::string_view item : kMenuBarItems) {
        tpPutText(item.substr(0, 1), col, 1, 4, 7);
        tpPutText(item.substr(1), col + 1, 1, 0, 7);
        // Starting at 5, this puts Edit at 11, Search at 17, Run at 25 and Compile at 30. The
        // titleCol values of the menus must match these columns, or tpOpenMenu highlights the
        // wrong cells.
        col += static_cast<int>(item.size()) + 2;
    }
}

void TurboPascalScreen::tpDrawEditTitleBar() {
    drawTitleBar("PELM.PAS");
}

// Builds the row as one string of 80 characters: 15 are fixed, and the other 65 hold the name, its
// two spaces and the double line on both sides. PELM.PAS has 8 characters, so d is 55, with 27 to
// the left and 28 to the right. The sum holds for names of up to 62 characters.
void TurboPascalScreen::drawTitleBar(std::string_view fileName) {
    const int n = static_cast<int>(fileName.size());
    const int d = 65 - n - 2;
    const int left = d < 2 ? 1 : d / 2;
    const int right = d - left;
    std::string row;
    row += kDoubleTopLeft;
    row += kDoubleLine;
    row += '[';
    row += kSquare;
    row += ']';
    row += repeated(kDoubleLine, left);
    row += ' ';
    row += fileName;
    row += ' ';
    row += repeated(kDoubleLine, right);
    row += " 1 ";
    row += kDoubleLine;
    row += '[';
    row += kArrowUp;
    row += kArrowDown;
    row += ']';
    row += kDoubleLine;
    row += kDoubleTopRight;
    screen_.fillRow(2, 7, 1, row);
    // fillRow gave the whole row one colour, so the close box and the arrows are drawn again in
    // green. Their fixed columns are right only while the row above is exactly 80 characters long.
    tpPutText(std::string(1, kSquare), 4, 2, 10, 1);
    tpPutText("[", 75, 2, 7, 1);
    tpPutText(std::string(1, kArrowUp), 76, 2, 10, 1);
    tpPutText(std::string(1, kArrowDown), 77, 2, 10, 1);
    tpPutText("]", 78, 2, 7, 1);
}

// Expects progress from 0 to 1, which keeps the thumb on the track in rows 4 to 21: 0 gives row 4,
// 0.5 gives row 12 and 1 gives row 21. The track is redrawn first to remove the old thumb.
void TurboPascalScreen::tpUpdateVerticalScrollbar(double progress) {
    if (screen_.columns() < 80) return;
    for (int row = 4; row <= 21; ++row)
        tpPutText(std::string(1, kShade), 80, row, 1, 3);
    const int thumb = static_cast<int>(progress * 17) + 4;
    if (thumb <= 25) tpPutText(std::string(1, kBlock), 80, thumb, 11, 3);
}

void TurboPascalScreen::tpDrawBottomBorder(int line, int col) {
    screen_.fillRow(23, 7, 1, "");
    std::string text;
    text += kDoubleBottomLeft;
    text += kDoubleLine;
    text += ' ' + std::to_string(line) + ':' + std::to_string(col) + ' ';
    text += kDoubleLine;
    tpPutText(text, 1, 23, 7, 1);
    // The first column behind the position text. For 1:1 that text is 8 characters long, so the
    // double line runs from column 9 to 79.
    const int after = 1 + static_cast<int>(text.size());
    if (after <= 79) tpPutText(repeated(kDoubleLine, 79 - after + 1), after, 23, 7, 1);
    if (screen_.columns() == 80) tpPutText(std::string(1, kDoubleBottomRight), 80, 23, 7, 1);
    // The scroll bar lies on top of the border line, so it has to come after it: arrows at 26 and
    // 78, track from 27 to 77. Its thumb stays at column 29 whatever the position.
    tpPutText(std::string(1, kArrowLeft), 26, 23, 10, 3);
    tpPutText(repeated(kShade, 51), 27, 23, 1, 3);
    tpPutText(std::string(1, kBlock), 29, 23, 11, 3);
    tpPutText(std::string(1, kArrowRight), 78, 23, 10, 3);
}

// The context starts at column 13, so 68 characters of it fit before tpPutText cuts it off.
void TurboPascalScreen::tpDrawStatusBar(std::string_view context) {
    screen_.fillRow(25, 7, 7, "");
    tpPutText(" F1 ", 1, 25, 4, 7);
    tpPutText("Help", 5, 25, 0, 7);
    tpPutText(" ", 10, 25, 0, 7);
    tpPutText(std::string(1, kBar), 11, 25, 8, 7);
    tpPutText(" ", 12, 25, 0, 7);
    tpPutText(context, 13, 25, 0, 7);
}

// The shadow is one column right of the box and one row below it, both starting one cell late. The
// compile dialog (16, 8, 50, 10) gets column 66 in rows 9 to 18 and row 18 in columns 17 to 66.
// The cells are overwritten with black and not saved, so whoever removes the box must repaint
// them.
void TurboPascalScreen::tpDrawShadow(int col, int row, int width, int height) {
    const int right = col + width;
    const int bottom = row + height;
    if (right <= 80)
        for (int r = row + 1; r <= std::min(bottom, 25); ++r)
            tpPutText(" ", right, r, 0, 0);
    if (bottom <= 25)
        for (int c = col + 1; c <= std::min(right, 80); ++c)
            tpPutText(" ", c, bottom, 0, 0);
}

void TurboPascalScreen::tpScrollEditAreaUp() {
    // Goes from top to bottom so that each row is read before it is overwritten; the other
    // direction would copy row 22 into all of them.
    for (int row = 3; row <= 21; ++row)
        for (int col = 2; col <= 78; ++col) {
            const DOSCell below = screen_.getCell(col, row + 1);
            screen_.putChar(below.character, col, row, below.foreground, below.background);
        }
    blank(2, 78, 22, 14, 1);
}

// Shows the end of the source, as if it had scrolled there: with 25 lines, indexes 5 to 24 land in
// rows 3 to 22. Unlike tpPutText it goes through gotoxy and the current text colours, so it
// changes both.
void TurboPascalScreen::tpRepaintEditAreaFromSource() {
    for (int row = 3; row <= 22; ++row)
        blank(2, 78, row, 14, 1);
    const auto& source = tpPelmSource();
    const std::size_t shown = std::min<std::size_t>(20, source.size());
    int row = 3;
    for (std::size_t i = source.size() - shown; i < source.size(); ++i, ++row) {
        const std::string& line = source[i];
        screen_.textbackground(1);
        screen_.textcolor(tpColor(line));
        screen_.gotoxy(screen_.columns() < 2 ? 1 : 2, row);
        // 77 characters fill columns 2 to 78, the same span that blank and tpScrollEditAreaUp use.
        screen_.write(std::string_view(line).substr(0, 77));
    }
}

// Colours a whole line by how it begins, after leading blanks. The keyword test is a
// case-sensitive prefix match, so "end;" and "end; { case }" turn white, while "repeat" stays
// yellow.
std::uint8_t TurboPascalScreen::tpColor(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) return 14;
    const std::string_view s = line.substr(first, line.find_last_not_of(" \t") - first + 1);
    if (s.starts_with("{") || s.starts_with("//")) return 11;
    static constexpr std::string_view keywords[] = {"Program", "Procedure", "Function", "Uses",  "uses",
                                                    "var",     "Var",       "begin",    "Begin", "end",
                                                    "End",     "Const",     "const"};
    for (std::string_view k : keywords)
        if (s.starts_with(k)) return 15;
    return 14;
}

// The box hangs from row 2: k entries take rows 3 to k + 2 and the bottom edge row k + 3. The File
// menu's 11 entries end in row 13, its edge is row 14 and its shadow row 15.
void TurboPascalScreen::tpOpenMenu(const TPMenu& menu) {
    const int bx = menu.boxCol;
    const int w = menu.width;
    const int k = static_cast<int>(menu.items.size());
    blank(menu.titleCol, menu.titleCol + static_cast<int>(menu.title.size()) - 1, 1, 15, 2);
    tpPutText(menu.title, menu.titleCol, 1, 15, 2);

    tpPutText(kTopLeft + repeated(kLine, w) + kTopRight, bx, 2, 0, 7);
    tpPutText(kBottomLeft + repeated(kLine, w) + kBottomRight, bx, k + 3, 0, 7);
    for (int i = 0; i < k; ++i) {
        const TPMenuItem& item = menu.items[static_cast<std::size_t>(i)];
        const int row = i + 3;
        if (item.sep) {
            tpPutText(kTeeRight + repeated(kLine, w) + kTeeLeft, bx, row, 0, 7);
            continue;
        }
        // The highlight wins over greying when an entry has both flags.
        const std::uint8_t fg = item.hi ? 15 : item.dis ? 8 : 0;
        const std::uint8_t bg = item.hi ? 2 : 7;
        tpPutText(std::string(1, kBar), bx, row, 0, 7);
        tpPutText(std::string(1, kBar), bx + w + 1, row, 0, 7);
        blank(bx + 1, bx + w, row, fg, bg);
        const std::string tail = item.shortcut.empty() ? std::string(" ") : item.shortcut + " ";
        // Makes the entry exactly w wide with the shortcut at the right. "Open..." with F3 in a
        // width of 18 leaves 17 - 7 - 3 = 7 spaces.
        const int fill = w - 1 - static_cast<int>(item.display.size()) - static_cast<int>(tail.size());
        tpPutText(" " + item.display + repeated(' ', fill) + tail, bx + 1, row, fg, bg);
        // A hotIdx outside the text means no hot letter; the test also keeps substr from throwing.
        // The offset of 2 below skips the frame and the leading space.
        if (item.hotIdx >= 0 && static_cast<std::size_t>(item.hotIdx) < item.display.size()) {
            const std::uint8_t hot = item.hi ? 15 : item.dis ? 8 : 4;
            tpPutText(item.display.substr(static_cast<std::size_t>(item.hotIdx), 1), bx + 2 + item.hotIdx,
                      row, hot, bg);
        }
    }
    tpDrawShadow(bx, 2, w + 2, k + 2);
}

// Wipes the box with its shadow and one column to its left, then redraws rows 1 and 2, which the
// menu also covered. Source text under the box is not restored; tpRepaintEditAreaFromSource brings
// it back.
void TurboPascalScreen::tpCloseMenu(const TPMenu& menu) {
    const int bx = menu.boxCol;
    const int k = static_cast<int>(menu.items.size());
    for (int row = 3; row <= k + 4; ++row)
        blank(bx - 1, bx + menu.width + 2, row, 14, 1);
    tpDrawMenuBar();
    tpDrawEditTitleBar();
    drawLeftFrame();
}

// The box is 50 by 10 at column 16, row 8, with 48 columns inside. The title is centred in the top
// edge and an odd column goes to the right: 9 letters get 19 before and 20 after.
void TurboPascalScreen::tpDrawDialogFrame(std::string_view title) {
    const int titleLength = static_cast<int>(title.size());
    const int left = std::max(0, (48 - titleLength) / 2);
    const int right = std::max(0, 48 - titleLength - left);
    tpPutText(kDoubleTopLeft + repeated(kDoubleLine, left) + std::string(title) +
                  repeated(kDoubleLine, right) + kDoubleTopRight,
              16, 8, 0, 7);
    for (int row = 9; row <= 16; ++row)
        tpPutText(kDoubleBar + repeated(' ', 48) + kDoubleBar, 16, row, 0, 7);
    tpPutText(kDoubleBottomLeft + repeated(kDoubleLine, 48) + kDoubleBottomRight, 16, 17, 0, 7);
    tpDrawShadow(16, 8, 50, 10);
}

// Blanking first removes what a longer earlier text left behind. Rows 9 to 16 are inside the
// frame, and text of more than 48 characters would run over its right edge.
void TurboPascalScreen::tpDialogLine(int row, std::string_view text, std::uint8_t fg, std::uint8_t bg) {
    blank(17, 64, row, fg, bg);
    tpPutText(text, 17, row, fg, bg);
}
