// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TurboPascalDemo.hpp"
#include "machine/test_boot_support.hpp"

namespace {

using boot_test::Machine;

// Reads columns from and to inclusive, counted from 1. The bytes are code page 437 and are
// converted together at the end, so frame characters can be compared with UTF-8 text in the tests.
// Most tests book such looks at fixed virtual times, then start the demonstration or one of its
// stages, which returns only when it is done.
std::string rowText(DOSScreen& screen, int row, int from = 1, int to = 80) {
    std::string bytes;
    for (int c = from; c <= to; ++c)
        bytes += static_cast<char>(screen.getCell(c, row).character);
    return Cp437::toUtf8(bytes);
}

// Characters typed into the edit area so far.
int typedCharacters(DOSScreen& screen) {
    // A blank counts as nothing, whether typed or never written, so the number can stand still
    // while the typing goes on. The ranges leave out the window's frame.
    int n = 0;
    for (int row = 3; row <= 22; ++row)
        for (int col = 2; col <= 78; ++col)
            n += screen.getCell(col, row).character != ' ';
    return n;
}

// The screen the demonstration leaves behind: blanks in 7/0, cursor home and visible.
void expectPromptScreen(Machine& m) {
    const DOSTextSnapshot snap = m.screen.snapshot();
    // The assertion leaves this helper at the first wrong cell, which gives one message instead of
    // one for each cell of the screen.
    for (const auto& row : snap.cells)
        for (const DOSCell& cell : row)
            ASSERT_EQ(cell, DOSCell{});
    EXPECT_EQ(snap.cursorX, 1);
    EXPECT_EQ(snap.cursorY, 1);
    EXPECT_TRUE(snap.cursorVisible);
    EXPECT_EQ(m.screen.textattr(), 7);
}

TEST(TurboPascalDemo, CheckAbortTakesKeysUpToTheFirstEscape) {
    Machine m;
    TurboPascalDemo demo(m.logic.guestContext());
    m.keyboard.inject(DOSKey::ch('a'));
    m.keyboard.inject(DOSKey::escape());
    m.keyboard.inject(DOSKey::ch('b'));
    // The check reads keys until it meets Escape and takes that one too. The b behind it stays for
    // the next reader.
    EXPECT_TRUE(demo.tpCheckAbort());
    ASSERT_EQ(m.keyboard.count(), 1u);
    EXPECT_EQ(m.keyboard.tryReadkey(), DOSKey::ch('b'));

    m.keyboard.inject(DOSKey::ch('a'));
    m.keyboard.inject(DOSKey::enter());
    m.keyboard.inject(DOSKey::ext(DOSExtendedKey::f10));
    // Without an Escape all waiting keys are used up, Enter and function keys included, and the
    // answer is no.
    EXPECT_FALSE(demo.tpCheckAbort());
    EXPECT_EQ(m.keyboard.count(), 0u);
}

TEST(TurboPascalDemo, AtWarpNineItRunsThroughAtOnce) {
    Machine m;
    m.logic.runSettings().warpFactor = 9;
    // Yellow text and a hidden cursor make it visible that the demonstration puts both back, even
    // when it takes no time.
    m.screen.textcolor(14);
    m.screen.cursoroff();
    m.logic.shell().runTurboPascalDemo();
    EXPECT_EQ(m.nowMs(), 0);
    // Cutting all waits short by warp must not leave the mark of an interrupted delay for what
    // runs next.
    EXPECT_FALSE(m.logic.delayInterrupted());
    expectPromptScreen(m);
}

TEST(TurboPascalDemo, TheWholeRunAndItsBlackScreen) {
    long long total = 0;
    {
        Machine m;
        // Either of these two would end the demonstration early if it survived the start, and the
        // total below would then fall short of 28 s.
        m.logic.delayInterrupted() = true;   // left over from a ghost run: cleared
        m.keyboard.inject(DOSKey::escape()); // typed before the start: emptied away
        m.logic.shell().runTurboPascalDemo();
        total = m.nowMs();
        expectPromptScreen(m);
    }
    // Nominal timing: about 33 s at warp 1.
    EXPECT_GT(total, 28000);
    EXPECT_LT(total, 40000);

    // The same seed gives the same run: look just before and inside the last 900 ms.
    Machine m;
    std::string status;
    DOSTextSnapshot black{};
    bool cursorOffAtStart = false;
    m.at(350, [&] { cursorOffAtStart = !m.screen.cursorVisible(); });
    // At 950 ms before the end the status line still shows the program running; 850 ms before the
    // end the screen is already black. The change thus lies at the start of the last 900 ms.
    m.at(total - 950, [&] { status = rowText(m.screen, 25, 13, 22); });
    m.at(total - 850, [&] { black = m.screen.snapshot(); });
    m.logic.shell().runTurboPascalDemo();
    // An equal end time confirms that the second run took the same course, without which looks
    // counted back from the total would mean nothing.
    EXPECT_EQ(m.nowMs(), total);
    EXPECT_TRUE(cursorOffAtStart);
    EXPECT_EQ(status, "Running...");
    for (const auto& row : black.cells)
        for (const DOSCell& cell : row)
            ASSERT_EQ(cell, DOSCell{});
    EXPECT_NE(black.cursorY, 1); // not yet cleared for the prompt
}

TEST(TurboPascalDemo, EscapeWhileTheFileMenuIsOpenEndsAfterItsWait) {
    Machine m;
    std::string menuRow;
    m.at(1000, [&] {
        menuRow = rowText(m.screen, 4, 4, 23);
        // Pressed 300 ms into the menu's wait. The key is looked at only when that wait is over,
        // so the run ends at 700 + 1200 ms rather than at 1000.
        m.keyboard.inject(DOSKey::escape());
    });
    m.logic.shell().runTurboPascalDemo();
    EXPECT_EQ(menuRow, "│ New              │");
    EXPECT_EQ(m.nowMs(), 1900); // 700 ms of the desktop, 1200 ms of the menu
    expectPromptScreen(m);
}

// The host's stop, called from the demo's own wait: delays are cut, the keys flushed.
TEST(TurboPascalDemo, AStopRequestEndsItAtTheNextCheck) {
    Machine m;
    m.at(5000, [&] { m.logic.stop(); });
    m.logic.shell().runTurboPascalDemo();
    EXPECT_EQ(m.nowMs(), 5200); // stop()'s own 200 ms, and not a step more
    expectPromptScreen(m);
}

TEST(TurboPascalDemo, EscapeDuringTheTypingStopsAfterAtMostOneMoreCharacter) {
    // Three moments, so that the key arrives at different places of the typing and not just at its
    // beginning.
    for (const long long when : {300LL, 2500LL, 9000LL}) {
        Machine m;
        TurboPascalDemo demo(m.logic.guestContext());
        // tpTypeSource types into the window that tpDrawIDE has drawn, so the drawing has to come
        // first, here and in the tests below.
        demo.ide().tpDrawIDE();
        int before = -1;
        m.at(when, [&] {
            before = typedCharacters(m.screen);
            m.keyboard.inject(DOSKey::escape());
        });
        EXPECT_EQ(demo.tpTypeSource(), TPResult::aborted) << when;
        const int after = typedCharacters(m.screen);
        EXPECT_GT(before, 0) << when;
        EXPECT_GE(after, before) << when;
        // The key may fall into the pause before a character that is already due. One more may
        // appear, a second would mean a missed check.
        EXPECT_LE(after, before + 1) << when;
    }
}

// Keys other than Escape are thrown away; with the same seed the typing ends the same way.
TEST(TurboPascalDemo, TypingEndsOnTheLastLinesAndIgnoresOtherKeys) {
    // Runs the typing on a machine of its own and hands back the final screen, so the run with
    // keys can be compared cell by cell with the one without.
    auto typeAll = [](bool withKeys) {
        Machine m;
        TurboPascalDemo demo(m.logic.guestContext());
        demo.ide().tpDrawIDE();
        if (withKeys) {
            m.keyAt(500, DOSKey::ch('x'));
            m.keyAt(4000, DOSKey::enter());
            m.keyAt(9000, DOSKey::ext(DOSExtendedKey::f10));
            // Ctrl-C is among the ignored keys: the typing must still report that it was
            // completed.
            m.keyAt(15000, DOSKey::ctrlC());
        }
        EXPECT_EQ(demo.tpTypeSource(), TPResult::completed);
        EXPECT_EQ(m.keyboard.count(), 0u);
        return m.screen.snapshot();
    };
    const DOSTextSnapshot quiet = typeAll(false);
    const DOSTextSnapshot busy = typeAll(true);
    EXPECT_EQ(busy.cells, quiet.cells);

    // Every line past the twentieth scrolled the area up: lines 7 to 25 stand on rows 3 to 21.
    const auto& source = tpPelmSource();
    for (int row = 3; row <= 21; ++row) {
        std::string shown;
        for (int c = 2; c <= 78; ++c)
            shown += static_cast<char>(quiet.cells[row - 1][c - 1].character);
        // The rest of each row is blank padding that the source line doesn't have.
        while (!shown.empty() && shown.back() == ' ')
            shown.pop_back();
        EXPECT_EQ(shown, source[static_cast<std::size_t>(row + 3)]) << row;
        EXPECT_EQ(quiet.cells[row - 1][1].foreground, TurboPascalScreen::tpColor(source[row + 3]));
    }
    std::string bottom;
    for (int c = 1; c <= 8; ++c)
        bottom += static_cast<char>(quiet.cells[22][c - 1].character);
    EXPECT_EQ(Cp437::toUtf8(bottom), "╚═ 25:5 ");
    EXPECT_EQ(quiet.cells[20][79].character, 219); // thumb on row 21
    // The cursor waits at the start of row 22, the empty one below the last line.
    EXPECT_EQ(quiet.cursorX, 2);
    EXPECT_EQ(quiet.cursorY, 22);
    EXPECT_TRUE(quiet.cursorVisible);
}

TEST(TurboPascalDemo, CompileCountersRunThroughTheUnits) {
    Machine m;
    TurboPascalDemo demo(m.logic.guestContext());
    demo.ide().tpDrawIDE();
    std::vector<std::string> lines, totals;
    auto look = [&] {
        lines.push_back(rowText(m.screen, 13, 17, 64));
        totals.push_back(rowText(m.screen, 14, 17, 64));
    };
    // Each unit: nine counter steps of 40 ms, then 150 ms.
    for (int step = 0; step < 9; ++step)
        m.at(20 + 40 * step, look);
    // The last counter step of the fourth unit: three whole units of 9 * 40 + 150 = 510 ms, then
    // eight steps.
    m.at(3 * 510 + 8 * 40 + 20, look);
    std::string unitRow, doneRow, message;
    // 20 ms into the second unit, when its name has replaced the first one's.
    m.at(530, [&] { unitRow = rowText(m.screen, 11, 17, 40); });
    // The four units end at 2040 ms, so this look finds the success message, which stays for 2000
    // ms.
    m.at(2100, [&] {
        doneRow = rowText(m.screen, 11, 17, 40);
        look();
        message = rowText(m.screen, 16, 17, 64);
    });
    // False means that no abort was asked for, so the units and the final wait ran in full.
    EXPECT_FALSE(demo.tpCompile());
    EXPECT_EQ(m.nowMs(), 4 * 510 + 2000);

    // Steps of 51 lines, with the ninth cut to the unit's length: 8 * 51 = 408, then 412 and not
    // 459.
    const int firstUnit[9] = {51, 102, 153, 204, 255, 306, 357, 408, 412};
    // Nine looks at the first unit, one at the fourth and one at the end. The number has to be
    // right before the indexes below are used.
    ASSERT_EQ(lines.size(), 11u);
    for (int i = 0; i < 9; ++i) {
        char want[64];
        std::snprintf(want, sizeof want, " Destination: Memory      Line number:     %4d ", firstUnit[i]);
        EXPECT_EQ(lines[static_cast<std::size_t>(i)], want);
        std::snprintf(want, sizeof want, " Free memory:  362K       Total lines:     %4d ", firstUnit[i]);
        EXPECT_EQ(totals[static_cast<std::size_t>(i)], want);
    }
    // The line number starts again with each unit while the total runs on over all four. In the
    // first unit the two are still equal.
    EXPECT_EQ(lines[9], " Destination: Memory      Line number:      987 ");
    EXPECT_EQ(totals[9], " Free memory:  362K       Total lines:     1842 ");
    EXPECT_EQ(unitRow, " Compiling: UTIL.PAS    ");
    EXPECT_EQ(doneRow, " Done.                  ");
    // At the end the line number goes back to 0 and the total keeps its value.
    EXPECT_EQ(lines[10], " Destination: Memory      Line number:        0 ");
    EXPECT_EQ(totals[10], " Free memory:  362K       Total lines:     1842 ");
    EXPECT_EQ(message, "       Compile successful: Press any key        ");
    EXPECT_EQ(rowText(m.screen, 8, 2, 46), tpPelmSource()[10]); // the source repainted over the dialog
}

TEST(TurboPascalDemo, SoundsFollowTheSwitches) {
    const struct {
        // A sound needs both the general switch and the effect's own, so the cases turn off one at
        // a time.
        bool soundOn, effectOn, heard;
    } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}};
    for (const auto& c : cases) {
        Machine m;
        auto out = m.attachSound();
        m.logic.runSettings().soundEnabled = c.soundOn;
        m.logic.runSettings().soundEffects[SoundEffect::dosTurboPascal] = c.effectOn;
        TurboPascalDemo demo(m.logic.guestContext());
        std::size_t compileTone = 0;
        // 20 ms into the first unit: its 80 Hz tone of 12 ms has been requested.
        m.at(20, [&] {
            // 2000 samples are about 45 ms, enough for the whole 12 ms tone, which is 529 samples
            // at 44.1 kHz.
            const auto pcm = out->pull(2000);
            for (float s : pcm)
                compileTone += s != 0.0f;
        });
        demo.tpCompile();
        EXPECT_EQ(compileTone, c.heard ? 529u : 0u) << c.soundOn << c.effectOn;
        if (!c.heard) {
            // With a switch off the output isn't even started, which is more than playing silence.
            EXPECT_EQ(out->starts(), 0) << c.soundOn << c.effectOn;
        }
    }
}

} // namespace
