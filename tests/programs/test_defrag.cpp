// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/test_boot_support.hpp"

namespace {

using boot_test::Machine;
using boot_test::rowOf;

// Columns `from` to `to` (1-based, inclusive) of a row as UTF-8.
std::string colsOf(const DOSTextSnapshot& snap, int row, int from, int to) {
    std::string r;
    for (int c = from; c <= to; ++c)
        r += static_cast<char>(
            snap.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(c - 1)].character);
    // The raw code page 437 bytes are converted together at the end. A frame character takes three
    // bytes in UTF-8, so the length of the result is not a number of columns.
    return Cp437::toUtf8(r);
}

// The column comes before the row here, the reverse of colsOf. Both count from 1.
DOSCell cellOf(const DOSTextSnapshot& snap, int col, int row) {
    return snap.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}

// The map's clusters as states read back from their cells: 0 free, 1 used, 2 unmovable.
std::vector<int> mapOf(const DOSTextSnapshot& snap) {
    std::vector<int> states;
    // The map is 76 columns by 17 rows, 1292 clusters, starting at column 3 of row 2. Cluster 76
    // is therefore at column 3 of row 3, and cluster 1291 at column 78 of row 18. A cell that fits
    // no state, such as one being read, becomes -1.
    for (int i = 0; i < 1292; ++i) {
        const DOSCell c = cellOf(snap, i % 76 + 3, i / 76 + 2);
        if (c.character == 'X')
            states.push_back(2);
        else if (c == DOSCell{254, 1, 14})
            states.push_back(1);
        else if (c == DOSCell{254, 7, 9})
            states.push_back(0);
        else
            states.push_back(-1);
    }
    return states;
}

// Samples the screen every 100 ms of virtual time, for timing what the program shows.
struct Sampler {
    std::vector<std::pair<long long, DOSTextSnapshot>> shots;
    void attach(Machine& m, long long untilMs) {
        // The callbacks are queued before the command runs and keep a pointer to this sampler, so
        // it has to stay in place until the command returns. The time is captured by value, since
        // the loop variable changes.
        for (long long t = 100; t <= untilMs; t += 100)
            m.at(t, [this, &m, t] { shots.emplace_back(t, m.screen.snapshot()); });
    }
    // The first sample time whose bottom row contains `text`, or -1.
    long long firstWithBottom(const std::string& text) const {
        // The shots are in time order, so the first match is the earliest. It can lie up to one
        // 100 ms step after the text really appeared.
        for (const auto& [t, snap] : shots)
            if (rowOf(snap, 25).find(text) != std::string::npos) return t;
        return -1;
    }
};

TEST(Defrag, PacksTheUsedClustersAndLeavesUnmovablesInPlace) {
    Machine m;
    // The finished screen stays up for this many seconds without a key. At 100 it is still there
    // for the snapshot at 60 seconds.
    m.logic.runSettings().autoTypeStart = 100;
    DOSTextSnapshot before, finished;
    // 300 ms lies inside the 700 ms pause before the first move, so the map is still complete and
    // untouched.
    m.at(300, [&] { before = m.screen.snapshot(); });
    m.at(60000, [&] {
        finished = m.screen.snapshot();
        m.keyboard.inject(DOSKey::ch('x'));
    });
    m.logic.shell().cmdDefrag(false);

    const std::vector<int> start = mapOf(before);
    const std::vector<int> end = mapOf(finished);
    EXPECT_EQ(std::count(start.begin(), start.end(), -1), 0);
    EXPECT_EQ(start[0], 2);
    const auto unmovables = std::count(start.begin(), start.end(), 2);
    EXPECT_GE(unmovables, 1);
    EXPECT_LE(unmovables, 6);
    // 684 used at the start, 50 of them freed and 50 others used; unmovables replace either.
    const auto occupied = std::count_if(start.begin(), start.end(), [](int s) { return s != 0; });
    // The upper bound leaves room for five unmovables on clusters that were free: 684 + 5 = 689.
    EXPECT_GE(occupied, 684);
    EXPECT_LE(occupied, 689);
    // Packing only moves clusters, so the number of occupied ones has to be the same before and
    // after.
    EXPECT_EQ(std::count_if(end.begin(), end.end(), [](int s) { return s != 0; }), occupied);
    for (int i = 0; i < 1292; ++i) {
        EXPECT_EQ(start[static_cast<std::size_t>(i)] == 2, end[static_cast<std::size_t>(i)] == 2) << i;
        // No free cluster may come before a used one. Unmovables are neither, so they may stand
        // anywhere, even in the free area behind the packed part.
        if (i > 0 && end[static_cast<std::size_t>(i)] == 1) {
            ASSERT_TRUE(std::none_of(end.begin(), end.begin() + i, [](int s) { return s == 0; }))
                << "a free cluster before used cluster " << i;
        }
    }

    EXPECT_EQ(rowOf(finished, 1),
              " Optimize                                                       Esc=Stop Defrag");
    EXPECT_EQ(colsOf(finished, 19, 1, 46), " ┌────────────── Status ───────────────┐ ┌────");
    EXPECT_EQ(colsOf(finished, 20, 1, 40), " │ Cluster 0                      100% │");
    EXPECT_EQ(colsOf(finished, 21, 1, 40), " │ ██████████████████████████████████  │");
    EXPECT_EQ(colsOf(finished, 23, 1, 40), " │          Full Optimization          │");
    EXPECT_EQ(rowOf(finished, 25), "                         Press any key to return to DOS");
    // The message starts at column 26, after 25 spaces, in black on light grey. The check at
    // column 80 shows that the bar fills the row.
    EXPECT_EQ(cellOf(finished, 26, 25), (DOSCell{'P', 0, 7}));
    EXPECT_EQ(cellOf(finished, 80, 25), (DOSCell{' ', 0, 7}));
    EXPECT_FALSE(finished.cursorVisible);

    // Back at the prompt: a cleared light grey screen with the cursor.
    EXPECT_EQ(m.text(), "");
    EXPECT_TRUE(m.screen.cursorVisible());
    EXPECT_EQ(m.screen.textattr(), 7);
    // The key that closed the screen was taken from the buffer, so it does not turn up at the
    // prompt.
    EXPECT_EQ(m.keyboard.count(), 0u);
}

TEST(Defrag, ThePercentageCountsMovesAndTheClockRuns) {
    Machine m;
    m.logic.runSettings().autoTypeStart = 100;
    struct Probe {
        long long ms;
        std::string bottom; // the phase
    };
    // First move: reading 700-900 ms, writing 900-1100; second move reads 1100-1300.
    const std::vector<Probe> probes = {{800, "Reading..."}, {1000, "Writing..."}, {1200, "Reading..."}};
    // One move is worth 2 percent, as there are 50. The first one ends at 1100 ms, so the figure
    // is still 0 while it is being written and 2 at 1200 ms.
    const std::vector<std::string> percents = {"0%", "0%", "2%"};
    // The vector has its full size before the callbacks are queued, because they write to their
    // slot by index.
    std::vector<DOSTextSnapshot> shots(probes.size());
    for (std::size_t i = 0; i < probes.size(); ++i)
        m.at(probes[i].ms, [&, i] { shots[i] = m.screen.snapshot(); });
    DOSTextSnapshot finished;
    m.at(90000, [&] {
        finished = m.screen.snapshot();
        m.keyboard.inject(DOSKey::escape());
    });
    m.logic.shell().cmdDefrag(false);

    for (std::size_t i = 0; i < probes.size(); ++i) {
        // Columns 4 to 38 are the inside of the status box: the cluster number starts at the left
        // and the percentage ends at the right edge.
        const std::string field = colsOf(shots[i], 20, 4, 38);
        EXPECT_EQ(field.find("Cluster "), 0u) << probes[i].ms;
        EXPECT_EQ(field.substr(field.size() - percents[i].size()), percents[i]) << probes[i].ms;
        // The phase is padded to 11 characters after one space, so leftovers of a longer earlier
        // text in these 12 columns would show.
        EXPECT_EQ(colsOf(shots[i], 25, 1, 12),
                  " " + probes[i].bottom + std::string(11 - probes[i].bottom.size(), ' '));
        EXPECT_NE(rowOf(shots[i], 22).find("Elapsed Time: 0:00:00"), std::string::npos);
    }
    // The cell being read shows r, the bar fills two of every 100 percent.
    EXPECT_NE(rowOf(shots[0], 21).find("░░░░"), std::string::npos);
    EXPECT_EQ(colsOf(finished, 20, 1, 40), " │ Cluster 0                      100% │");
    EXPECT_NE(rowOf(finished, 22).find("Elapsed Time: 0:00:"), std::string::npos);
}

TEST(Defrag, AKeyDuringTheFirstPauseCancelsBeforeAnythingMoves) {
    Machine m;
    DOSTextSnapshot before, cancelled;
    m.at(100, [&] { before = m.screen.snapshot(); });
    // The key arrives during the 700 ms pause, which still runs to its end. The cancel screen then
    // lasts from 700 to 2200 ms, and the snapshot at 1500 falls inside it.
    m.keyAt(300, DOSKey::ch('q'));
    m.at(1500, [&] { cancelled = m.screen.snapshot(); });
    m.logic.shell().cmdDefrag(false);

    EXPECT_EQ(mapOf(before), mapOf(cancelled));
    // The message is centred: 26 characters in 80 columns leave (80 - 26) / 2 = 27 spaces before
    // it, so the D is at column 28.
    EXPECT_EQ(rowOf(cancelled, 25), std::string(27, ' ') + "Defragmentation cancelled.");
    EXPECT_EQ(cellOf(cancelled, 28, 25), (DOSCell{'D', 15, 4}));
    EXPECT_EQ(cellOf(cancelled, 1, 25), (DOSCell{' ', 15, 4}));
    // 700 ms pause, then the cancel screen for 1500 ms.
    EXPECT_EQ(m.nowMs(), 2200);
    EXPECT_EQ(m.text(), "");
    EXPECT_TRUE(m.screen.cursorVisible());
    EXPECT_EQ(m.keyboard.count(), 0u);
}

TEST(Defrag, AKeyCutsTheGhostsRunAndIsTakenWithIt) {
    Machine m;
    m.ghost();
    // 5030 falls within a pause slice that ends at 5050, which gives the limit checked below.
    m.keyAt(5030, DOSKey::ch('k'));
    m.logic.shell().cmdDefrag(true);
    // The interrupted pause ends within its 50 ms slice; the cancel pause is then skipped.
    EXPECT_LE(m.nowMs(), 5050);
    EXPECT_TRUE(m.logic.delayInterrupted());
    EXPECT_EQ(m.keyboard.count(), 0u);
    EXPECT_EQ(m.text(), "");
}

TEST(Defrag, TheFinishedScreenStaysByTheRuleOfItsCaller) {
    struct Case {
        bool autoMode;
        int autoTypeStart;
        const char* shown;
        long long stayMs;
    };
    // A ghost's run stays for a fixed 2500 ms whatever autoTypeStart says. A user's run stays for
    // autoTypeStart seconds but at least five: 3 gives 5000 ms, 8 gives 8000 ms.
    for (const Case c : {Case{true, 15, "Complete.", 2500}, Case{false, 3, "Press any key", 5000},
                         Case{false, 8, "Press any key", 8000}}) {
        Machine m;
        m.logic.runSettings().autoTypeStart = c.autoTypeStart;
        Sampler sampler;
        sampler.attach(m, 60000);
        m.logic.shell().cmdDefrag(c.autoMode);
        const long long shownAt = sampler.firstWithBottom(c.shown);
        ASSERT_GT(shownAt, 0) << c.shown;
        // The sample may notice the screen up to 100 ms late, so the measured stay may be shorter
        // than the real one by less than one step, but never longer.
        EXPECT_GT(m.nowMs() - shownAt, c.stayMs - 100) << c.autoTypeStart;
        EXPECT_LE(m.nowMs() - shownAt, c.stayMs) << c.autoTypeStart;
        EXPECT_EQ(m.text(), "");
    }
}

TEST(Defrag, AStoppingMachineFinishesAtOnceWithoutWaitingForAKey) {
    Machine m;
    // Autorun is off and no key is queued, so the program can end in time only because the machine
    // is stopping.
    m.logic.runSettings().autorunEnabled = false;
    m.at(500, [&] { m.logic.stop(); });
    m.logic.shell().cmdDefrag(false);
    // The limit is 900 ms in total: the stop comes at 500, and the last 200 are slack for the
    // program to notice it and clear the screen.
    EXPECT_LE(m.nowMs(), 500 + 200 + 200); // stop()'s own 200 ms, then at once
    EXPECT_EQ(m.text(), "");
    EXPECT_TRUE(m.screen.cursorVisible());
}

} // namespace
