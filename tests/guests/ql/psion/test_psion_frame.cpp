// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "CanvasFacts.hpp"
#include "FakePsionHost.hpp"
#include "ql/QLSession.hpp"
#include "ql/psion/AbacusData.hpp"
#include "ql/psion/AbacusProgram.hpp"
#include "ql/psion/PsionData.hpp"
#include "ql/psion/PsionFrame.hpp"

namespace {

// Draws the screen parts the office programs share onto a canvas and reads single pixels, filled
// areas and text back by colour number. Each test makes its own canvas, often filled with a colour
// the drawing does not leave behind, so that both missing and stray pixels show. The drawing calls
// take all they need as arguments, and only the input line returns something, the cursor to lay
// over it. The last test leaves the canvas and checks what saving does to a fake cartridge.
TEST(PsionControl, ThreeBoxesShareTheRowRightOfTheKeyBox) {
    QLCanvas c;
    c.fill(4);
    AbacusState state;
    psControl(c, abacusBoxes(state), std::nullopt, true);
    // Frames at 106, 241 and 376: 133, 133 and (to the edge) 136 wide.
    for (int x : {106, 238, 241, 373, 376, 511})
        EXPECT_EQ(c.at(x, 20), 7) << x;
    // The two-pixel gaps are black and not the 4 filled in before, so the control area is cleared
    // before the boxes are drawn.
    for (int x : {105, 239, 240, 374, 375})
        EXPECT_EQ(c.at(x, 20), 0) << x;
    EXPECT_TRUE(filled(c, 106, 0, 133, 1, 7));
    EXPECT_TRUE(filled(c, 376, 41, 136, 1, 7));
    // The highlighted MOVE box: red between its edges on rows 1 to 10, white title.
    EXPECT_TRUE(filled(c, 107, 1, 4, 10, 2));
    // The box spans 106 to 238, so its fill ends at 237, just inside the right edge.
    EXPECT_TRUE(filled(c, 234, 1, 4, 10, 2));
    EXPECT_TRUE(textAt(c, "MOVE", 111, 1, 7));
    EXPECT_TRUE(textAt(c, "cursor keys", 111, 11, 4));
    EXPECT_TRUE(textAt(c, "F5 goto cell", 111, 21, 4));
    EXPECT_TRUE(textAt(c, "DATA or FORMULA", 246, 1, 2));
    EXPECT_TRUE(filled(c, 242, 1, 4, 10, 0)); // no fill behind a plain title
    EXPECT_TRUE(textAt(c, "type \" then", 381, 11, 4));
    // The key box, split after ten characters.
    EXPECT_TRUE(filled(c, 0, 0, 104, 1, 7));
    // Characters are 6 pixels wide: ten of them from 4 put the second part at 64.
    EXPECT_TRUE(textAt(c, "HELP", 4, 1, 2));
    EXPECT_TRUE(textAt(c, "F1", 64, 1, 4));
    EXPECT_TRUE(textAt(c, "COMMANDS", 4, 21, 2));
    // The split is by position, not by word, so ESC changes colour after its first letter.
    EXPECT_TRUE(textAt(c, "CANCEL   E", 4, 31, 2));
    EXPECT_TRUE(textAt(c, "SC", 64, 31, 4));
    // Only the control area is touched.
    EXPECT_TRUE(filled(c, 0, 42, 512, 214, 4));
}

TEST(PsionControl, SixteenMenuItemsFillTwoRowsAndAThird) {
    QLCanvas c;
    psControl(c, {}, abacusMenu(), true);
    EXPECT_TRUE(filled(c, 106, 0, 406, 1, 7));
    EXPECT_EQ(c.at(511, 20), 7);
    EXPECT_TRUE(textAt(c, "COMMANDS", 112, 1, 2));
    const auto& items = AbacusTexts::menuItems();
    for (std::size_t k = 0; k < items.size(); ++k) {
        // Six items to a row, 66 pixels apart, with rows 10 apart. The last index, 15, is column 3
        // of row 2: 112 + 198 = 310 and 11 + 20 = 31.
        const int x = 112 + 66 * static_cast<int>(k % 6), y = 11 + 10 * static_cast<int>(k / 6);
        EXPECT_TRUE(textAt(c, items[k].substr(0, 1), x, y, 2)) << items[k];
        EXPECT_TRUE(textAt(c, items[k].substr(1), x + 6, y, 4)) << items[k];
    }
    EXPECT_TRUE(textAt(c, "Z", 310, 31, 2)); // the 16th item, fourth of the third row
}

TEST(PsionControl, HiddenMeansBlackEvenWithTheMenuOpen) {
    QLCanvas c;
    c.fill(7);
    // The menu is passed in, yet the visibility flag wins: 42 rows are blacked out and the row
    // below is untouched.
    psControl(c, {}, abacusMenu(), false);
    EXPECT_TRUE(filled(c, 0, 0, 512, 42, 0));
    EXPECT_EQ(c.at(0, 42), 7);
}

TEST(PsionInputLine, ShowsTheLastEightyThreeCharactersAndPlacesTheCursor) {
    QLCanvas c;
    PsState ui;
    ui.mode = PsMode::input("value> ");
    // The prompt has 7 characters and the input 76 + 1 + 6 = 83, so exactly the prompt is pushed
    // off the left.
    ui.input = std::string(76, '1') + "x";
    for (int i = 0; i < 6; ++i)
        ui.input += static_cast<char>('a' + i); // 90 characters in all with the prompt
    ASSERT_EQ(psInputText(ui).size(), 90u);
    const QLCursorOverlay cursor = psInputLine(c, ui);
    // The cursor stands behind the 83rd character: 4 + 6 * 83 = 502.
    EXPECT_EQ(cursor, (QLCursorOverlay{502, 216, 6, 10, 4}));
    const std::string shown = psInputText(ui).substr(7);
    EXPECT_TRUE(textAt(c, shown, 4, 216, 7));
    EXPECT_TRUE(textAt(c, "1", 4, 216, 7)); // character 8, the first of the input
    ui.mode = PsMode::idle();
    ui.message.clear();
    // With neither prompt nor message the cursor returns to the left margin, and the whole row is
    // cleared of the longer text drawn before.
    EXPECT_EQ(psInputLine(c, ui).x, 4);
    EXPECT_TRUE(filled(c, 0, 216, 512, 10, 0));
}

TEST(PsionStatus, TwoLinesOnGreenCutAtEightyThree) {
    QLCanvas c;
    const std::string longLine(100, 'W');
    psStatus(c, "A1  \"ACCOUNTS", longLine);
    EXPECT_TRUE(textAt(c, "A1  \"ACCOUNTS", 6, 231, 0));
    EXPECT_TRUE(textAt(c, std::string(83, 'W'), 6, 243, 0));
    // The 84th character would start at 504; no black pixel there means the line was cut and not
    // just run to the edge.
    EXPECT_EQ(count(c, 6 + 6 * 83, 243, 6, 10, 0), 0);
    EXPECT_EQ(c.at(0, 228), 4);
    EXPECT_EQ(c.at(511, 255), 4);
    // The green band starts at row 228, so the row above keeps the canvas's black.
    EXPECT_EQ(c.at(0, 227), 0);
}

TEST(PsionHelp, SixLinesMakeAPanelNinetyPixelsHigh) {
    QLCanvas c;
    c.fill(4);
    psHelpPanel(c, AbacusTexts::help());
    EXPECT_TRUE(filled(c, 40, 58, 432, 1, 7));
    // Top edge on row 58 and bottom edge on row 147 make 90 rows, and the row after it still has
    // the old colour.
    EXPECT_TRUE(filled(c, 40, 147, 432, 1, 7));
    EXPECT_EQ(c.at(41, 148), 4);
    EXPECT_TRUE(filled(c, 41, 59, 10, 88, 0));
    EXPECT_TRUE(textAt(c, "QL ABACUS HELP", 52, 66, 2));
    for (int k = 1; k < 6; ++k)
        EXPECT_TRUE(textAt(c, AbacusTexts::help()[static_cast<std::size_t>(k)], 52, 66 + 12 * k, 4)) << k;
}

TEST(PsionHelp, ALongPanelIsCutAtTheBottom) {
    QLCanvas c;
    c.fill(4);
    // The sixteenth line starts at 66 + 12 * 15 = 246 and its ten rows just fit the 256 of the
    // screen.
    psHelpPanel(c, std::vector<std::string>(16, "line"));
    EXPECT_EQ(c.at(40, 255), 7);
    // Black and not 7: the bottom edge lies below the screen and is dropped, while both sides run
    // down to the last row.
    EXPECT_EQ(c.at(41, 255), 0);
    EXPECT_EQ(c.at(471, 255), 7);
    EXPECT_TRUE(textAt(c, "line", 52, 66 + 12 * 15, 4));
}

TEST(PsionLoading, TheLoadingScreen) {
    QLCanvas c;
    c.fill(2);
    psLoading(c, "QL EASEL", "business graphics");
    EXPECT_EQ(PsionTexts::copyright.size(), 30u);
    // The sign is a single byte, as in Latin-1. In UTF-8 it would take two, and the length of 30
    // that centres the line at 256 - 3 * 30 = 166 would be wrong.
    EXPECT_NE(PsionTexts::copyright.find('\xA9'), std::string_view::npos);
    EXPECT_NE(PsionTexts::copyright.find("1984"), std::string_view::npos);
    EXPECT_TRUE(filled(c, 136, 82, 240, 1, 7));
    EXPECT_TRUE(filled(c, 138, 83, 236, 1, 7));
    EXPECT_TRUE(filled(c, 136, 165, 240, 1, 7));
    // Centred on 256: half of a 6-pixel character is 3, times 16 characters.
    EXPECT_TRUE(textAt(c, "LOADING QL EASEL", 256 - 3 * 16, 92, 7));
    EXPECT_TRUE(textAt(c, "version 2.35", 220, 109, 4));
    EXPECT_TRUE(textAt(c, PsionTexts::copyright, 166, 126, 4));
    EXPECT_TRUE(textAt(c, "business graphics", 256 - 3 * 17, 143, 2));
    EXPECT_EQ(c.at(0, 0), 0);
}

TEST(PsionSave, NewFilesCostThreeSectorsAndReplacingCostsNothing) {
    FakePsionHost host;
    host.cart.free = 2;
    // Two sectors are one too few, and the refusal comes before the drive runs or the list of
    // files changes.
    EXPECT_FALSE(psSave(host, "new_aba", QLCartContent::abacus({})));
    EXPECT_TRUE(host.whirrs.empty());
    EXPECT_EQ(host.cart.files.size(), 9u);
    host.cart.free = 0;
    // This name is already on the cartridge, so saving works even with no sector free.
    EXPECT_TRUE(psSave(host, "chart_grf", QLCartContent::easel(easelStartDoc())));
    EXPECT_EQ(host.whirrs, std::vector<int>{1500});
    EXPECT_EQ(host.cart.free, 0);
    // The content is replaced at the file's old place in the list and not appended.
    EXPECT_EQ(host.cart.files[6], (QLFile{"chart_grf", QLCartContent::easel(easelStartDoc())}));
    host.cart.free = 3;
    // Exactly three free sectors are enough for a new file, which goes to the end of the list.
    EXPECT_TRUE(psSave(host, "x_grf", QLCartContent::easel(easelStartDoc())));
    EXPECT_EQ(host.cart.free, 0);
    EXPECT_EQ(host.cart.files.back().name, "x_grf");
}

} // namespace
