// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "FakePsionHost.hpp"
#include "ql/psion/AbacusData.hpp"
#include "ql/psion/AbacusProgram.hpp"

namespace {

// Drives the spreadsheet program key by key and checks the state, texts and files it leaves
// behind. Each key goes through abacusKey together with the fake host and the AbacusState, and a
// true result means that the program ends. The state carries the cells, cursor, window corner and
// prompt from one key to the next, so a test may also set it directly instead of typing.
// Calculated values are not kept there: status and shown work them out from the cells. The host
// stands in for the drive and the help screen and notes what was asked of it.
class AbacusProgramTest : public ::testing::Test {
  protected:
    FakePsionHost host;
    AbacusState state;

    bool press(DOSKey k) { return abacusKey(host, state, k); }
    bool press(char c) { return press(key(c)); }
    bool press(DOSExtendedKey k) { return press(key(k)); }
    void type(std::string_view text) {
        for (char c : text)
            press(c);
    }
    void loadAccounts() {
        press(DOSExtendedKey::f3);
        press('l');
        // Enter on the untouched prompt takes the proposed name, which loads accounts_aba.
        press(DOSKey::enter());
    }
    std::pair<std::string, std::string> status() {
        // Built anew for each call, because an evaluator remembers values and the cells may have
        // changed since.
        AbacusEvaluator values(state.cells);
        return abacusStatus(state, values);
    }
    std::string shown(const char* name) {
        AbacusEvaluator values(state.cells);
        return abFormat(values.value(std::string(name)));
    }
};

TEST_F(AbacusProgramTest, CursorStopsAtTheSheetsEdges) {
    abacusMove(state, 100, 1000);
    EXPECT_EQ(state.col, 63);
    EXPECT_EQ(state.row, 255);
    press(DOSExtendedKey::right);
    press(DOSExtendedKey::down);
    EXPECT_EQ(state.col, 63);
    EXPECT_EQ(state.row, 255);
    // Eight columns and fifteen rows are visible, so at the last cell the window starts at 63 - 7
    // = 56 and 255 - 14 = 241.
    EXPECT_EQ(state.left, 56);
    EXPECT_EQ(state.top, 241);
    abacusMove(state, -100, -1000);
    EXPECT_EQ(state.col, 0);
    EXPECT_EQ(state.row, 1);
    EXPECT_EQ(state.left, 0);
    EXPECT_EQ(state.top, 1);
}

TEST_F(AbacusProgramTest, TheWindowScrollsOnlyWhenTheCursorLeavesIt) {
    for (int i = 0; i < 7; ++i)
        press(DOSExtendedKey::right);
    EXPECT_EQ(state.left, 0); // H1 is the last visible column
    press(DOSExtendedKey::right);
    EXPECT_EQ(state.col, 8);
    EXPECT_EQ(state.left, 1);
    for (int i = 0; i < 7; ++i)
        press(DOSExtendedKey::left);
    EXPECT_EQ(state.col, 1);
    // Column 1 is now the first visible one, so going back to it does not scroll; the next step
    // does.
    EXPECT_EQ(state.left, 1);
    press(DOSExtendedKey::left);
    EXPECT_EQ(state.left, 0);
    press(DOSKey::tab());
    EXPECT_EQ(state.col, 1);
}

TEST_F(AbacusProgramTest, GoTo) {
    press(DOSExtendedKey::f5);
    EXPECT_EQ(psInputText(state.ui), "goto> A1");
    // The proposed A1 is replaced by the first typed character, not extended. Z is a valid column,
    // but row 300 is past 255, so the cursor stays.
    type("z300");
    press(DOSKey::enter());
    EXPECT_EQ(state.ui.message, "Invalid cell reference");
    EXPECT_EQ(state.col, 0);
    press(DOSExtendedKey::f5);
    type("bl255");
    press(DOSKey::enter());
    EXPECT_EQ(state.col, 63);
    EXPECT_EQ(state.row, 255);
    EXPECT_EQ(state.left, 56);
    EXPECT_EQ(state.top, 241);
    EXPECT_EQ(state.ui.input, "");
    EXPECT_EQ(state.ui.mode, PsMode::idle());
}

TEST_F(AbacusProgramTest, EntriesStartByTheirFirstCharacter) {
    const std::pair<char, const char*> cases[] = {
        {'5', "value> 5"},   {'.', "value> ."},   {'-', "value> -"}, {'+', "value> +"},
        {'b', "formula> b"}, {'(', "formula> ("}, {'"', "text> \""},
    };
    for (auto [c, line] : cases) {
        press(c);
        // The character that starts an entry is already its first character, except the quote,
        // which belongs to the prompt and is not stored in the text.
        EXPECT_EQ(psInputText(state.ui), line) << c;
        press(DOSKey::escape());
        EXPECT_EQ(state.ui.mode, PsMode::idle());
    }
    // A blank starts nothing, which is why the leading blanks of an entry are lost.
    press(' ');
    EXPECT_EQ(state.ui.mode, PsMode::idle());
    EXPECT_TRUE(state.cells.empty());
}

// Deleting the only character of a value leaves the entry without storing anything. An empty text
// is still an entry, so its prompt stays open.
TEST_F(AbacusProgramTest, BackspaceAbandonsAValueButNotAText) {
    press('5');
    press(DOSKey::backspace());
    EXPECT_EQ(state.ui.mode, PsMode::idle());
    EXPECT_TRUE(state.cells.empty());
    press('"');
    press(DOSKey::backspace());
    EXPECT_EQ(state.ui.mode, PsMode::input("text> \""));
}

// What is stored depends on the whole entry and not on the prompt it began with. 1+2 begins as a
// value but is no number, so it is kept as a formula; inf begins as a formula but reads as a
// number, an infinity that shows as ERROR. 1e3 is accepted here although a formula has no
// exponents.
TEST_F(AbacusProgramTest, StoringEntries) {
    struct Case {
        const char* typed;
        std::optional<QLCell> cell;
        const char* shownText;
    } cases[] = {
        {"12.50", QLCell::makeNum(12.5), "12.50"},
        {"1e3", QLCell::makeNum(1000), "1000"},
        {"  42  ", QLCell::makeNum(42), "42"},
        {"1+2", QLCell::makeFormula("1+2"), "3"}, // after "value> "
        {"b3 ", QLCell::makeFormula("b3"), "0"},  // trimmed
        {"inf", QLCell::makeNum(INFINITY), "ERROR"},
        {"\"Hello ", QLCell::makeText("Hello "), ""}, // text kept as typed
    };
    for (const auto& c : cases) {
        state.cells.clear();
        type(c.typed);
        press(DOSKey::enter());
        ASSERT_EQ(state.cells.count("A1"), 1u) << c.typed;
        EXPECT_EQ(state.cells.at("A1"), *c.cell) << c.typed;
        EXPECT_EQ(shown("A1"), c.shownText) << c.typed;
        EXPECT_EQ(state.ui.mode, PsMode::idle());
        EXPECT_EQ(state.col, 0); // the cursor stays
    }
    // "12" after the formula prompt is a number.
    state.cells.clear();
    press('q');
    ASSERT_EQ(state.ui.mode, PsMode::input("formula> "));
    // Sets the input directly, since a digit typed first would have opened the value prompt and
    // the q is already in the line.
    state.ui.input = "12";
    press(DOSKey::enter());
    EXPECT_EQ(state.cells.at("A1"), QLCell::makeNum(12));
}

TEST_F(AbacusProgramTest, ATextOfBlanksRemovesTheCellAndEscapeKeepsIt) {
    state.cells["A1"] = QLCell::makeNum(3);
    // A blank text deletes the cell, while a blank value, at the end of this test, leaves it
    // alone.
    type("\"   ");
    press(DOSKey::enter());
    EXPECT_EQ(state.cells.count("A1"), 0u);
    state.cells["A1"] = QLCell::makeNum(3);
    type("77");
    press(DOSKey::escape());
    EXPECT_EQ(state.cells.at("A1"), QLCell::makeNum(3));
    // An entry emptied by hand changes nothing.
    press('7');
    state.ui.input = "  ";
    press(DOSKey::enter());
    EXPECT_EQ(state.cells.at("A1"), QLCell::makeNum(3));
}

TEST_F(AbacusProgramTest, TheDemonstrationSheetLoadsAndShowsItsStatus) {
    loadAccounts();
    EXPECT_EQ(host.whirrs, std::vector<int>{1500});
    EXPECT_EQ(state.cells, qlAccountsSheet());
    EXPECT_EQ(state.ui.file, "accounts_aba");
    press(DOSExtendedKey::right);
    press(DOSExtendedKey::down);
    press(DOSExtendedKey::down);
    press(DOSExtendedKey::down);
    press(DOSExtendedKey::down);
    const auto [first, second] = status();
    EXPECT_EQ(first, "B5  B3-B4 = 1100");
    EXPECT_EQ(second, "formula     used to G10     memory left 77%     accounts_aba");
}

TEST_F(AbacusProgramTest, StatusLinesByCellKind) {
    state.cells = qlAccountsSheet();
    const std::pair<AbRef, const char*> cases[] = {
        {{0, 1}, "A1  \"ACCOUNTS"},
        {{1, 3}, "B3  4200"},
        {{7, 7}, "H7  "},
        {{1, 7}, "B7  sum(B3:G3) = 30250"},
    };
    for (auto [ref, line] : cases) {
        state.col = ref.col;
        state.row = ref.row;
        EXPECT_EQ(status().first, line);
    }
    state.col = 0;
    state.row = 1;
    EXPECT_EQ(status().second.substr(0, 12), "text        ");
    state.row = 3;
    state.col = 1;
    EXPECT_EQ(status().second.substr(0, 12), "numeric     ");
}

TEST_F(AbacusProgramTest, ZapClearsAfterEnterAndAnyOtherKeyCancels) {
    loadAccounts();
    press(DOSExtendedKey::f3);
    press('z');
    EXPECT_EQ(psInputText(state.ui), "Zap: ENTER clears the grid, ESC cancels");
    press(DOSKey::escape());
    EXPECT_EQ(state.cells.size(), 37u);
    EXPECT_EQ(state.ui.message, "");
    // Moves the cursor and scrolls the window first, so that the return of both to the start can
    // be seen.
    abacusMove(state, 20, 30);
    press(DOSExtendedKey::f3);
    press('Z');
    press(DOSKey::enter());
    EXPECT_TRUE(state.cells.empty());
    EXPECT_EQ(state.col, 0);
    EXPECT_EQ(state.left, 0);
    EXPECT_EQ(state.top, 1);
    // The name of the loaded file is gone too, which leaves the line ending in blanks. An empty
    // sheet still counts as used to A1.
    EXPECT_EQ(status().second, "empty       used to A1     memory left 86%     ");
}

TEST_F(AbacusProgramTest, QuitEndsOnlyAfterEnter) {
    press(DOSExtendedKey::f3);
    EXPECT_FALSE(press('q'));
    EXPECT_EQ(psInputText(state.ui), "Quit: ENTER leaves Abacus, ESC stays");
    // The x only cancels: had it also been handled as an idle key, it would have opened a formula
    // entry.
    EXPECT_FALSE(press('x'));
    EXPECT_EQ(state.ui.mode, PsMode::idle());
    press(DOSExtendedKey::f3);
    press('Q');
    EXPECT_TRUE(press(DOSKey::enter()));
}

TEST_F(AbacusProgramTest, MenuLettersAndKeys) {
    const std::pair<char, const char*> messages[] = {
        {'p', "Print: the printer is not responding"},
        {'c', "Not available in this version"},
        {'W', "Not available in this version"},
        {'1', "Not available in this version"},
    };
    for (auto [c, message] : messages) {
        press(DOSExtendedKey::f3);
        EXPECT_EQ(psInputText(state.ui), "COMMAND");
        press(c);
        EXPECT_EQ(state.ui.message, message) << c;
        EXPECT_EQ(state.ui.mode, PsMode::idle());
        press(DOSExtendedKey::up); // the next idle key clears the message
        EXPECT_EQ(state.ui.message, "");
    }
    press(DOSExtendedKey::f3);
    press('h');
    press(DOSExtendedKey::f3);
    press(DOSExtendedKey::f1);
    press(DOSExtendedKey::f1);
    // One panel each for h in the menu, F1 in the menu, and the last F1.
    EXPECT_EQ(host.helpShown.size(), 3u);
    EXPECT_EQ(host.helpShown[0], AbacusTexts::help());
    press(DOSExtendedKey::f3);
    press(DOSKey::enter());
    EXPECT_EQ(state.ui.mode, PsMode::idle());
    press(DOSExtendedKey::f4);
    EXPECT_EQ(state.ui.message, "Not available in this version");
    press(DOSExtendedKey::f2);
    EXPECT_FALSE(state.ui.showControl);
    press(DOSExtendedKey::f2);
    EXPECT_TRUE(state.ui.showControl);
}

TEST_F(AbacusProgramTest, SaveNamesAndSectors) {
    state.cells["A1"] = QLCell::makeNum(1);
    press(DOSExtendedKey::f3);
    press('s');
    EXPECT_EQ(psInputText(state.ui), "file> sheet_aba");
    type("Sheet1");
    press(DOSKey::enter());
    ASSERT_TRUE(host.cart.findFile("sheet1_aba"));
    EXPECT_EQ(host.cart.files.back().name, "sheet1_aba");
    EXPECT_EQ(host.cart.free, 93);
    EXPECT_EQ(state.ui.file, "sheet1_aba");
    press(DOSExtendedKey::f3);
    press('s');
    // After a save the sheet takes the file's name, which is proposed next time in place of
    // sheet_aba.
    EXPECT_EQ(psInputText(state.ui), "file> sheet1_aba");
    press(DOSKey::escape());

    // Replacing the demonstration file costs nothing, even on a full cartridge.
    host.cart.free = 0;
    press(DOSExtendedKey::f3);
    press('s');
    type(" ACCOUNTS_aba ");
    press(DOSKey::enter());
    const auto i = host.cart.findFile("accounts_aba");
    ASSERT_TRUE(i);
    // The file is replaced where it stands, still sixth in the cartridge, so no sectors are
    // needed. The blanks and capitals of the answer do not matter.
    EXPECT_EQ(*i, 5u);
    EXPECT_EQ(*host.cart.files[*i].content.as<QLCartContent::Abacus>(), QLCartContent::Abacus{state.cells});
    EXPECT_EQ(host.cart.free, 0);

    host.whirrs.clear();
    press(DOSExtendedKey::f3);
    press('s');
    type("new");
    press(DOSKey::enter());
    EXPECT_EQ(state.ui.message, "Drive full");
    EXPECT_TRUE(host.whirrs.empty()); // refused at once, without the drive
    EXPECT_FALSE(host.cart.findFile("new_aba"));
    // A refused save must not change the name of the sheet.
    EXPECT_EQ(state.ui.file, "accounts_aba");
}

TEST_F(AbacusProgramTest, LoadRefusesWhatIsNoSheet) {
    state.cells["C3"] = QLCell::makeNum(9);
    for (const char* answer : {"chart_grf", "demo_bas", "nothing"}) {
        press(DOSExtendedKey::f3);
        press('L');
        type(answer);
        press(DOSKey::enter());
        // chart_grf and demo_bas are on the cartridge, but a name without the ending gets _aba
        // added, so the search is for chart_grf_aba. The sheet in memory stays untouched.
        EXPECT_EQ(state.ui.message, std::string("File not found: ") + answer + "_aba");
        EXPECT_EQ(state.cells.size(), 1u);
    }
    // The ending is not added twice.
    press(DOSExtendedKey::f3);
    press('L');
    type("Accounts");
    press(DOSKey::enter());
    EXPECT_EQ(state.cells, qlAccountsSheet());
}

// The ghost's keys: load, six right, two down, type 6400.
TEST_F(AbacusProgramTest, TheGhostsChangeShowsInTheProfitRow) {
    loadAccounts();
    for (int i = 0; i < 6; ++i)
        press(DOSExtendedKey::right);
    press(DOSExtendedKey::down);
    press(DOSExtendedKey::down);
    EXPECT_EQ(abCellName(state.col, state.row), "G3");
    type("6400");
    press(DOSKey::enter());
    // G3 was 6100, so the new figure adds 300: the profit goes from 2200 to 2500 and the row sum
    // in B7 from 30250 to 30550.
    EXPECT_EQ(shown("G5"), "2500");
    EXPECT_EQ(shown("B7"), "30550");
}

TEST_F(AbacusProgramTest, ControlBoxesFollowTheMode) {
    // One digit per control box, 1 where it is lit, so a string such as 010 also proves that the
    // others are dark.
    auto lit = [&] {
        std::string s;
        for (const auto& box : abacusBoxes(state))
            s += box.highlighted ? '1' : '0';
        return s;
    };
    EXPECT_EQ(lit(), "100");
    press('5');
    EXPECT_EQ(lit(), "010");
    press(DOSKey::escape());
    press('"');
    EXPECT_EQ(lit(), "001");
    press(DOSKey::escape());
    press(DOSExtendedKey::f3);
    EXPECT_EQ(lit(), "100");
    EXPECT_EQ(abacusBoxes(state)[2].second, "type \" then");
    EXPECT_EQ(abacusBoxes(state)[2].second.size(), 11u);
}

TEST_F(AbacusProgramTest, MemoryFigure) {
    // The figure starts at 86 and falls by one for each four full cells, but not below 40: 37
    // cells take off 9 and give 77, 187 take off 46 and give 40, and 188 would give 39.
    const std::pair<int, int> cases[] = {{0, 86},   {37, 77}, {187, 40}, {188, 40},
                                         {400, 40}, {3, 86},  {4, 85}};
    for (auto [n, left] : cases) {
        QLSheet cells;
        for (int i = 0; i < n; ++i)
            cells[abCellName(i % 64, i / 64 + 1)] = QLCell::makeNum(i);
        EXPECT_EQ(abacusMemoryLeft(cells), left) << n;
    }
    // Column and row are taken separately: C from C2 and 9 from A9. The cell C9 itself need not
    // exist.
    EXPECT_EQ(abacusExtent({{"C2", QLCell::makeNum(1)}, {"A9", QLCell::makeNum(1)}}), "C9");
}

} // namespace
