// SPDX-License-Identifier: GPL-2.0-or-later
// The monitor's script driven by hand: every wake-up it asks for is granted at once.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "CRTDemo.hpp"
#include "CRTTubeEffect.hpp"

namespace {

// Columns and rows count from 1. Trailing blanks are cut, so expected strings leave out the
// padding to column 80 and a blank row compares equal to "".
std::string row(DOSScreen& screen, int r) {
    std::string text;
    for (int c = 1; c <= 80; ++c)
        text += static_cast<char>(screen.getCell(c, r).character);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Searches from the top and compares only the beginning of each row, so the first match wins. A
// test that cares about the rest of the line has to compare row() afterwards.
std::optional<int> findRow(DOSScreen& screen, const std::string& start) {
    for (int r = 1; r <= 25; ++r)
        if (row(screen, r).rfind(start, 0) == 0) return r;
    return std::nullopt;
}

// Takes the place of the timer: a wake-up request merely stores its delay in pending, and the test
// decides when it is granted. The callbacks capture this, so a copied Harness would still write to
// the original's members. demo stands last so that the members its callbacks use are constructed
// before it and destroyed after it.
struct Harness {
    DOSScreen screen;
    std::optional<double> pending;
    double elapsed = 0;
    bool visible = true;
    bool reduced = false;
    int frames = 0;
    CRTDemo demo{screen,
                 {[this](double ms) { pending = ms; }, [this] { return visible; }, [this] { return reduced; },
                  [this] { ++frames; }},
                 42};

    // Grants one wake-up without real waiting. False means that nothing was asked for, as after a
    // job that has ended.
    bool step() {
        if (!pending) return false;
        elapsed += *pending;
        // Cleared before wake(), because the script asks for its next delay from inside that call.
        // Clearing afterwards would throw the new request away and the run would stop here.
        pending.reset();
        demo.wake();
        return true;
    }
    // Tests the condition before each step, so one that already holds costs no wake-up. It gives
    // up when the script asks for no more, and limit ends a script that never gets there. The
    // check after the loop covers a condition met by the very last step.
    bool runUntil(const std::function<bool()>& done, int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            if (!step()) return false;
        }
        return done();
    }
};

} // namespace

TEST(CRTDemo, NeighbourIsTheKeyToTheLeftOrRightAtTheRowStart) {
    // The left key is preferred: E gives W and P gives O. Q, A and Z start their rows and have
    // nothing to the left, so they give the key to the right. Digits, blanks and small letters
    // come back unchanged.
    const std::pair<char, char> cases[] = {{'Q', 'W'}, {'A', 'S'}, {'Z', 'X'}, {'P', 'O'}, {'L', 'K'},
                                           {'M', 'N'}, {'E', 'W'}, {'1', '1'}, {' ', ' '}, {'r', 'r'}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CRTDemo::neighbor(in), out) << in;
}

TEST(CRTDemo, ListingsKeepTheirColumns) {
    const auto& dir = CRTDemo::dirListing();
    ASSERT_EQ(dir.size(), 11u);
    // The first four lines are the heading and have no fixed width; the seven from index 4 on must
    // be 38 characters each.
    for (std::size_t i = 4; i < dir.size(); ++i)
        EXPECT_EQ(dir[i].size(), 38u) << dir[i];
    EXPECT_EQ(dir[2], " Directory of C:\\");
    EXPECT_EQ(CRTDemo::memListing().size(), 6u);
}

TEST(CRTDemo, ReducedMotionShowsSelfTestVerAndDirAtOnceThenEnds) {
    Harness h;
    h.reduced = true;
    h.demo.startDemo();
    // Nothing is pending because the whole output was written inside startDemo(). The finished job
    // is still held, so hasJob() and running() differ here.
    EXPECT_FALSE(h.pending);
    EXPECT_TRUE(h.demo.hasJob());
    EXPECT_FALSE(h.demo.running());
    EXPECT_EQ(h.frames, 1);
    EXPECT_FALSE(h.screen.cursorVisible());
    EXPECT_EQ(row(h.screen, 1), "Pelmora v2.06 loaded. Welcome, traveller.");
    EXPECT_EQ(h.screen.getCell(1, 1).foreground, 14);
    EXPECT_EQ(row(h.screen, 3), "C:\\>VER");
    EXPECT_EQ(row(h.screen, 5), "MS-DOS Version 4.00");
    EXPECT_EQ(row(h.screen, 7), "C:\\>DIR");
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(row(h.screen, 8 + i), CRTDemo::dirListing()[i]);
    EXPECT_EQ(row(h.screen, 20), "");
    EXPECT_EQ(h.screen.wherey(), 20);
}

TEST(CRTDemo, MemoryCountEndsAt32768WithWhiteOk) {
    Harness h;
    h.demo.startDemo();
    // startDemo() writes the first page itself, before any wake-up is granted. The number is
    // right-aligned to end in column 22, so a growing count stays in place.
    EXPECT_EQ(row(h.screen, 6), "  Memory Test :      0K");
    // The line that follows the count is awaited, so the final number and its OK are already on
    // the screen.
    ASSERT_TRUE(h.runUntil([&] { return findRow(h.screen, "  Award Plug").has_value(); }));
    EXPECT_EQ(row(h.screen, 6), "  Memory Test :  32768K OK");
    // Column 25 is the O of OK, after the K in column 23 and a blank; column 3 is the M of Memory.
    EXPECT_EQ(h.screen.getCell(25, 6).foreground, 15);
    EXPECT_EQ(h.screen.getCell(3, 6).foreground, 7);
}

TEST(CRTDemo, FormatRewritesItsPercentLineInPlace) {
    Harness h;
    h.demo.startDemo();
    ASSERT_TRUE(h.runUntil([&] { return findRow(h.screen, "Format complete.").has_value(); }));
    EXPECT_TRUE(findRow(h.screen, "Proceed with Format (Y/N)?Y"));
    const auto percent = findRow(h.screen, "100 percent completed.");
    ASSERT_TRUE(percent);
    // The search matched just the beginning; the whole row shows that no remains of earlier text
    // follow it.
    EXPECT_EQ(row(h.screen, *percent), "100 percent completed.");
    // An earlier percentage still on the screen would mean that each step took a new row instead
    // of overwriting the last.
    EXPECT_FALSE(findRow(h.screen, " 95 percent"));
}

TEST(CRTDemo, TheFormatJokeSparesTheComputerItRunsOn) {
    Harness h;
    h.demo.startDemo();
    ASSERT_TRUE(h.runUntil([&] { return findRow(h.screen, "Just kidding.").has_value(); }));
    const auto joke = findRow(h.screen, "Just kidding.");
    EXPECT_EQ(row(h.screen, *joke), "Just kidding. Your computer is fine.");
    EXPECT_EQ(h.screen.getCell(1, *joke).foreground, 14);
}

TEST(CRTDemo, LinuxBootColoursOnlyOkAndThePrompts) {
    Harness h;
    h.demo.startDemo();
    ASSERT_TRUE(h.runUntil([&] { return row(h.screen, 11) == "root@pelmora:~# boot dos"; }));
    EXPECT_EQ(row(h.screen, 1), "[  OK  ] Started Journal Service.");
    EXPECT_EQ(row(h.screen, 4), "[  OK  ] Reached target Simulated Productivity.");
    EXPECT_EQ(h.screen.getCell(1, 1).foreground, 7);
    // Column 4 is the O inside the brackets, column 1 the bracket itself and column 10 the first
    // letter of the message.
    EXPECT_EQ(h.screen.getCell(4, 1).foreground, 10);
    EXPECT_EQ(h.screen.getCell(10, 1).foreground, 7);
    EXPECT_EQ(row(h.screen, 6), "Debian GNU/Linux 12 pelmora tty1");
    EXPECT_EQ(row(h.screen, 8), "pelmora login: root");
    EXPECT_EQ(row(h.screen, 9), "root@pelmora:~# uname -a");
    EXPECT_EQ(h.screen.getCell(1, 9).foreground, 10);
    // The prompt with its blank fills columns 1 to 16, so column 17 is the first typed letter.
    EXPECT_EQ(h.screen.getCell(17, 9).foreground, 7);
    EXPECT_EQ(row(h.screen, 10), "Linux pelmora 6.1.0-vorn #1 SMP x86_64 GNU/Linux");
    // The next pass starts over with the self-test on a cleared screen.
    ASSERT_TRUE(h.runUntil([&] { return row(h.screen, 1).rfind("  AWARD", 0) == 0; }));
}

TEST(CRTDemo, HoldsWhileHiddenAndGoesOnWithinAQuarterSecond) {
    Harness h;
    h.demo.startDemo();
    ASSERT_EQ(h.pending, 45);
    h.visible = false;
    const std::string before = row(h.screen, 6);
    // While hidden, each wake-up just asks for another in 250 ms and writes nothing.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(h.step());
        EXPECT_EQ(h.pending, 250);
        EXPECT_EQ(row(h.screen, 6), before);
    }
    h.visible = true;
    ASSERT_TRUE(h.step());
    // The hidden wake-ups did not advance the count: it goes from 0K to its first step.
    EXPECT_EQ(row(h.screen, 6), "  Memory Test :   2048K");
}

TEST(CRTDemo, CancelledJobWritesNothingMore) {
    Harness h;
    h.demo.startDemo();
    h.step();
    h.demo.cancel();
    EXPECT_FALSE(h.demo.hasJob());
    const std::string before = row(h.screen, 6);
    // Plays a timer that still fires after the cancel.
    h.demo.wake();
    EXPECT_EQ(row(h.screen, 6), before);
    // Starting again begins with a fresh self-test.
    h.pending.reset();
    h.demo.startDemo();
    EXPECT_EQ(row(h.screen, 6), "  Memory Test :      0K");
    // pending was emptied before the restart, so this delay comes from the new job and not from
    // the cancelled one.
    EXPECT_EQ(h.pending, 45);
}

TEST(CRTTubeEffect, SwitchOnKeyFrames) {
    const CRTTubeLook start = crtLook(CRTEffect::on, true, 0);
    EXPECT_DOUBLE_EQ(start.scaleX, 0.015);
    EXPECT_DOUBLE_EQ(start.scaleY, 0.006);
    EXPECT_DOUBLE_EQ(start.flash, 1);
    // The time is in seconds. At 0.225, 30 percent of 0.75, the line has its full width but is
    // still flat; the height then overshoots to 1.02 before it settles.
    const CRTTubeLook wide = crtLook(CRTEffect::on, true, 0.225);
    EXPECT_NEAR(wide.scaleX, 1, 1e-9);
    EXPECT_NEAR(wide.scaleY, 0.006, 1e-9);
    EXPECT_NEAR(crtLook(CRTEffect::on, true, 0.4875).scaleY, 1.02, 1e-9);
    EXPECT_EQ(crtLook(CRTEffect::on, true, 0.75), CRTTubeLook{});
}

TEST(CRTTubeEffect, SwitchOffCollapsesIntoAGlowingDot) {
    EXPECT_NEAR(crtLook(CRTEffect::off, false, 0).opacity, 1, 1e-9);
    EXPECT_NEAR(crtLook(CRTEffect::off, false, 0.2475).scaleY, 0.006, 1e-9);
    const CRTTubeLook gone = crtLook(CRTEffect::off, false, 0.55);
    EXPECT_NEAR(gone.opacity, 0, 1e-9);
    // 0.57 s, just after the picture has faded out at 0.55: the dot is at its brightest once the
    // picture is gone.
    const CRTTubeLook dot = crtLook(CRTEffect::off, false, 0.3 * 1.9);
    EXPECT_NEAR(dot.dotOpacity, 1, 1e-9);
    EXPECT_NEAR(dot.dotScale, 1.8, 1e-9);
    const CRTTubeLook rest = crtLook(CRTEffect::off, false, 1.9);
    EXPECT_EQ(rest.dotOpacity, 0);
    EXPECT_EQ(rest.opacity, 0);
}

TEST(CRTPager, HeadingsAreCapitalsOrBoxDrawingOnly) {
    // Digits, blanks and punctuation neither make nor spoil a heading. It needs a capital or a
    // box-drawing character, and one small letter, ß included, rules it out.
    const std::pair<std::u32string, bool> cases[] = {
        {U"CHAPTER 1: 1991", true},
        {U"  \u2550\u2550\u2554\u2550  ", true},
        {U"Chapter one", false},
        {U"1991-2026 ...", false},
        {U"", false},
        {U"STRA\u00DFE", false},
        {U"\u00C4RGER", true},
    };
    for (const auto& [line, heading] : cases)
        EXPECT_EQ(CRTDemo::isHeading(line), heading) << std::string(line.begin(), line.end());
}

TEST(CRTPager, CodePageMapping) {
    // The ellipsis becomes three full stops, so the result can be longer than the input; widths
    // must be measured after the conversion.
    EXPECT_EQ(CRTDemo::toCP437(U"K\u00E4se \u2014 \u201Cgut\u201D\u2026"), "K\x84se - \"gut\"...");
    EXPECT_EQ(CRTDemo::toCP437(U"\u2550\u2554\u2502"), "\xCD?\xB3");
    EXPECT_EQ(CRTDemo::toCP437(U"\u65E5"), "?");
}

TEST(CRTPager, WrapKeepsLongWordsWholeAndDropsBreakBlanks) {
    using V = std::vector<std::string>;
    // "aaa bbb" is exactly 7 characters and still fits.
    EXPECT_EQ(CRTDemo::wrap("aaa bbb ccc", 7), (V{"aaa bbb", "ccc"}));
    EXPECT_EQ(CRTDemo::wrap("abcdefghij x", 5), (V{"abcdefghij", "x"}));
    EXPECT_EQ(CRTDemo::wrap("  a", 5), (V{"a"}));
    EXPECT_EQ(CRTDemo::wrap("a  b", 10), (V{"a  b"}));
    // An empty line gives one empty piece, not none, so blank lines keep their row.
    EXPECT_EQ(CRTDemo::wrap("", 10), (V{""}));
}

TEST(CRTPager, SplitDropsOnlyTrailingBlankLines) {
    // \n, \r\n and a lone \r each end one line. The blank line after ONE stays, while the lines of
    // blanks and tabs at the end go.
    const auto lines = CRTDemo::splitHistory("ONE\n\ntwo\r\nthree\rfour\n  \n\t\n");
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (std::vector<std::u32string>{U"ONE", U"", U"two", U"three", U"four"}));
    // \xC3 opens a two-byte UTF-8 sequence that "(" cannot continue, so the whole text is refused.
    EXPECT_FALSE(CRTDemo::splitHistory("bad \xC3("));
}

namespace {
std::vector<std::u32string> numbered(int n) {
    std::vector<std::u32string> lines;
    for (int i = 1; i <= n; ++i) {
        const std::string s = "line " + std::to_string(i);
        lines.emplace_back(s.begin(), s.end());
    }
    return lines;
}
} // namespace

TEST(CRTPager, FullScreenWithoutMorePromptEndsOnRow25) {
    Harness h;
    // The command takes row 1 and 23 lines fill rows 2 to 24, which leaves row 25 for the closing
    // prompt. moreWaiting is raised at that prompt too, not just at "-- More --".
    h.demo.startHistory(numbered(23));
    ASSERT_TRUE(h.runUntil([&] { return h.demo.moreWaiting; }));
    EXPECT_EQ(row(h.screen, 1), "C:\\>TYPE HISTORY.TXT | MORE");
    EXPECT_EQ(row(h.screen, 24), "line 23");
    EXPECT_EQ(row(h.screen, 25), "C:\\>");
}

TEST(CRTPager, MorePromptWaitsForGoOnThenPagesOn) {
    Harness h;
    h.demo.startHistory(numbered(30));
    ASSERT_TRUE(h.runUntil([&] { return h.demo.moreWaiting; }));
    EXPECT_EQ(row(h.screen, 25), "-- More --");
    for (int i = 0; i < 10; ++i)
        h.step();
    EXPECT_TRUE(h.demo.moreWaiting);
    // The flag takes effect at the next wake-up, not when it is set.
    h.demo.moreGoOn = true;
    h.step();
    EXPECT_FALSE(h.demo.moreWaiting);
    EXPECT_EQ(row(h.screen, 25), "");
    EXPECT_EQ(row(h.screen, 24), "line 24");
    // The closing prompt gives up after 45 s by itself, and the demonstration follows.
    ASSERT_TRUE(h.runUntil([&] { return row(h.screen, 1).rfind("  AWARD", 0) == 0; }));
    EXPECT_FALSE(h.demo.moreWaiting);
}

TEST(CRTPager, CancelDuringPromptLowersTheFlag) {
    Harness h;
    h.demo.startHistory(numbered(30));
    ASSERT_TRUE(h.runUntil([&] { return h.demo.moreWaiting; }));
    h.demo.cancel();
    EXPECT_FALSE(h.demo.moreWaiting);
}

TEST(CRTDemo, ShippedHistoryFitsThePagerAndCodePage) {
    const auto& lines = CRTDemo::historyLines();
    ASSERT_GT(lines.size(), 23u) << "the bundle's pmhistory.txt is missing";
    int headings = 0;
    for (const auto& line : lines) {
        // An unmapped character turns into '?', which is what the search below looks for; the text
        // can therefore hold no real question mark either.
        const std::string text = CRTDemo::toCP437(line);
        // Every character has its code page form, and no line needs wrapping.
        EXPECT_EQ(text.find('?'), std::string::npos) << text;
        EXPECT_LE(text.size(), 78u) << text;
        headings += CRTDemo::isHeading(line);
    }
    EXPECT_GE(headings, 5);
    EXPECT_TRUE(CRTDemo::isHeading(lines.front()));
}
