// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <vector>

#include "Cp437.hpp"
#include "KeyboardNeighbors.hpp"
#include "test_typing_support.hpp"

namespace {

using namespace typing_test;
using KeyboardNeighbors::Layout;

// Keeps a test's layout from leaking into the next one.
struct LayoutScope {
    // The layout is shared by the whole process. The destructor sets QWERTY rather than the layout
    // found here, so scopes should not be nested.
    explicit LayoutScope(Layout l) { KeyboardNeighbors::setDetectedLayout(l); }
    ~LayoutScope() { KeyboardNeighbors::setDetectedLayout(Layout::qwerty); }
};

// A seed whose first draw from 0 to 9 is 6, so the first character typed with errors slips.
std::uint64_t seedThatSlipsFirst() {
    // Every seed gets a fresh source, so the draw tested is really its first. The search has no
    // upper limit, but about one seed in ten fits, and it returns the same seed on each run.
    for (std::uint64_t seed = 1;; ++seed) {
        RandomSource r(seed);
        if (r.uniformInt(0, 9) == 6) return seed;
    }
}

// An at sign prints nothing and costs two waits of a tenth: "a@@@b" gives eight, one for each
// letter and six for the three signs.
TEST(Typing, WithoutErrorsEveryCharacterTakesATenthAndAtSignsOnlyPause) {
    struct Case {
        const char* text;
        const char* shown;
        std::vector<long long> waits;
    };
    const Case cases[] = {
        {"", "", {}},
        {"dir", "dir", {100, 100, 100}},
        {"a@@@b", "ab", {100, 100, 100, 100, 100, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        Ghost m;
        std::vector<long long> waits;
        // The hook runs on each wait, so the list holds both the number and the length of the
        // pauses.
        m.clock.onWait = [&](Nanos d) { waits.push_back(ms(d)); };
        m.screen.gotoxy(1, 3);
        m.ghost().typeslow(c.text, false);
        EXPECT_EQ(m.row(3), c.shown) << c.text;
        EXPECT_EQ(waits, c.waits) << c.text;
        EXPECT_EQ(m.screen.wherex(), 1) << c.text;
        EXPECT_EQ(m.screen.wherey(), 4) << c.text; // the line was ended
    }
}

TEST(Typing, AKeyWaitingBeforeTheFirstCharacterTypesNothing) {
    Ghost m;
    m.screen.gotoxy(5, 3);
    m.keyboard.inject(DOSKey::ch('q'));
    int waits = 0;
    m.clock.onWait = [&](Nanos) { ++waits; };
    m.ghost().typeslow("dir", true);
    EXPECT_EQ(m.row(3), "");
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(m.screen.wherex(), 5);
    EXPECT_EQ(m.screen.wherey(), 3);
    // The key is still there to be read: typing only notices it and leaves it to whoever reads the
    // keyboard next.
    EXPECT_EQ(m.keyboard.tryReadkey(), DOSKey::ch('q'));
}

TEST(Typing, AKeyDuringTypingStopsTheLineUnended) {
    Ghost m;
    m.logic.autoMode()->setActive(true);
    m.screen.gotoxy(1, 3);
    m.clock.onWait = [&](Nanos) {
        // Strikes the key once, during the wait after the third letter. The keypressed test keeps
        // further waits from queuing a second one, which the count below would show.
        if (m.row(3) == "ech" && !m.keyboard.keypressed()) m.keyboard.inject(DOSKey::ch('q'));
    };
    m.ghost().typeslow("echo Hello World!", true);
    EXPECT_EQ(m.row(3), "ech");
    EXPECT_EQ(m.screen.wherey(), 3);
    EXPECT_TRUE(m.logic.delayInterrupted());
    EXPECT_EQ(m.keyboard.count(), 1u);
}

// Every slip shows a neighbour for a second, is blanked with the cursor back on its cell for
// half a second, and the right letter then takes the cell.
TEST(Typing, SlipsShowANeighbourForASecondAndAreCorrected) {
    // The letters accepted below are the QWERTY neighbours of d, so the layout is fixed first.
    LayoutScope qwerty(Layout::qwerty);
    Ghost m;
    // At one slip in ten letters, 60 of them give about six, and the line still fits on a row of
    // 80 columns.
    const std::string text(60, 'd');
    m.screen.gotoxy(1, 2);
    struct Seen {
        long long wait;
        std::string row;
        int x;
    };
    std::vector<Seen> seen;
    // Each wait is stored with the row and cursor as they stand at that moment; the screen itself
    // keeps no history.
    m.clock.onWait = [&](Nanos d) { seen.push_back({ms(d), m.row(2), m.screen.wherex()}); };
    m.ghost().typeslow(text, true);

    int slips = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const std::string& r = seen[i].row;
        // Trailing blanks are not part of a row, so a slip on the very first letter would leave it
        // empty while blanked. The test counts on a seed that does not slip there.
        ASSERT_FALSE(r.empty());
        const std::string before = r.substr(0, r.size() - 1);
        EXPECT_EQ(before, std::string(before.size(), 'd'));
        // Both a correctly typed letter and a blanked slip end in d here, hence the loose limit.
        // The blanked state is checked exactly from the slip before it.
        if (r.back() == 'd') {
            EXPECT_LE(seen[i].wait, 1000);
            continue;
        }
        ++slips;
        EXPECT_NE(std::string("ersfxc").find(r.back()), std::string::npos) << r;
        EXPECT_EQ(seen[i].wait, 1000);
        ASSERT_LT(i + 1, seen.size());
        EXPECT_EQ(seen[i + 1].wait, 500);
        // With "ddds" on the row at the slip, the next wait must show "ddd" and the cursor in
        // column 4.
        EXPECT_EQ(seen[i + 1].row, before);
        EXPECT_EQ(seen[i + 1].x, static_cast<int>(r.size())); // back on the slip's cell
    }
    EXPECT_GT(slips, 0);
    EXPECT_EQ(m.row(2), text);
}

// A slip written in the last column wraps the cursor (and on the bottom row scrolls the
// screen); it is still erased in the cell where it was written.
TEST(Typing, ASlipInTheLastColumnIsErasedWhereItWasWritten) {
    struct Case {
        int x, y;
        int slipX, slipY; // where the slip sits once written
        int finalY;       // the letter's row once the line has ended
    };
    // In the last case the slip scrolls the screen and so sits on row 24. The right letter goes
    // there too and wraps the cursor to row 25, where ending the line scrolls once more and moves
    // the letter to row 23.
    const Case cases[] = {{10, 5, 10, 5, 5}, {80, 5, 80, 5, 5}, {80, 25, 80, 24, 23}};
    for (const Case& c : cases) {
        Ghost m(seedThatSlipsFirst());
        m.screen.gotoxy(c.x, c.y);
        std::vector<DOSCell> shown, blanked;
        std::vector<std::pair<int, int>> cursorWhileBlank;
        int step = 0;
        // The first wait is the one with the slip showing, the second the one with its cell
        // blanked; later waits do not matter here.
        m.clock.onWait = [&](Nanos) {
            ++step;
            if (step == 1) shown.push_back(m.screen.getCell(c.slipX, c.slipY));
            if (step == 2) {
                blanked.push_back(m.screen.getCell(c.slipX, c.slipY));
                cursorWhileBlank.emplace_back(m.screen.wherex(), m.screen.wherey());
            }
        };
        m.ghost().typeslow("d", true);
        const std::string where = std::to_string(c.x) + "," + std::to_string(c.y);
        ASSERT_EQ(shown.size(), 1u) << where;
        EXPECT_NE(std::string("ersfxc").find(static_cast<char>(shown[0].character)), std::string::npos)
            << where;
        EXPECT_EQ(blanked[0].character, ' ') << where;
        EXPECT_EQ(cursorWhileBlank[0], std::make_pair(c.slipX, c.slipY)) << where;
        EXPECT_EQ(m.screen.getCell(c.slipX, c.finalY).character, 'd') << where;
        // Nothing of the slip is left anywhere.
        for (int r = 1; r <= 25; ++r)
            for (char ch : m.row(r))
                EXPECT_EQ(std::string("ersfxc").find(ch), std::string::npos) << where << " row " << r;
    }
}

// The text has 64 characters, enough to slip on and short enough for one row, so the whole result
// can be compared at once.
TEST(Typing, AtWarpNineTheLineIsWrittenAtOnceAndStillCorrect) {
    Ghost m;
    m.logic.runSettings().warpFactor = 9;
    int waits = 0;
    m.clock.onWait = [&](Nanos) { ++waits; };
    const std::string text = "copy c:\\autoexec.bat d:\\ and a longer tail of letters to slip on";
    m.screen.gotoxy(1, 1);
    m.ghost().typeslow(text, true);
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(m.row(1), text);
}

// Keys and picks are written here as the user sees them and compared as code page 437 bytes.
TEST(KeyboardNeighbors, APickIsOneOfTheNeighboursInTheCaseOfTheKey) {
    struct Case {
        const char* key;
        Layout layout;
        const char* picks; // every neighbour
    };
    // An empty list means that no pick is returned at all, as for ö on QWERTY, which lacks that
    // key.
    const Case cases[] = {
        {"d", Layout::qwerty, "ersfxc"}, {"H", Layout::qwerty, "YUGJBN"}, {"z", Layout::qwerty, "asx"},
        {"z", Layout::qwertz, "tugh"},   {"Ö", Layout::qwertz, "LÄPÜ"},   {"ü", Layout::qwertz, "pöä"},
        {"ß", Layout::qwertz, "p0"},     {"ö", Layout::qwerty, ""},       {"5", Layout::qwerty, ""},
        {"@", Layout::qwertz, ""},       {" ", Layout::qwerty, ""},
    };
    for (const Case& c : cases) {
        // In code page 437 each of these letters is one byte, while Ö takes two in UTF-8; the
        // lookup takes a single char.
        const std::string key = Cp437::fromUnicodeGlyphs(c.key), picks = Cp437::fromUnicodeGlyphs(c.picks);
        ASSERT_EQ(key.size(), 1u);
        RandomSource random(11);
        std::set<char> got;
        // With at most six neighbours, 300 draws practically cannot miss one, so the sets can be
        // compared for equality: a missing neighbour fails as well as a wrong one.
        for (int i = 0; i < 300; ++i)
            if (const auto n = KeyboardNeighbors::neighbor(key[0], c.layout, random)) got.insert(*n);
        EXPECT_EQ(got, std::set<char>(picks.begin(), picks.end())) << c.key;
    }
}

// The tables as printed for the user's keyboards: every key and its neighbours in order.
TEST(KeyboardNeighbors, TablesMatchTheKeyboards) {
    struct Case {
        Layout layout;
        const char* table; // UTF-8
    };
    const Case cases[] = {
        {Layout::qwerty,
         "q:wa a:qwsz w:qeas s:weadzx e:wrsd d:ersfxc r:etdf f:rtdgcv t:ryfg g:tyfhvb y:tugh "
         "h:yugjbn u:yihj j:uihknm i:uojk k:iojlm o:ipkl l:opk p:ol z:asx x:sdzc c:dfxv v:fgcb "
         "b:ghvn n:hjbm m:jkn"},
        {Layout::qwertz,
         "q:wa a:qwsy w:qeas s:weadyx e:wrsd d:ersfxc r:etdf f:rtdgcv t:rzfg g:tzfhvb z:tugh "
         "h:zugjbn u:zihj j:uihknm i:uojk k:iojlm o:ipkl l:opkö p:oülö ö:läpü ü:pöä ä:öü y:asx "
         "x:sdyc c:dfxv v:fgcb b:ghvn n:hjbm m:jkn ß:p0"},
    };
    for (const Case& c : cases) {
        std::istringstream entries(c.table);
        std::string entry;
        int count = 0;
        while (entries >> entry) {
            const std::string cells = Cp437::fromUnicodeGlyphs(entry);
            ASSERT_GE(cells.size(), 3u);
            ASSERT_EQ(cells[1], ':');
            // Compared as strings, so the order of the neighbours counts, not just which ones
            // there are.
            EXPECT_EQ(KeyboardNeighbors::neighbors(cells[0], c.layout), cells.substr(2)) << entry;
            ++count;
        }
        int keys = 0;
        // Asks for all 256 byte values, so a key that the program knows but the table lacks is
        // found too. Capitals must have no entry of their own, or the count would exceed the 26
        // keys of QWERTY and the 30 of QWERTZ.
        for (int b = 0; b < 256; ++b)
            if (!KeyboardNeighbors::neighbors(static_cast<char>(b), c.layout).empty()) ++keys;
        EXPECT_EQ(keys, count);
    }
}

// The two neighbour lists of z share no letter, so a slip taken from the wrong layout cannot pass
// by chance.
TEST(Typing, SlipsFollowTheDetectedLayout) {
    for (const auto& [layout, allowed] :
         {std::pair{Layout::qwerty, std::string("asx")}, std::pair{Layout::qwertz, std::string("tugh")}}) {
        LayoutScope scope(layout);
        Ghost m(seedThatSlipsFirst());
        char slip = 0;
        m.clock.onWait = [&](Nanos) {
            // Keeps what the cell showed at the first wait, which is the slip; by the end the
            // right letter has replaced it.
            if (!slip) slip = static_cast<char>(m.screen.getCell(1, 1).character);
        };
        m.screen.gotoxy(1, 1);
        m.ghost().typeslow("z", true);
        EXPECT_NE(allowed.find(slip), std::string::npos) << slip;
        EXPECT_EQ(m.row(1), "z");
    }
}

} // namespace
