// SPDX-License-Identifier: GPL-2.0-or-later
// The falling-blocks game run whole at the prompt, on virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "machine/test_boot_support.hpp"

namespace {

using boot_test::golden;
using boot_test::Machine;

// The screen text is searched for the box's title, so a test sees the end of a game as a player
// would. Several tests book this check every 50 ms of virtual time and drop pieces with the space
// bar until it answers true. A game's end is therefore noticed up to 50 ms late, and the time
// limits below allow for that.
bool showsGameOver(Machine& m) {
    return m.text().find("GAME OVER") != std::string::npos;
}

// The number shown at column 55 of a row.
long long shownNumber(Machine& m, int row) {
    // Ten cells are read and std::stoll stops at the first blank after the digits, so "36"
    // followed by spaces gives 36. With no digit there it throws, and the test fails.
    std::string digits;
    for (int col = 55; col < 65; ++col)
        digits += static_cast<char>(m.screen.getCell(col, row).character);
    return std::stoll(digits);
}

// The state each way out of the game must restore: an empty text screen, a visible cursor and
// attribute 7. Tests call it after the command has returned.
void expectTextPrompt(Machine& m) {
    const auto snap = m.screen.snapshot();
    EXPECT_EQ(m.text(), "");
    EXPECT_TRUE(snap.cursorVisible);
    EXPECT_FALSE(m.screen.pixelModeActive());
    EXPECT_EQ(m.screen.textattr(), 7);
}

TEST(RidevoreProgram, DrawsTheGameAndQuitsOnQ) {
    Machine m;
    std::string frame;
    // Looks and keys have to be booked before the command is started, because cmdRidevore returns
    // only when the game is over. The virtual clock then runs them at their times from within the
    // game's own waits.
    m.at(900, [&] { frame = m.text(); });
    m.keyAt(1000, DOSKey::ch('q'));
    m.logic.shell().cmdRidevore({});
    EXPECT_GE(m.nowMs(), 1000);
    EXPECT_LT(m.nowMs(), 1100);
    // Each well column is two characters wide, so ten columns fill the 20 between the borders, and
    // well row 0 is screen row 3. At 900 ms the J has fallen once and its top stands on screen row
    // 4.
    EXPECT_EQ(frame, golden(R"(
                                 V O R N T R I S
                             ╔════════════════════╗
                             ║                    ║   SCORE
                             ║      ██            ║   0
                             ║      ██████        ║
                             ║                    ║   LEVEL
                             ║                    ║   1
                             ║                    ║
                             ║                    ║   LINES
                             ║                    ║   0
                             ║                    ║
                             ║                    ║   NEXT
                             ║                    ║   ┌──────────┐
                             ║                    ║   │     ██   │
                             ║                    ║   │ ██████   │
                             ║                    ║   │          │
                             ║                    ║   │          │
                             ║                    ║   └──────────┘
                             ║                    ║
                             ║                    ║   LEFT/RIGHT Move
                             ║                    ║   DOWN       Soft drop
                             ║                    ║   UP         Rotate
                             ╚════════════════════╝   SPACE      Hard drop
                                                      P pause  Q quit
)"));
    expectTextPrompt(m);
}

// Between two steps of the falling piece the game writes nothing: the screen, and the view that
// redraws whatever is written to it, stay idle (the first piece falls a row each 800 ms).
TEST(RidevoreProgram, WritesNothingWhileNothingMoves) {
    Machine m;
    int changes = 0;
    bool counting = false;
    m.screen.setChangeHandler([&] {
        // Only writes inside the window count; drawing the first frame and clearing up at the end
        // are expected.
        if (counting) ++changes;
        m.screen.takeChanges(); // looked at: the next change is told too
    });
    std::string before, after;
    m.at(900, [&] {
        before = m.text();
        // Takes what the first frame and the fall at 800 ms have left pending, so that the very
        // next write would reach the handler.
        m.screen.takeChanges();
        counting = true;
    });
    // The window closes before the next fall, due at 1600 ms.
    m.at(1500, [&] {
        counting = false;
        after = m.text();
    });
    m.keyAt(1700, DOSKey::ch('q'));
    m.logic.shell().cmdRidevore({});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(after, before);
    // An empty screen would also stay unchanged, so the title proves that the game was being
    // shown.
    EXPECT_NE(before.find("V O R N T R I S"), std::string::npos);
}

TEST(RidevoreProgram, ColoursOfTheFrame) {
    Machine m;
    std::vector<DOSCell> seen;
    m.at(900, [&] {
        // In order: the title, the frame's corner, a label, the score, a block of the falling J,
        // an empty well cell above it, a block of the next piece and the help text. The J's blocks
        // must have colour 9 and the L's colour 6, as in the rules' colour table.
        for (auto [col, row] :
             {std::pair{34, 1}, {30, 2}, {55, 3}, {55, 4}, {37, 4}, {37, 3}, {61, 14}, {55, 20}})
            seen.push_back(m.screen.getCell(col, row));
    });
    // Escape leaves the game just as Q does.
    m.keyAt(1000, DOSKey::escape());
    m.logic.shell().cmdRidevore({});
    const std::vector<DOSCell> expected = {{'V', 14, 0}, {201, 7, 0}, {'S', 7, 0}, {'0', 15, 0},
                                           {219, 9, 0},  {32, 0, 0},  {219, 6, 0}, {'L', 8, 0}};
    EXPECT_EQ(seen, expected);
}

TEST(RidevoreProgram, KeysMoveRotateAndPause) {
    Machine m;
    std::string moved, paused, stillPaused, resumed;
    // The three keys come before the first fall at 800 ms, so the row gained by 300 ms is the soft
    // drop's alone.
    m.keyAt(100, DOSKey::ext(DOSExtendedKey::left));
    m.keyAt(150, DOSKey::ext(DOSExtendedKey::up));
    m.keyAt(200, DOSKey::ext(DOSExtendedKey::down));
    m.at(300, [&] { moved = m.text(); });
    m.keyAt(400, DOSKey::ch('p'));
    m.at(500, [&] { paused = m.text(); });
    m.keyAt(3000, DOSKey::ext(DOSExtendedKey::left)); // ignored while paused
    m.at(5000, [&] { stillPaused = m.text(); });
    // Both cases of the letter work: a small p pauses, a capital P goes on.
    m.keyAt(5100, DOSKey::ch('P'));
    m.at(5200, [&] { resumed = m.text(); });
    m.keyAt(5300, DOSKey::ch('Q'));
    m.logic.shell().cmdRidevore({});
    // J turned counter-clockwise (rotation 3) one column left, one row down, one point.
    EXPECT_NE(moved.find("║      ██            ║   1\n"), std::string::npos) << moved;
    EXPECT_NE(moved.find("║    ████            ║   LEVEL\n"), std::string::npos) << moved;
    EXPECT_NE(paused.find("   PAUSED   "), std::string::npos);
    // The two looks are 4.5 s apart, many times the fall interval, so an unchanged screen means
    // that the piece hangs still.
    EXPECT_EQ(stillPaused, paused);
    EXPECT_EQ(resumed.find("PAUSED"), std::string::npos);
    // The piece is one row lower than before the pause but in the same columns: the left key
    // pressed at 3000 ms was dropped, not saved up for later.
    EXPECT_NE(resumed.find("║      ██            ║   LEVEL\n"), std::string::npos) << resumed;
    EXPECT_NE(resumed.find("║    ████            ║   1\n"), std::string::npos) << resumed;
    expectTextPrompt(m);
}

TEST(RidevoreProgram, ControlCQuitsOnlyWithBreakOn) {
    // Escape at 2000 ms ends the run in which Ctrl-C does nothing. The end time tells which of the
    // two keys was obeyed.
    for (bool breakOn : {true, false}) {
        Machine m;
        m.logic.runSettings().breakEnabled = breakOn;
        m.keyAt(100, DOSKey::ctrlC());
        m.keyAt(2000, DOSKey::escape());
        m.logic.shell().cmdRidevore({});
        EXPECT_LT(m.nowMs(), breakOn ? 200 : 2100) << breakOn;
        EXPECT_GE(m.nowMs(), breakOn ? 100 : 2000) << breakOn;
        expectTextPrompt(m);
    }
}

TEST(RidevoreProgram, EndsWhenTheMachineStops) {
    Machine m;
    // The stop comes without any key, so the game has to notice it in its own loop, and it still
    // has to hand back a clean prompt.
    m.at(700, [&] { m.logic.stop(); });
    m.logic.shell().cmdRidevore({});
    EXPECT_LT(m.nowMs(), 700 + 200 + 100); // stop()'s own 200 ms, then at the next frame
    expectTextPrompt(m);
}

TEST(RidevoreProgram, GameOverGivesUpAfterTheIdleTimeWithAutorun) {
    struct Case {
        int autoTypeStart;
        long long giveUpMs;
    };
    // The waiting time follows autoTypeStart in seconds but doesn't go below five: 15 gives 15 s,
    // while 3 gives 5 s.
    for (const Case c : {Case{3, 5000}, Case{15, 15000}}) {
        Machine m;
        m.logic.runSettings().autoTypeStart = c.autoTypeStart;
        std::optional<long long> over;
        for (long long t = 100; t < 5000; t += 50)
            m.at(t, [&] {
                // After the box has been seen no more keys are sent, so the time measured is a
                // wait without input.
                if (over) return;
                if (showsGameOver(m))
                    over = m.nowMs();
                else
                    m.keyboard.inject(DOSKey::ch(' '));
            });
        m.logic.shell().cmdRidevore({});
        ASSERT_TRUE(over.has_value());
        // The box showed within 50 ms of the game ending; the game gives up G s after that.
        EXPECT_GE(m.nowMs(), *over - 50 + c.giveUpMs) << c.autoTypeStart;
        EXPECT_LE(m.nowMs(), *over + c.giveUpMs + 20) << c.autoTypeStart;
        expectTextPrompt(m);
    }
}

TEST(RidevoreProgram, GameOverWaitsWithoutAutorunAndPlaysAgain) {
    Machine m;
    // With autorun off nobody is expected to take over the prompt, so the box may wait for an
    // answer without a time limit.
    m.logic.runSettings().autorunEnabled = false;
    std::optional<long long> over;
    for (long long t = 100; t < 5000; t += 50)
        m.at(t, [&] {
            if (over) return;
            if (showsGameOver(m))
                over = m.nowMs();
            else
                m.keyboard.inject(DOSKey::ch(' '));
        });
    std::string boxAfterAMinute, afterAgain;
    // No score is negative, so a look that never ran can't pass for the 0 of a new game.
    long long scoreAgain = -1;
    m.at(65000, [&] { boxAfterAMinute = m.text(); });
    m.keyAt(65100, DOSKey::ch('x')); // not listed: the box stays
    m.keyAt(65200, DOSKey::ch('y'));
    m.at(65300, [&] {
        afterAgain = m.text();
        // Row 4 holds the score. The first game's drops had earned points, so 0 means that the new
        // game began afresh.
        scoreAgain = shownNumber(m, 4);
    });
    m.keyAt(65400, DOSKey::ch('q'));
    m.logic.shell().cmdRidevore({});
    ASSERT_TRUE(over.has_value());
    EXPECT_NE(boxAfterAMinute.find("     GAME OVER"), std::string::npos);
    EXPECT_NE(boxAfterAMinute.find(" Y = Play again"), std::string::npos);
    EXPECT_EQ(afterAgain.find("GAME OVER"), std::string::npos);
    EXPECT_EQ(scoreAgain, 0);
    EXPECT_GE(m.nowMs(), 65400);
    expectTextPrompt(m);
}

TEST(RidevoreProgram, ComputerPlayEndsOnAKeyAndLeavesItQueued) {
    // Either word starts computer play, and upper or lower case makes no difference.
    for (const char* arg : {"AUTO", "autorun"}) {
        Machine m;
        std::string early, later;
        m.at(200, [&] { early = m.text(); });
        m.at(2900, [&] { later = m.text(); });
        m.keyAt(3000, DOSKey::ch('k'));
        m.logic.shell().cmdRidevore({arg});
        EXPECT_NE(early, later) << arg; // the computer moved the pieces
        EXPECT_LT(m.nowMs(), 3020) << arg;
        // The key ends the game but isn't read by it, so whoever reads the keyboard next still
        // gets the k.
        ASSERT_EQ(m.keyboard.count(), 1u) << arg;
        EXPECT_EQ(m.keyboard.tryReadkey(), DOSKey::ch('k'));
        expectTextPrompt(m);
    }
}

TEST(RidevoreProgram, GhostPlaysAndAnyOtherArgumentCountsAsNone) {
    Machine m;
    m.ghost();
    std::string early, later;
    m.at(200, [&] { early = m.text(); });
    m.at(9900, [&] { later = m.text(); });
    m.keyAt(10000, DOSKey::ch('k'));
    // An unknown word neither stops the program nor picks a mode. The computer plays here because
    // of the ghost alone.
    m.logic.shell().cmdRidevore({"FOO"});
    EXPECT_EQ(early.find("SCORE\n                             ║                    ║   0\n"),
              std::string::npos);
    EXPECT_NE(later.find("LINES"), std::string::npos);
    // A k that ends the game and is still queued afterwards is the mark of computer play, as in
    // the test above.
    EXPECT_LT(m.nowMs(), 10060);
    EXPECT_EQ(m.keyboard.count(), 1u);
    expectTextPrompt(m);
}

TEST(RidevoreProgram, ComputerGameEndsTwoSecondsAfterGameOver) {
    Machine m;
    std::optional<long long> over;
    long long scoreLater = -1;
    // The looks reach to 400 s because the computer plays carefully for its first 45 s and loses
    // only some time after that.
    for (long long t = 1000; t < 400000; t += 50)
        m.at(t, [&] {
            // Only the first sighting is kept, as the box stays up for the following looks too.
            if (!over && showsGameOver(m)) over = m.nowMs();
        });
    // Read during the careful part, when pieces have been hard-dropped for many seconds.
    m.at(20000, [&] { scoreLater = shownNumber(m, 4); });
    m.logic.shell().cmdRidevore({"auto"});
    ASSERT_TRUE(over.has_value());
    // A sighting may be 50 ms late, which takes as much off the 2000 ms seen from here.
    EXPECT_GE(m.nowMs(), *over + 1950);
    EXPECT_LE(m.nowMs(), *over + 2100);
    EXPECT_GT(scoreLater, 0); // its hard drops score
    expectTextPrompt(m);
}

} // namespace

namespace {

TEST(RidevoreProgram, GameOverToneFollowsTheEffectSwitch) {
    for (bool effectOn : {true, false}) {
        // A new machine for each setting, so no sound from one run can reach the other.
        Machine m;
        auto out = m.attachSound();
        m.logic.runSettings().soundEffects[SoundEffect::dosRidevore] = effectOn;
        std::optional<std::size_t> sounding;
        for (long long t = 100; t < 5000; t += 50)
            m.at(t, [&] {
                if (sounding) return;
                if (!showsGameOver(m)) {
                    m.keyboard.inject(DOSKey::ch(' '));
                    return;
                }
                // One second of sound is taken, longer than the 700 ms tone, so the count has the
                // whole rest of it. Samples of exactly 0 are silence and are left out.
                const auto pcm = out->pull(44100);
                sounding = static_cast<std::size_t>(
                    std::count_if(pcm.begin(), pcm.end(), [](float v) { return v != 0; }));
                // Escape closes the box, and it comes after the sound has been taken.
                m.keyboard.inject(DOSKey::escape());
            });
        m.logic.shell().cmdRidevore({});
        ASSERT_TRUE(sounding.has_value());
        if (effectOn) {
            // 700 ms at 44.1 kHz, less the part played before the box was seen.
            EXPECT_GT(*sounding, 44100u * 6 / 10);
            EXPECT_LE(*sounding, 44100u * 7 / 10);
        } else {
            EXPECT_EQ(*sounding, 0u);
        }
    }
}

} // namespace

namespace {

TEST(RidevoreProgram, FortyColumnsWriteNothingPastTheLastColumn) {
    Machine m;
    m.screen.textmode(DOSTextMode::co40);
    bool clean = true;
    DOSCell corner;
    // A hard drop makes the game redraw the well and the score as well, so more than the first
    // frame is put to the test.
    m.keyAt(100, DOSKey::ch(' '));
    m.at(900, [&] {
        const auto snap = m.screen.snapshot();
        for (const auto& row : snap.cells)
            for (std::size_t col = 40; col < 80; ++col)
                clean = clean && row[col] == DOSCell{};
        // The frame's corner in column 30 must still be there; otherwise a game that drew nothing
        // would pass as well.
        corner = m.screen.getCell(30, 2);
    });
    m.keyAt(1000, DOSKey::ch('q'));
    m.logic.shell().cmdRidevore({});
    EXPECT_TRUE(clean);
    EXPECT_EQ(corner, (DOSCell{201, 7, 0}));
    expectTextPrompt(m);
}

} // namespace

namespace {

TEST(RidevoreProgram, TheShellStartsItWithItsArguments) {
    Machine m;
    std::string frame;
    m.at(300, [&] { frame = m.text(); });
    // A z left in the queue shows that "Auto" got through to the game, and the title shows that
    // the command name did.
    m.keyAt(500, DOSKey::ch('z')); // computer play leaves it queued
    m.logic.shell().executeCommand("VT.EXE", {"Auto"});
    EXPECT_NE(frame.find("V O R N T R I S"), std::string::npos);
    EXPECT_EQ(m.keyboard.tryReadkey(), DOSKey::ch('z'));
}

} // namespace
