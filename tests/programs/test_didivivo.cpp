// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "machine/test_boot_support.hpp"

namespace {

using boot_test::Machine;

// Runs cmdDidivivo on a virtual clock and checks where its crawling letters go, what ends the run
// and what is left on the screen. Snapshots, flags and keys are scheduled before the call, because
// the command holds the thread until something ends it and the callbacks fire from inside it. The
// letters move on multiples of 50 ms, so pictures are taken 25 ms later, between two moves.
// Positions count from 1, as on the screen, while the snapshot arrays count from 0.
struct Pos {
    int col = 0;
    int row = 0;
    bool operator==(const Pos&) const = default;
};

// Where the head (the one capital O) is, or (0,0) when none is on the screen.
Pos headOf(const DOSTextSnapshot& snap, int* heads = nullptr) {
    // Stays at (0,0), which no real cell has, when nothing is found. With several heads the last
    // one in reading order wins, so callers that need exactly one check the count too.
    Pos at;
    int count = 0;
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (snap.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].character == 'O') {
                at = {c + 1, r + 1};
                ++count;
            }
    if (heads) *heads = count;
    return at;
}

// Takes coordinates that start at 1. A 0 would wrap to a huge index in the unsigned cast, so
// callers stay within 1 to 80 and 1 to 25.
DOSCell cellAt(const DOSTextSnapshot& snap, int col, int row) {
    return snap.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}

// Fills every cell with a dot in colours of its own, so untouched cells can be told apart.
void fillMarked(DOSScreen& screen) {
    auto s = screen.lock();
    for (auto& row : s->cells)
        for (auto& cell : row)
            cell = DOSCell{'.', 14, 1};
}

// Schedules a snapshot in the middle of every 50 ms step, and a key after `steps` steps.
std::vector<DOSTextSnapshot> runSteps(Machine& m, int steps) {
    m.logic.runSettings().autorunEnabled = false; // no time limit
    std::vector<DOSTextSnapshot> seen;
    seen.reserve(static_cast<std::size_t>(steps));
    // For 23 steps the snapshots fall at 75, 125 and so on up to 1175 ms, and the key comes at
    // 1180. So seen[i] shows step i + 1, and the key cannot cut off the last picture.
    for (int i = 1; i <= steps; ++i)
        m.at(50LL * i + 25, [&] { seen.push_back(m.screen.snapshot()); });
    m.keyAt(50LL * steps + 30, DOSKey::ch(' '));
    m.logic.shell().cmdDidivivo();
    return seen;
}

TEST(Didivivo, FirstStepsRunDownTheDiagonal) {
    Machine m;
    m.screen.clrscr();
    const auto seen = runSteps(m, 23);
    ASSERT_EQ(seen.size(), 23u);

    // Step 1: the tail's blank and then a body segment on (1,1); the head on (2,2).
    EXPECT_EQ(cellAt(seen[0], 1, 1), (DOSCell{'o', 7, 0}));
    EXPECT_EQ(cellAt(seen[0], 2, 2), (DOSCell{'O', 15, 0}));
    for (int step = 1; step <= 23; ++step) {
        const auto& snap = seen[static_cast<std::size_t>(step - 1)];
        int heads = 0;
        EXPECT_EQ(headOf(snap, &heads), (Pos{step + 1, step + 1})) << "step " << step;
        EXPECT_EQ(heads, 1);
        int bodies = 0;
        for (const auto& row : snap.cells)
            for (const auto& cell : row)
                bodies += cell.character == 'o';
        // Step 2 blanks the first body cell again: 1, 1, 2, 3, then four.
        EXPECT_EQ(bodies, step == 1 ? 1 : std::min(step - 1, 4)) << "step " << step;
        // At step 5 the head is on (6,6) with four body cells following it, so (1,1) has to be
        // blank from here on.
        if (step >= 5) {
            EXPECT_EQ(cellAt(snap, 1, 1).character, ' ') << "step " << step;
        }
    }
}

TEST(Didivivo, BounceAtTheBottomRowFollowsBit17OfTheRandomDraws) {
    std::set<std::pair<int, int>> outcomes;
    for (int skip = 0; skip < 8; ++skip) {
        Machine m; // seeded with 7
        // Discarding moves the engine along its sequence, so the passes meet the bounce with
        // different draws while the diagonal run before it stays the same.
        m.logic.random().engine().discard(static_cast<unsigned long long>(skip));
        const auto seen = runSteps(m, 24);
        ASSERT_EQ(seen.size(), 24u);
        // Index 22 is step 23: the head has reached row 24, the lowest it may use, and the next
        // step has to turn.
        EXPECT_EQ(headOf(seen[22]), (Pos{24, 24}));

        // The same draws: diagonal on bit 17 of the first, else vertical on bit 17 of the second.
        std::mt19937_64 draws(7);
        draws.discard(static_cast<unsigned long long>(skip));
        Pos expected{25, 23};
        // The second draw is taken only if bit 17 of the first is clear, so the order of these
        // calls matters. From (24,24), up and right gives (25,23), straight up gives (24,23) and
        // along the row gives (25,24).
        if (!((draws() >> 17) & 1)) expected = (draws() >> 17) & 1 ? Pos{24, 23} : Pos{25, 24};
        const Pos head = headOf(seen[23]);
        EXPECT_EQ(head, expected) << "skip " << skip;
        outcomes.insert({head.col, head.row});
    }
    EXPECT_EQ(outcomes.size(), 3u); // diagonal, vertical and horizontal all seen
}

TEST(Didivivo, StaysInsideColumns1To79AndRows1To24) {
    Machine m;
    fillMarked(m.screen);
    // 4000 steps are 200 seconds of virtual time, well past the minute that ends an autorun, which
    // is why runSteps switches autorun off.
    const auto seen = runSteps(m, 4000);
    ASSERT_EQ(seen.size(), 4000u);

    Pos previous{2, 2};
    bool sawRight = false, sawBottom = false, sawLeft = false, sawTop = false;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const auto& snap = seen[i];
        int heads = 0;
        const Pos head = headOf(snap, &heads);
        ASSERT_EQ(heads, 1) << "step " << i + 1;
        ASSERT_GE(head.col, 1);
        ASSERT_LE(head.col, 79);
        ASSERT_GE(head.row, 1);
        ASSERT_LE(head.row, 24);
        // The first snapshot has no earlier one to compare with, so the start value of previous is
        // never read.
        if (i > 0) {
            // One cell on, never standing still.
            EXPECT_LE(std::abs(head.col - previous.col), 1);
            EXPECT_LE(std::abs(head.row - previous.row), 1);
            EXPECT_FALSE(head == previous) << "step " << i + 1;
        }
        previous = head;
        sawRight |= head.col == 79;
        sawBottom |= head.row == 24;
        sawLeft |= head.col == 1;
        sawTop |= head.row == 1;
        // A letter passing through column 80 or row 25, or the blank that follows it, would
        // replace the marked dot, so these cells are compared in full, colours included.
        for (int r = 1; r <= 25; ++r)
            ASSERT_EQ(cellAt(snap, 80, r), (DOSCell{'.', 14, 1}));
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(cellAt(snap, c, 25), (DOSCell{'.', 14, 1}));
    }
    // The limits alone would also hold for a head that never came near an edge, so all four edges
    // must have been reached.
    EXPECT_TRUE(sawRight && sawBottom && sawLeft && sawTop);
}

TEST(Didivivo, RestoresCellsColoursAndCursorAndDropsTheKey) {
    Machine m;
    m.screen.writeln("C:\\>dir");
    m.screen.textcolor(14);
    m.screen.textbackground(1);
    m.screen.write("Volume in drive C is VORN");
    m.screen.gotoxy(12, 3);
    m.screen.cursoroff();
    const DOSTextSnapshot before = m.screen.snapshot();
    const auto attr = m.screen.textattr();

    m.keyAt(3030, DOSKey::ch('x'));
    m.logic.shell().cmdDidivivo();

    const DOSTextSnapshot after = m.screen.snapshot();
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.cursorX, 12);
    EXPECT_EQ(after.cursorY, 3);
    EXPECT_TRUE(after.cursorVisible); // shown afterwards even when it was hidden before
    EXPECT_EQ(m.screen.textattr(), attr);
    EXPECT_EQ(m.keyboard.count(), 0u);
    // The key falls between the steps at 3000 and 3050 ms, so the run may end at once or at the
    // next step, but no later.
    EXPECT_GE(m.nowMs(), 3030);
    EXPECT_LE(m.nowMs(), 3050);
}

TEST(Didivivo, WhileRunningDrawsInLightGreyWithTheCursorHidden) {
    Machine m;
    m.screen.textcolor(12);
    // Both start values fail the checks below, so a callback that never ran would be noticed.
    bool cursor = true;
    std::uint8_t attr = 0;
    m.at(525, [&] {
        cursor = m.screen.cursorVisible();
        attr = m.screen.textattr();
    });
    m.keyAt(530, DOSKey::escape());
    m.logic.shell().cmdDidivivo();
    EXPECT_FALSE(cursor);
    EXPECT_EQ(attr, 7);
    EXPECT_EQ(m.screen.textattr(), 12);
}

TEST(Didivivo, KeyAlreadyWaitingEndsBeforeTheFirstStep) {
    Machine m;
    fillMarked(m.screen);
    m.screen.cursoroff();
    const DOSTextSnapshot before = m.screen.snapshot();
    // The key is in the buffer before the command starts. No virtual time may pass and no cell may
    // change, yet the key is still taken and the cursor switched on.
    m.keyboard.inject(DOSKey::ch('a'));
    m.logic.shell().cmdDidivivo();
    EXPECT_EQ(m.nowMs(), 0);
    EXPECT_EQ(m.screen.snapshot().cells, before.cells);
    EXPECT_TRUE(m.screen.cursorVisible());
    EXPECT_EQ(m.keyboard.count(), 0u);
}

TEST(Didivivo, EndsOnTheFlagsAndAfterAMinuteWithAutorun) {
    struct Case {
        const char* name;
        bool autorun;
        std::function<void(Machine&)> at1010;
        // Virtual time in ms at which the command returns. A flag set at 1010 is noticed at the
        // next step, 1050; the minute ends at 60050, one step past 60000.
        long long endsAt;
    };
    const std::vector<Case> cases = {
        {"delay interrupted", false, [](Machine& m) { m.logic.delayInterrupted() = true; }, 1050},
        {"stop", false, [](Machine& m) { m.logic.stop(); }, 1210}, // after stop()'s own 200 ms
        {"autorun limit", true, [](Machine&) {}, 60050},
    };
    for (const auto& c : cases) {
        Machine m;
        m.logic.runSettings().autorunEnabled = c.autorun;
        m.at(1010, [&] { c.at1010(m); });
        // Without autorun only a key would end it: the guard ends the test, not the saver.
        m.keyAt(200000, DOSKey::escape());
        m.logic.shell().cmdDidivivo();
        EXPECT_EQ(m.nowMs(), c.endsAt) << c.name;
        EXPECT_TRUE(m.screen.cursorVisible()) << c.name;
    }
}

TEST(Didivivo, WithoutAutorunOnlyAKeyEndsIt) {
    Machine m;
    m.logic.runSettings().autorunEnabled = false;
    // Three minutes in, three times the autorun limit. The key at 180010 takes effect at the next
    // multiple of 50 ms, 180050.
    m.keyAt(180010, DOSKey::ch('k'));
    m.logic.shell().cmdDidivivo();
    EXPECT_EQ(m.nowMs(), 180050);
}

TEST(Didivivo, PaceIgnoresTheWarpFactor) {
    std::vector<Pos> heads;
    for (int warp : {1, 9}) {
        Machine m;
        m.logic.runSettings().warpFactor = warp;
        Pos head;
        // At 525 ms ten steps are done, which puts the head on (11,11). A delay scaled by the warp
        // factor would show it elsewhere.
        m.at(525, [&] { head = headOf(m.screen.snapshot()); });
        m.keyAt(530, DOSKey::ch(' '));
        m.logic.shell().cmdDidivivo();
        EXPECT_EQ(m.nowMs(), 550) << "warp " << warp;
        heads.push_back(head);
    }
    EXPECT_EQ(heads[0], (Pos{11, 11}));
    EXPECT_EQ(heads[1], (Pos{11, 11}));
}

TEST(Didivivo, FortyColumnsWritesOnlyTheColumnsInUse) {
    Machine m;
    m.screen.textmode(DOSTextMode::co40);
    {
        // Snapshot rows stay 80 cells wide in this mode, so the unused right half gets a mark of
        // its own that reveals a stray write.
        auto s = m.screen.lock();
        for (auto& row : s->cells)
            for (int c = 0; c < 80; ++c)
                row[static_cast<std::size_t>(c)] =
                    DOSCell{static_cast<std::uint8_t>(c < 40 ? '-' : '#'), 7, 0};
    }
    const DOSTextSnapshot before = m.screen.snapshot();
    bool hiddenBeyond40 = false;
    for (int i = 1; i <= 200; ++i)
        m.at(50LL * i + 25, [&] {
            // An ASSERT in here leaves just this callback; the run goes on until its key.
            int heads = 0;
            headOf(m.screen.snapshot(), &heads);
            hiddenBeyond40 |= heads == 0;
            for (const auto& row : m.screen.snapshot().cells)
                for (int c = 40; c < 80; ++c)
                    ASSERT_EQ(row[static_cast<std::size_t>(c)].character, '#');
        });
    m.keyAt(10030, DOSKey::ch(' '));
    m.logic.shell().cmdDidivivo();
    EXPECT_TRUE(hiddenBeyond40); // it crawled on past column 40, out of sight
    EXPECT_EQ(m.screen.snapshot().cells, before.cells);
}

TEST(Didivivo, AsksTheMainThreadToBringTheShowForward) {
    Machine m;
    int activations = 0;
    m.logic.setOnActivateRequest([&] { ++activations; });
    m.keyAt(130, DOSKey::ch(' '));
    m.logic.shell().cmdDidivivo();
    EXPECT_EQ(activations, 0); // posted, not run on the worker
    EXPECT_EQ(m.queue.runPending(), 1);
    EXPECT_EQ(activations, 1);

    m.logic.setOnActivateRequest(nullptr); // a host without the hook
    m.keyboard.inject(DOSKey::ch(' '));
    m.logic.shell().cmdDidivivo();
    // The request is posted without a hook as well, and running it has to cope with nothing to
    // call.
    EXPECT_EQ(m.queue.runPending(), 1);
}

} // namespace
