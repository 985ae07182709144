// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "test_typing_support.hpp"

namespace {

using namespace typing_test;

// The function-local static builds the table once, so the descriptors keep their addresses for the
// whole run. The tests compare guests by pointer, which would fail if each call built its own
// table.
const GuestRoster& roster() {
    static const GuestRoster guests = guestRoster();
    return guests;
}

// The table's guest of that id.
const GuestDescriptor* G(std::string_view id) {
    // A wrong id fails the test here but still hands back null, because an ASSERT can't be used in
    // a function that returns a value. Callers that write *G(...) therefore need an id that is in
    // the table.
    const GuestDescriptor* g = AutoGuests::fromId(roster(), id);
    EXPECT_NE(g, nullptr) << id;
    return g;
}

// The 28 command numbers the ghost can draw: 1 to 30 without 23 and 28. They must stay in
// ascending order, because the bag test sorts each filling before comparing it with this list.
const std::vector<int> kBase = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                15, 16, 17, 18, 19, 20, 21, 22, 24, 25, 26, 27, 29, 30};

// Only these guests on; every other guest of the table off.
GuestLevels levels(std::initializer_list<std::pair<const std::string, int>> on) {
    // A guest missing from the map counts as Normal, so leaving it out would leave it switched on.
    // That is why every guest is first written as 0 and the wanted ones are raised afterwards.
    GuestLevels m;
    for (const GuestDescriptor& g : roster())
        m[g.id] = 0;
    for (const auto& [g, level] : on)
        m[g] = level;
    return m;
}

// The pointer belongs to the string inside the argument and is good only while that optional
// lives. A temporary in an EXPECT message lasts to the end of the statement, which is long enough.
const char* name(const std::optional<std::string>& g) {
    return g ? g->c_str() : "none";
}

TEST(AutoGuest, ConfigKeysAndLevelsAreReadInAnyCase) {
    // A key needs the "auto" prefix and must match to its end: a trailing blank, the bare guest id
    // and an empty key all find nothing.
    const std::pair<const char*, const char*> keys[] = {
        {"autoql", "ql"},        {"AUTOQL", "ql"},   {"AutoWin95", "win95"},
        {"autolinux", "linux"},  {"AutoC64", "c64"}, {"AUTOATARI", "atari"},
        {"AutoLinux ", nullptr}, {"linux", nullptr}, {"", nullptr},
    };
    for (const auto& [key, guest] : keys)
        EXPECT_EQ(AutoGuests::fromConfigKey(roster(), key), guest ? G(guest) : nullptr) << key;

    // A level is one of four words in any case, or a whole number from 0 to 3 with an optional
    // sign. Numbers outside the range are refused, not clamped, and so are blanks, fractions, a
    // lone sign and extra letters after a word.
    const std::pair<const char*, std::optional<int>> texts[] = {
        {"Off", 0},
        {"rare", 1},
        {"NORMAL", 2},
        {"often", 3},
        {"0", 0},
        {"+3", 3},
        {"-0", 0},
        {"4", std::nullopt},
        {"-1", std::nullopt},
        {" 2", std::nullopt},
        {"2.0", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"Oftener", std::nullopt},
    };
    for (const auto& [text, level] : texts)
        EXPECT_EQ(AutoGuests::levelFrom(text), level) << text;
}

TEST(AutoGuest, AGuestWithoutALevelIsAtItsDefault) {
    // linux is left out on purpose, to show the default, and 7 lies past the highest level. Such a
    // level weighs 0 and is not pulled down to Often.
    const GuestLevels levels = {{"c64", 1}, {"ql", 7}};
    EXPECT_EQ(AutoGuests::weight(levels, *G("linux")), 2) << "Normal";
    EXPECT_EQ(AutoGuests::weight(levels, *G("c64")), 1);
    EXPECT_EQ(AutoGuests::weight(levels, *G("ql")), 0) << "a level past Often counts as off";
    // The whole map is compared, so adding a guest to the table or changing a default fails here.
    EXPECT_EQ(AutoGuests::defaultLevels(roster()),
              (GuestLevels{{"linux", 2}, {"win95", 2}, {"c64", 2}, {"atari", 2}, {"ql", 2}}));
}

TEST(AutoMode, PicksFollowTheWeightsAndNeverRepeat) {
    Ghost m;
    m.logic.runSettings().autoGuestLevels = levels({{"linux", 3}, {"c64", 2}, {"atari", 1}});
    const AutoGuests::Guests eligible = {G("linux"), G("c64"), G("atari")};
    std::map<std::string, int> counts;
    for (int i = 0; i < 5000; ++i) {
        // Resetting the last guest before each pick keeps c64 out of every draw, so the shares
        // depend on linux and atari alone.
        m.ghost().setLastGuest("c64");
        const GuestDescriptor* g = m.ghost().pickGuest(eligible);
        ASSERT_TRUE(g);
        ++counts[g->id];
        // pickGuest records its own choice as the last guest; the ban on repeats rests on this.
        EXPECT_EQ(m.ghost().lastGuest(), g->id);
    }
    EXPECT_EQ(counts["c64"], 0);
    // Shares of 0.8 and 0.2 mean that Often weighs 4 against Rare's 1: 4 / (4 + 1) = 0.8. Weights
    // equal to the levels, 3 and 1, would give 0.75 and fall outside the tolerance. With 5000
    // picks, 0.03 is about five standard deviations, so chance failures are very unlikely.
    EXPECT_NEAR(counts["linux"] / 5000.0, 0.8, 0.03);
    EXPECT_NEAR(counts["atari"] / 5000.0, 0.2, 0.03);

    // Left to itself, the same guest never comes twice in a row, and every guest comes.
    m.logic.runSettings().autoGuestLevels = AutoGuests::defaultLevels(roster());
    const AutoGuests::Guests all = AutoGuests::eligible(roster(), {});
    // With no last guest the first pick is open to all five. previous starts as null for the same
    // reason, so the first comparison can't fail.
    m.ghost().setLastGuest(std::nullopt);
    std::set<const GuestDescriptor*> seen;
    const GuestDescriptor* previous = nullptr;
    for (int i = 0; i < 1000; ++i) {
        const GuestDescriptor* g = m.ghost().pickGuest(all);
        ASSERT_TRUE(g);
        EXPECT_NE(g, previous) << "pick " << i;
        seen.insert(g);
        previous = g;
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST(AutoMode, FewGuestsGiveFixedPicks) {
    struct Case {
        const char* name;
        AutoGuests::Guests eligible;
        AutoGuests::Guests picks;
    };
    // A lone guest may repeat, since barring the last one would leave nobody to pick. For two
    // guests only the length of picks counts, as the first pick is random; its entries are not
    // compared. An empty list gives null each time.
    const Case cases[] = {
        {"one guest every time", {G("win95")}, {G("win95"), G("win95"), G("win95"), G("win95")}},
        {"two alternate", {G("linux"), G("c64")}, {nullptr, G("linux"), G("c64"), G("linux")}},
        {"none eligible", {}, {nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        // Each case needs a new machine, or the last guest of the case before would influence the
        // first pick.
        Ghost m;
        m.logic.runSettings().autoGuestLevels = AutoGuests::defaultLevels(roster());
        AutoGuests::Guests got;
        for (std::size_t i = 0; i < c.picks.size(); ++i)
            got.push_back(m.ghost().pickGuest(c.eligible));
        // Two guests: whichever comes first, the other follows.
        if (c.eligible.size() == 2) {
            for (std::size_t i = 1; i < got.size(); ++i)
                EXPECT_NE(got[i], got[i - 1]) << c.name;
            continue;
        }
        EXPECT_EQ(got, c.picks) << c.name;
    }
}

TEST(AutoMode, TheBagHandsOutEveryCommandOncePerFillingAcrossGhosts) {
    Ghost m;
    std::vector<int> drawn;
    for (int i = 0; i < 5; ++i)
        drawn.push_back(m.ghost().nextDosCase());
    // A new start of the machine makes a new ghost; the bag stays with the machine.
    m.logic.newGhostWriter();
    // Five draws came from the first ghost, so these 79 bring the total to 84, three complete
    // fillings. The first filling thus spans both ghosts, and a bag kept in the ghost would show
    // up as a repeat or a gap.
    for (int i = 5; i < 28 * 3; ++i)
        drawn.push_back(m.ghost().nextDosCase());

    std::vector<std::vector<int>> fillings;
    for (int f = 0; f < 3; ++f) {
        std::vector<int> one(drawn.begin() + f * 28, drawn.begin() + (f + 1) * 28);
        // The copy is stored before the sort, because the comparisons after the loop need the
        // order in which the numbers were drawn.
        fillings.push_back(one);
        std::sort(one.begin(), one.end());
        EXPECT_EQ(one, kBase) << "filling " << f;
    }
    // Each filling holds the same numbers, so a difference can only be one of order: the bag is
    // shuffled again when it is refilled.
    EXPECT_NE(fillings[0], fillings[1]);
    EXPECT_NE(fillings[1], fillings[2]);
}

TEST(AutoMode, CycleLengthFollowsTheMixLevel) {
    // n times a spread of 0.75 to 1.25, halves rounded up: 10 and 2 would reach 13 and 3 only
    // at a spread of exactly 1.25, so those tops never show in a sample.
    struct Case {
        int mix;
        bool guests;
        int lo, hi;
    };
    // The middle lengths for levels 0 to 4 are 20, 10, 5, 3 and 2. Level 3, for example, runs from
    // 2.25 to 3.75, which rounds to 2 to 4. Levels outside the range act like the nearest end, so
    // 7 equals 4 and -1 equals 0. Without guests the middle length is used with no spread.
    const Case cases[] = {{0, true, 15, 25},  {1, true, 8, 12}, {2, true, 4, 6},
                          {3, true, 2, 4},    {4, true, 2, 2},  {7, true, 2, 2},
                          {-1, true, 15, 25}, {2, false, 5, 5}, {0, false, 20, 20}};
    for (const Case& c : cases) {
        Ghost m;
        m.logic.runSettings().autoMixLevel = c.mix;
        std::set<int> got;
        for (int i = 0; i < 3000; ++i)
            got.insert(m.ghost().dosStepsPerCycle(c.guests));
        std::set<int> want;
        // Comparing sets checks both directions: no length outside the range, and each length
        // inside it seen. With an even spread the rarest one, 15 at level 0, still comes up in
        // about 5% of the 3000 draws.
        for (int n = c.lo; n <= c.hi; ++n)
            want.insert(n);
        EXPECT_EQ(got, want) << "mix " << c.mix;
    }
}

// The run itself, watched at every wait: a DOS step takes a number from the bag, a guest step
// picks a guest. After a few cycles a key hands the machine back.
struct Watched {
    // Entry i counts the steps between guest i - 1 and guest i, so both lists have the same
    // length.
    std::vector<int> cycles; // DOS steps before each guest
    std::vector<std::string> guests;
};

// Runs the ghost until guestSteps guests have been picked. A repeat of the same guest would go
// unnoticed, since only a change of lastGuest counts, so callers must switch on at least two
// guests.
Watched watchRun(Ghost& m, std::size_t guestSteps) {
    Watched w;
    std::size_t bag = m.logic.autoDosBag().size();
    std::optional<std::string> last;
    int steps = 0;
    // run() blocks this thread, so the wait hook is the one place to look in and to inject the
    // key. A draw always changes the size of the bag, even on a refill, where it goes from 0 to
    // 27.
    m.clock.onWait = [&](Nanos) {
        if (m.logic.autoDosBag().size() != bag) {
            bag = m.logic.autoDosBag().size();
            ++steps;
        }
        if (m.ghost().lastGuest() != last) {
            last = m.ghost().lastGuest();
            w.guests.push_back(*last);
            w.cycles.push_back(steps);
            steps = 0;
            if (w.guests.size() == guestSteps && !m.keyboard.keypressed()) m.keyboard.inject(DOSKey::ch('k'));
        }
    };
    m.ghost().run();
    // The hook holds references to the locals of this function and must be gone before they are.
    m.clock.onWait = nullptr;
    return w;
}

TEST(AutoMode, RunAlternatesDosCyclesAndGuests) {
    for (int mix : {4, 2, 0}) {
        Ghost m;
        m.logic.runSettings().warpFactor = 8;
        m.logic.runSettings().autoDelay = 0;
        m.logic.runSettings().autoMixLevel = mix;
        m.logic.runSettings().autoGuestLevels = levels({{"linux", 2}, {"c64", 2}});
        const Watched w = watchRun(m, 6);
        ASSERT_EQ(w.guests.size(), 6u) << "mix " << mix;
        // These are the ranges of CycleLengthFollowsTheMixLevel for the same levels with guests
        // on, so the two tables must change together.
        const auto [lo, hi] = mix == 4 ? std::pair{2, 2} : mix == 2 ? std::pair{4, 6} : std::pair{15, 25};
        for (int n : w.cycles) {
            EXPECT_GE(n, lo) << "mix " << mix;
            EXPECT_LE(n, hi) << "mix " << mix;
        }
        for (std::size_t i = 1; i < w.guests.size(); ++i)
            EXPECT_NE(w.guests[i], w.guests[i - 1]);
        EXPECT_EQ(m.keyboard.tryReadkey(), DOSKey::ch('k')) << "the key stays for the prompt";
        EXPECT_FALSE(m.ghost().active());
        EXPECT_FALSE(m.logic.delayInterrupted());
    }
}

TEST(AutoMode, WithEveryGuestOffTheGhostStaysInDos) {
    Ghost m;
    m.logic.runSettings().warpFactor = 8;
    m.logic.runSettings().autoDelay = 0;
    m.logic.runSettings().autoGuestLevels = levels({});
    int steps = 0;
    std::size_t bag = 0;
    m.clock.onWait = [&](Nanos) {
        if (m.logic.autoDosBag().size() != bag) {
            bag = m.logic.autoDosBag().size();
            // The test for exactly 40 queues a single key. That the count then stays at 40 shows
            // that no further command is drawn once a key is waiting.
            if (++steps == 40) m.keyboard.inject(DOSKey::ch('k'));
        }
    };
    m.ghost().run();
    EXPECT_EQ(steps, 40);
    EXPECT_FALSE(m.ghost().lastGuest()) << name(m.ghost().lastGuest());
}

// The bag hands out its last number first.
struct TypedCase : Ghost {
    explicit TypedCase(std::vector<int> bag) {
        logic.runSettings().autoDelay = 0;
        // The bag is set beforehand so that the commands are known. With {8, 8, 10} the ghost
        // types 10 first and then 8 twice.
        logic.autoDosBag() = std::move(bag);
        // Starting in row 5 leaves blank rows above the prompt, so a tidy-up that clears too much
        // or puts the cursor in the wrong row can be told apart.
        screen.gotoxy(1, 5);
    }
};

TEST(AutoMode, AKeyWhileTypingStopsTheGhostWithTheCommandNotRun) {
    TypedCase m({7});
    m.clock.onWait = [&](Nanos) {
        // The keypressed check keeps the queue at one key, as the row can read the same at several
        // waits.
        if (m.row(5) == "C:\\>di" && !m.keyboard.keypressed()) m.keyboard.inject(DOSKey::ch('k'));
    };
    m.ghost().run();
    // Twenty-five bare line ends are an empty screen: the prompt has gone along with the letters,
    // and the cursor is back at its start for a new prompt.
    EXPECT_EQ(m.text(), std::string(25, '\n')) << "the half-typed line is gone and DIR never ran";
    EXPECT_EQ(m.screen.wherex(), 1);
    EXPECT_EQ(m.screen.wherey(), 5);
    EXPECT_EQ(m.keyboard.tryReadkey(), DOSKey::ch('k'));
    EXPECT_FALSE(m.ghost().active());
    EXPECT_FALSE(m.logic.delayInterrupted());
}

TEST(AutoMode, ATypedLineRunsAndTheNextPromptFollows) {
    TypedCase m({8, 8});
    m.clock.onWait = [&](Nanos) {
        // Row 8 is where the second prompt lands: the typed line is in row 5, its output in row 6
        // and a blank line in row 7.
        if (m.row(8) == "C:\\>e" && !m.keyboard.keypressed()) m.keyboard.inject(DOSKey::ch('k'));
    };
    m.ghost().run();
    EXPECT_EQ(m.row(5), "C:\\>echo Hello World!");
    EXPECT_EQ(m.row(6), "Hello World!");
    EXPECT_EQ(m.row(7), "");
    EXPECT_EQ(m.row(8), "") << "the unfinished second line is erased";
    EXPECT_TRUE(m.logic.shell().doskeyArr().empty()) << "the ghost's lines stay out of the history";
}

TEST(AutoMode, FormatEarlierEndsTheRunOnAClearedScreenWithTheBanner) {
    TypedCase m({8, 8, 10});
    int echoes = 0;
    m.clock.onWait = [&](Nanos) {
        // All rows are searched because the prompt's place depends on how much FORMAT has written.
        for (int r = 1; r <= 25; ++r)
            if (m.row(r) == "C:\\>echo H") {
                // A finished ECHO line is longer and no longer matches, so the second hit belongs
                // to the second ECHO, given one wait per typed letter. The key therefore arrives
                // after FORMAT and one whole ECHO have run.
                if (++echoes == 2 && !m.keyboard.keypressed()) m.keyboard.inject(DOSKey::ch('k'));
                break;
            }
    };
    m.ghost().run();
    EXPECT_EQ(m.text(), "\nMicrosoft(R) MS-DOS(R) Version 4.0\n"
                        "             (C)Copyright Microsoft Corp 1981-1994.\n" +
                            std::string(22, '\n'));
    EXPECT_EQ(m.keyboard.count(), 1u);
}

TEST(AutoMode, AStoppingMachineGetsNoTidyUp) {
    TypedCase m({7});
    bool stopped = false;
    m.clock.onWait = [&](Nanos) {
        if (!stopped && m.row(5) == "C:\\>di") {
            // The flag has to be set before stop(), whose own wait enters this hook again with the
            // row unchanged; otherwise stop() would be called over and over.
            stopped = true;
            m.logic.stop(); // as the host does; its own wait comes back here
        }
    };
    m.ghost().run();
    EXPECT_EQ(m.row(5), "C:\\>di");
}

TEST(AutoMode, ThePromptWaitIsTheStartDelayInSeconds) {
    for (int delay : {0, 3}) {
        TypedCase m({20});
        m.logic.runSettings().autoDelay = delay;
        long long waitedAtPrompt = 0;
        bool typing = false;
        m.clock.onWait = [&](Nanos d) {
            // The row is checked before the time is added, so the wait after the first letter is
            // already left out. typing stays true from then on, and later waits don't count even
            // if the row is erased.
            if (m.row(5) != "C:\\>") typing = true;
            if (!typing) waitedAtPrompt += ms(d);
            if (m.row(5) == "C:\\>v" && !m.keyboard.keypressed()) m.keyboard.inject(DOSKey::ch('k'));
        };
        m.ghost().run();
        EXPECT_EQ(waitedAtPrompt, delay * 1000) << "delay " << delay;
    }
}

// What the ghost types is what a person would type: the verbs the shell knows, and the canned
// answers as the shell words them.
TEST(AutoMode, TypedLinesAndCannedAnswers) {
    struct Case {
        int number;
        std::vector<const char*> typed;  // one of these
        std::vector<const char*> answer; // rows after the typed line; empty: a real command's output
    };
    const Case cases[] = {
        {1, {"cd www.pelmora.invalid"}, {"Invalid directory", ""}},
        {2, {"chkdsk"}, {}},
        {3, {"cls"}, {}},
        {4,
         {"copy c:\\*.bat d:\\nirvana", "copy c:\\autoexec.bat d:\\", "copy c:\\windows\\win.ini c:\\uploads",
          "copy c:\\config.sys c:\\windows\\system"},
         {"        1 file(s) copied", ""}},
        {5, {"date"}, {}},
        {6,
         {"del c:\\windows\\*.tmp", "del c:\\temp\\*.*", "del c:\\windows\\system\\*.log",
          "del c:\\dos\\*.bak"},
         {""}},
        {7, {"dir"}, {}},
        {8, {"echo Hello World!"}, {"Hello World!", ""}},
        {9, {"exid"}, {"Bad command or file name", ""}},
        {10, {"format a:"}, {}},
        {11, {"mem"}, {}},
        {12, {"move c:\\windows\\win.ini c:\\temp"}, {"        1 file(s) moved", ""}},
        {13, {"path"}, {"PATH=C:\\WINDOWS;C:\\WINDOWS\\COMMAND;C:\\DOS", ""}},
        {14, {"print"}, {"Resident part of PRINT is loaded", "Printer queue is empty", ""}},
        {15, {"ren autoexec.bat autoexec.old"}, {""}},
        {16, {"set"}, {}},
        {17, {"time"}, {}},
        {18, {"tree"}, {}},
        {19, {"type c:\\msdos.sys"}, {}},
        {20,
         {"ver"},
         {"", "Microsoft(R) MS-DOS(R) Version 4.0", "             (C)Copyright Microsoft Corp 1981-1994.",
          ""}},
        {21, {"vol"}, {}},
        {22, {"xcopy c:\\*.* d:\\backup"}, {"Bad command or file name", ""}},
        {24, {"boot"}, {}},
        {25, {"crash"}, {}},
        {26, {"divuvovu"}, {}},
        {27, {"zurazede"}, {}},
        {29, {"vt"}, {}},
        {30, {"defrag"}, {}},
    };
    for (const Case& c : cases) {
        // Typed with the ghost already told to stop: the line stays and nothing runs.
        Ghost typing;
        typing.logic.runSettings().warpFactor = 9;
        typing.screen.write("C:\\>");
        typing.ghost().runDosCase(c.number);
        // The first four characters are the prompt written above; runDosCase types the command
        // only.
        const std::string typed = typing.row(1).substr(4);
        EXPECT_NE(std::find(c.typed.begin(), c.typed.end(), typed), c.typed.end())
            << c.number << ": " << typed;
        EXPECT_EQ(typing.row(2), "") << c.number;
        EXPECT_EQ(typing.screen.wherey(), 2) << c.number;
        // FORMAT and CRASH ask for a cleared screen at the end of the run, and they do so even
        // here, where the command itself is not carried out.
        EXPECT_EQ(typing.ghost().doCls(), c.number == 10 || c.number == 25) << c.number;
        if (c.answer.empty()) continue;

        Ghost m;
        m.logic.runSettings().warpFactor = 9;
        m.ghost().setActive(true);
        m.screen.write("C:\\>");
        m.ghost().runDosCase(c.number);
        // The typed line is in row 1, so answer i is expected in row i + 2. The closing "" stands
        // for the blank line before the next prompt: ECHO has two answer rows and leaves the
        // cursor in row 4.
        for (std::size_t i = 0; i < c.answer.size(); ++i)
            EXPECT_EQ(m.row(static_cast<int>(i) + 2), c.answer[i]) << c.number;
        EXPECT_EQ(m.screen.wherey(), static_cast<int>(c.answer.size()) + 2) << c.number;
    }
    // 23 and 28 are the gaps in the numbering, 0 and 31 lie just outside it. They must type
    // nothing even with the ghost active.
    for (int unused : {0, 23, 28, 31}) {
        Ghost m;
        m.ghost().setActive(true);
        m.ghost().runDosCase(unused);
        EXPECT_EQ(m.text(), std::string(25, '\n')) << unused;
    }
}

// DATE, TIME and FORMAT reach the shell as the ghost's own forms: they ask nothing, so the
// ghost never sits at a question the way a person's DATE does.
TEST(AutoMode, ItsDateTimeAndFormatAskNothing) {
    struct Case {
        int number;
        const char* lastRow; // the last row written
    };
    for (const Case& c :
         {Case{5, "Enter new date (dd-mm-yy):"}, Case{17, "Enter new time:"}, Case{10, "Format complete."}}) {
        Ghost m;
        m.logic.runSettings().warpFactor = 9;
        m.ghost().setActive(true);
        int waits = 0;
        // At this warp typing costs no wait, so a single one would mean that the command is
        // sitting at a question.
        m.clock.onWait = [&](Nanos) { ++waits; };
        m.screen.write("C:\\>");
        m.ghost().runDosCase(c.number);
        EXPECT_EQ(waits, 0) << c.number;
        EXPECT_EQ(m.screen.wherex(), 1) << c.number;
        int last = m.screen.wherey();
        // The cursor may stand below blank lines, so the search goes upwards to the last row with
        // text and stops at row 1.
        while (last > 1 && m.row(last).empty())
            --last;
        EXPECT_EQ(m.row(last), c.lastRow) << c.number << "\n" << m.text();
    }
}

// The ghost's Windows 95 pick chooses the first entry of the startup menu; its plain "boot"
// command lets the menu fall through to DOS.
TEST(AutoMode, TheWindowsGuestPicksWindowsInTheStartupMenu) {
    for (const bool asGuest : {true, false}) {
        Ghost m;
        m.logic.runSettings().warpFactor = 8;
        m.ghost().setActive(true);
        bool windowsChosen = false;
        int keys = 0;
        m.clock.onWait = [&](Nanos) {
            // This cell is in the row of the first menu entry, and background 7 is the highlight
            // bar. The title is checked as well, since other screens use the same cell.
            const DOSCell first = m.screen.getCell(3, 5);
            if (m.row(1) == "Microsoft Windows 95 Startup Menu" && first.background == 7)
                windowsChosen = true;
            // On the desktop: a key takes the ghost's session over, Ctrl+C then leaves for DOS.
            if (m.screen.pixelModeActive() && !m.keyboard.keypressed() && keys < 2 &&
                (keys == 0 || !m.ghost().active())) {
                // The second key waits until the ghost is no longer active, as it would otherwise
                // arrive before the takeover is complete. The limit of two keeps stray keys from
                // reaching the prompt.
                m.keyboard.inject(DOSKey::ctrlC());
                ++keys;
            }
        };
        if (asGuest)
            m.ghost().runGuest(*G("win95"));
        else
            m.ghost().runDosCase(24);
        EXPECT_EQ(windowsChosen, asGuest);
        // The driver messages belong to the DOS path alone; coming back from Windows shows just
        // the banner. This tells which way the start went.
        EXPECT_EQ(m.text().find("DOSKEY installed.") != std::string::npos, !asGuest);
        EXPECT_NE(m.text().find("MS-DOS(R) Version 4.0"), std::string::npos);
        EXPECT_FALSE(m.logic.runSettings().autoPickWindows);
    }
}

} // namespace
