// SPDX-License-Identifier: GPL-2.0-or-later
// The shell reaches guests and programs only through the entry table it was given: a verb runs
// the row of its name with its words, and what follows the row's end is the shell's own.
#include <gtest/gtest.h>

#include "machine/test_boot_support.hpp"

using boot_test::Machine;

namespace {

struct Call {
    std::string name;
    Params params;
};

// The application's rows, each of which records its call and ends as `end` says.
GuestEntries recordingTable(std::vector<Call>& calls, GuestEnd end = GuestEnd::returned,
                            std::function<void(GuestContext&)> during = {}) {
    GuestEntries table = entryTable();
    for (GuestEntry& row : table)
        row.enter = [&calls, end, during, name = row.name](GuestContext& ctx, const Params& params) {
            calls.push_back({name, params});
            if (during) during(ctx);
            return end;
        };
    return table;
}

const char* const kVersionLine = "Microsoft(R) MS-DOS(R) Version 4.0";

} // namespace

TEST(EntryTable, EachVerbRunsItsRowWithItsWords) {
    struct Case {
        std::function<void(DOSLogic&)> verb;
        std::string name;
        Params params;
    };
    const std::vector<Case> cases = {
        {[](DOSLogic& l) { l.shell().executeCommand("ATA", {"demo"}); }, "atari", {"demo"}},
        {[](DOSLogic& l) {
             l.shell().executeCommand("BOOT", {"ST", "AUTO"});
         },
         "atari",
         {"AUTO"}},
        {[](DOSLogic& l) {
             l.shell().executeCommand("BOOT", {"ql", "Demo"});
         },
         "ql",
         {"Demo"}},
        {[](DOSLogic& l) {
             l.shell().executeCommand("BOOT", {"UNIX", "extra"});
         },
         "linux",
         {}},
        {[](DOSLogic& l) { l.shell().executeCommand("BOOT", {"C64"}); }, "c64", {}},
        {[](DOSLogic& l) { l.shell().cmdDefrag(true); }, "defrag", {"AUTO"}},
        {[](DOSLogic& l) { l.shell().executeCommand("DEFRAG", {"AUTO"}); }, "defrag", {}},
        {[](DOSLogic& l) { l.shell().cmdLandmark(true); }, "divuvovu", {"AUTO"}},
        {[](DOSLogic& l) { l.shell().executeCommand("LM", {}); }, "divuvovu", {}},
        {[](DOSLogic& l) { l.shell().cmdPentagon(true); }, "zurazede", {"AUTO"}},
        {[](DOSLogic& l) { l.shell().cmdRidevore({"auto"}); }, "ridevore", {"auto"}},
        {[](DOSLogic& l) { l.shell().cmdRazuDevaders({"AUTORUN"}); }, "razudevaders", {"AUTORUN"}},
        {[](DOSLogic& l) { l.shell().runTurboPascalDemo(); }, "turbopascal", {}},
        {[](DOSLogic& l) { l.shell().executeCommand("DIDIVIVO", {}); }, "didivivo", {}},
        {[](DOSLogic& l) {
             l.shell().executeCommand("QL.EXE", {"x", "y"});
         },
         "ql",
         {"x", "y"}},
    };
    for (const Case& c : cases) {
        std::vector<Call> calls;
        Machine m(0, recordingTable(calls));
        c.verb(m.logic);
        ASSERT_EQ(calls.size(), 1u) << c.name;
        EXPECT_EQ(calls[0].name, c.name);
        EXPECT_EQ(calls[0].params, c.params) << c.name;
    }
}

TEST(EntryTable, WhatFollowsAnEndIsTheShells) {
    struct Case {
        GuestEnd end;
        bool banner;
        bool interrupted; // the key that ended a ghost's run stays for the prompt
        bool restarted;   // the PC went through its start again
    };
    for (const Case& c :
         {Case{GuestEnd::returned, false, false, false}, Case{GuestEnd::stopped, false, false, false},
          Case{GuestEnd::banner, true, false, false}, Case{GuestEnd::takeover, true, true, false},
          Case{GuestEnd::restartPC, true, false, true}}) {
        std::vector<Call> calls;
        Machine m(0, recordingTable(calls, c.end));
        m.logic.shell().executeCommand("BOOT", {"C64"});
        const std::string text = m.text();
        const int end = static_cast<int>(c.end);
        EXPECT_EQ(text.find(kVersionLine) != std::string::npos, c.banner) << end << "\n" << text;
        EXPECT_EQ(m.logic.delayInterrupted().load(), c.interrupted) << end;
        EXPECT_EQ(m.nowMs() > 0, c.restarted) << end; // the power-on check waits on the clock
    }
}

TEST(EntryTable, NothingFollowsOnceTheMachineStops) {
    for (const GuestEnd end : {GuestEnd::banner, GuestEnd::takeover, GuestEnd::restartPC}) {
        std::vector<Call> calls;
        Machine m(0, recordingTable(calls, end, [](GuestContext& ctx) { ctx.requestStop(); }));
        m.logic.shell().executeCommand("QL", {});
        EXPECT_EQ(m.text(), "") << static_cast<int>(end);
        EXPECT_EQ(m.nowMs(), 0) << static_cast<int>(end);
    }
}

TEST(EntryTable, TheStartupMenuReadsItsGuestsEnds) {
    struct Case {
        GuestEnd end;
        bool startsAgain; // the PC goes through its start once more
    };
    // Whatever the guest left on the screen stays: the menu adds no banner of its own.
    for (const Case& c : {Case{GuestEnd::restartPC, true}, Case{GuestEnd::returned, false},
                          Case{GuestEnd::banner, false}, Case{GuestEnd::stopped, false}}) {
        std::vector<Call> calls;
        Machine m(0, recordingTable(calls, c.end));
        m.ghost();
        m.logic.runSettings().autoPickWindows = true;
        EXPECT_EQ(m.logic.bootDOSOnce(), c.startsAgain) << static_cast<int>(c.end);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, "windows95");
        EXPECT_EQ(calls[0].params, Params{"AUTO"}) << "the ghost's pick starts the ghost's session";
        EXPECT_EQ(m.text().find(kVersionLine), std::string::npos) << static_cast<int>(c.end);
    }
}

TEST(EntryTable, AMachineWithoutTheRowRunsNothing) {
    Machine m(0, {});
    m.logic.shell().cmdDefrag(false);
    EXPECT_EQ(m.logic.runEntry("c64", {}), GuestEnd::stopped);
    EXPECT_EQ(m.text(), "");
    // Without guests BOOT knows DOS alone, and the guests' verbs are no verbs.
    m.logic.shell().executeCommand("BOOT", {"C64"});
    m.logic.shell().executeCommand("ATA", {});
    EXPECT_EQ(m.text(), "Invalid parameter - C64\nUse BOOT DOS\n\nCommand or filename not found\n");
    EXPECT_FALSE(m.logic.shouldStop());
}
