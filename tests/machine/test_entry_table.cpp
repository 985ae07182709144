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

// Rows of every name the shell asks for; each records its call and ends as `end` says.
GuestEntries recordingTable(std::vector<Call>& calls, GuestEnd end = GuestEnd::returned,
                            std::function<void(GuestContext&)> during = {}) {
    GuestEntries table;
    for (const char* name : {"windows95", "atari", "linux", "ql", "c64", "defrag", "razudevaders", "ridevore",
                             "turbopascal", "zurazede", "divuvovu", "didivivo"})
        table.push_back({name, [&calls, end, during, name](GuestContext& ctx, const Params& params) {
                             calls.push_back({name, params});
                             if (during) during(ctx);
                             return end;
                         }});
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
        {[](DOSLogic& l) { l.cmdBootAtari({"demo"}); }, "atari", {"demo"}},
        {[](DOSLogic& l) {
             l.executeCommand("BOOT", {"ST", "AUTO"});
         },
         "atari",
         {"AUTO"}},
        {[](DOSLogic& l) {
             l.executeCommand("BOOT", {"ql", "Demo"});
         },
         "ql",
         {"Demo"}},
        {[](DOSLogic& l) {
             l.executeCommand("BOOT", {"UNIX", "extra"});
         },
         "linux",
         {}},
        {[](DOSLogic& l) { l.executeCommand("BOOT", {"C64"}); }, "c64", {}},
        {[](DOSLogic& l) { l.cmdDefrag(true); }, "defrag", {"AUTO"}},
        {[](DOSLogic& l) { l.executeCommand("DEFRAG", {"AUTO"}); }, "defrag", {}},
        {[](DOSLogic& l) { l.cmdLandmark(true); }, "divuvovu", {"AUTO"}},
        {[](DOSLogic& l) { l.executeCommand("LM", {}); }, "divuvovu", {}},
        {[](DOSLogic& l) { l.cmdPentagon(true); }, "zurazede", {"AUTO"}},
        {[](DOSLogic& l) { l.cmdRidevore({"auto"}); }, "ridevore", {"auto"}},
        {[](DOSLogic& l) { l.cmdRazuDevaders({"AUTORUN"}); }, "razudevaders", {"AUTORUN"}},
        {[](DOSLogic& l) { l.runTurboPascalDemo(); }, "turbopascal", {}},
        {[](DOSLogic& l) { l.executeCommand("DIDIVIVO", {}); }, "didivivo", {}},
        {[](DOSLogic& l) { l.runWindows95(true); }, "windows95", {"AUTO"}},
        {[](DOSLogic& l) { l.runWindows95(false); }, "windows95", {}},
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
        m.logic.cmdBootC64();
        const std::string text = m.text();
        const int end = static_cast<int>(c.end);
        EXPECT_EQ(text.find(kVersionLine) != std::string::npos, c.banner) << end << "\n" << text;
        EXPECT_EQ(m.logic.delayInterrupted.load(), c.interrupted) << end;
        EXPECT_EQ(m.nowMs() > 0, c.restarted) << end; // the power-on check waits on the clock
    }
}

TEST(EntryTable, NothingFollowsOnceTheMachineStops) {
    for (const GuestEnd end : {GuestEnd::banner, GuestEnd::takeover, GuestEnd::restartPC}) {
        std::vector<Call> calls;
        Machine m(0, recordingTable(calls, end, [](GuestContext& ctx) { ctx.requestStop(); }));
        m.logic.cmdBootQL({});
        EXPECT_EQ(m.text(), "") << static_cast<int>(end);
        EXPECT_EQ(m.nowMs(), 0) << static_cast<int>(end);
    }
}

TEST(EntryTable, TheStartupMenuReadsWindowsEnds) {
    const std::pair<GuestEnd, W95Exit> cases[] = {{GuestEnd::restartPC, W95Exit::reboot},
                                                  {GuestEnd::dosPrompt, W95Exit::dosPrompt},
                                                  {GuestEnd::stopped, W95Exit::stop}};
    for (const auto& [end, exit] : cases) {
        std::vector<Call> calls;
        Machine m(0, recordingTable(calls, end));
        EXPECT_EQ(m.logic.runWindows95(false), exit) << static_cast<int>(end);
        EXPECT_EQ(m.text(), "") << "the menu's own steps follow, not the prompt's";
    }
}

TEST(EntryTable, AMachineWithoutTheRowRunsNothing) {
    Machine m(0, {});
    m.logic.executeCommand("BOOT", {"C64"});
    m.logic.cmdDefrag(false);
    EXPECT_EQ(m.logic.runEntry("c64", {}), GuestEnd::stopped);
    EXPECT_EQ(m.text(), "");
    EXPECT_FALSE(m.logic.shouldStop);
}
