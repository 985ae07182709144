// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "machine/test_boot_support.hpp"

namespace {

using boot_test::golden;
using boot_test::Machine;
using boot_test::rowOf;

// Drives cmdLandmark through whole runs on a virtual clock and compares its screens with expected
// text, colours and times. Events are queued in a Script first; while the command waits, the clock
// calls back into the Script, which moves time to the next event and runs it. Screens are captured
// inside such events, because the command leaves a cleared screen behind. Passing true goes
// straight to the results, while false shows the title first. Random decimals are masked and the
// time of day is replaced before texts are compared.
DOSCell cellOf(const DOSTextSnapshot& snap, int col, int row) {
    return snap.cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}

// The two random decimals of the CPU and FPU figures, masked.
std::string masked(std::string text) {
    static const std::regex decimals(R"(\.(\d\d) MHz)");
    return std::regex_replace(text, decimals, ".?? MHz");
}

// Builds the bar by appending a string, since the block takes several bytes in UTF-8 and the count
// constructor of std::string repeats a single char. Zero gives an empty bar.
std::string blocks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "█";
    return s;
}

// Events at virtual times. Unlike Machine::at it also lets time pass under a wait without a
// limit, as a user who comes back after a minute would.
struct Script {
    // The clock's handler captures this object's address, so the Script must stay in place and
    // alive for the whole run of the command.
    explicit Script(Machine& m) : m_(m) {}
    void at(long long ms, std::function<void()> work) {
        events_.emplace_back(ms, std::move(work));
        // A stable sort keeps events of the same time in the order they were added. next_ is an
        // index into this list, so events are added before the run starts.
        std::stable_sort(events_.begin(), events_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_.clock.setBlockedHandler([this] { step(); });
        arm();
    }
    void keyAt(long long ms, DOSKey key) {
        at(ms, [this, key] { m_.keyboard.inject(key); });
    }

  private:
    void step() {
        // Time moves just as far as the next event, and not at all if that is already due or the
        // list is used up.
        if (next_ < events_.size() && m_.nowMs() < events_[next_].first)
            m_.clock.advance(msToNanos(static_cast<double>(events_[next_].first - m_.nowMs())));
        // One wake-up can find several events due, such as a snapshot and a key at the same ms,
        // and runs them in order. next_ moves on before the event is called.
        while (next_ < events_.size() && m_.nowMs() >= events_[next_].first)
            events_[next_++].second();
        arm();
    }
    void arm() {
        // The horizon follows the first event still to run, so it is set again after every change
        // to the list or to next_. With none left it goes to the maximum.
        m_.clock.setHorizon(next_ < events_.size() ? msToNanos(static_cast<double>(events_[next_].first))
                                                   : Clock::Nanos::max());
    }
    Machine& m_;
    std::vector<std::pair<long long, std::function<void()>>> events_;
    // Index of the first event not yet run; those before it are done.
    std::size_t next_ = 0;
};

// Expected result screen at the starting scale of 6, with the clock and the random decimals as
// placeholders. On the CPU row six cells span 180 MHz, 30 a cell, so 850 MHz gives (850 - 300) /
// 30 = 18.3, drawn as 18 blocks.
const std::string kFirstResults = golden(R"(
 System Speed Test for Pelmora '95 Computer                          hh:mm:ss


                              ╔═════════════════════════════════════════════╗
 CPU Type : INTEL Pentium I   ║    This computer performs like a            ║
 CPU Clock:  66.021 MHz       ║    850 MHz AT with a  2125 MHz 80287.       ║
 FPU Type : Build-In          ║                                             ║
 GPU Type : VGA               ║        TARVEN SYSTEMS UNLIMITED             ║
                              ║  Contact us right away for more details!    ║
 Scale    :                   ╚═════════════════════════════════════════════╝

        300   480   660   840  1020  1200  1380  1560  1740  1920  2100
        ├─────────────────────────────────────────────────────────────┤
   CPU :██████████████████  850.?? MHz

        300   570   840  1110  1380  1650  1920  2190  2460  2730  3000
        ├─────────────────────────────────────────────────────────────┤
   FPU :█████████████████████████████████████  2125.?? MHz

        0    1000  2000  3000  4000  5000  6000  7000  8000  9000  10000
        ├─────────────────────────────────────────────────────────────┤
 Video :██████████████████████████████ 5000.00
                                chr/ms

          F3/F4=CPU/FPU Scale │ F5/F6=Vid Scale │ F9=Retest │ F10=Sound│ESC=End
)");

// 1994-06-14 09:30:00 UTC, the calendar of the golden screens.
constexpr std::time_t kMorning = 771586200;

TEST(Divuvovu, TheFirstResultScreen) {
    Machine m(kMorning);
    Script script(m);
    m.logic.runSettings().soundEnabled = false; // keeps the shared debug log free of ticks
    DOSTextSnapshot shot;
    // 50 ms into the run the clock still shows the starting second, so the expected time can be
    // worked out from kMorning.
    script.at(50, [&] { shot = m.screen.snapshot(); });
    m.logic.shell().cmdLandmark(true);

    // The clock shows local time on a 12-hour dial.
    std::tm local{};
    // The expected time goes through the local time zone as well, so the test does not depend on
    // where it runs.
    localtime_r(&kMorning, &local);
    char clock[32];
    std::strftime(clock, sizeof clock, "%I:%M:%S %p", &local);
    std::string text = masked(Machine::textOf(shot));
    const std::size_t at = text.find(clock);
    // Offset 69 is column 70, and the 11 characters of the time then end exactly in column 80. The
    // first row has no multi-byte characters before it, so bytes and columns agree here.
    ASSERT_EQ(at, 69u);
    text.replace(at, std::strlen(clock), "hh:mm:ss");
    EXPECT_EQ(text, kFirstResults);
    EXPECT_EQ(cellOf(shot, 31, 4), (DOSCell{201, 14, 0})); // yellow frame at scale 6
    EXPECT_EQ(cellOf(shot, 1, 3), (DOSCell{' ', 15, 4}));
    EXPECT_EQ(cellOf(shot, 9, 14), (DOSCell{219, 14, 4}));
    EXPECT_EQ(cellOf(shot, 80, 14), (DOSCell{' ', 14, 4}));
    EXPECT_EQ(cellOf(shot, 1, 1), (DOSCell{' ', 7, 0}));
    EXPECT_EQ(cellOf(shot, 11, 25), (DOSCell{'F', 7, 0}));
    EXPECT_FALSE(shot.cursorVisible);
}

TEST(Divuvovu, TheGhostsRunEndsAfterFiveSecondsOnAClearedScreen) {
    for (int warp : {1, 9}) {
        Machine m;
        Script script(m);
        m.logic.runSettings().soundEnabled = false; // keeps the shared debug log free of ticks
        m.ghost();
        m.logic.runSettings().warpFactor = warp;
        m.logic.shell().cmdLandmark(true);
        // The warp factor must not shorten the five seconds, so both passes share the same narrow
        // window.
        EXPECT_GT(m.nowMs(), 5000) << warp;
        EXPECT_LE(m.nowMs(), 5100) << warp;
        EXPECT_EQ(m.text(), "");
        EXPECT_TRUE(m.screen.cursorVisible());
        EXPECT_EQ(m.screen.textattr(), 7);
    }
}

TEST(Divuvovu, TheTitleScreenWaitsForAKeyOrTheIdleGiveUp) {
    struct Case {
        bool autorun;
        int autoTypeStart;
        // With autorun off the title stays until the key at 60000, whatever autoTypeStart says.
        // With it on, the cases fit the larger of five seconds and autoTypeStart seconds: 3 gives
        // 5000 and 7 gives 7000.
        long long leavesAtMs; // when the result screen appears
    };
    for (const Case c : {Case{false, 15, 60000}, Case{true, 3, 5000}, Case{true, 7, 7000}}) {
        Machine m;
        Script script(m);
        m.logic.runSettings().soundEnabled = false; // keeps the shared debug log free of ticks
        m.logic.runSettings().autorunEnabled = c.autorun;
        m.logic.runSettings().autoTypeStart = c.autoTypeStart;
        long long resultsAt = -1;
        std::string title;
        script.at(1000, [&] { title = m.text(); });
        for (long long t = 100; t <= 61000; t += 100)
            script.at(t, [&, t] {
                // Row 13 carries the CPU scale line on the result screen, so its left end marks
                // the change. Just the first sighting is kept.
                if (resultsAt < 0 && rowOf(m.screen.snapshot(), 13).find("├") != std::string::npos)
                    resultsAt = t;
            });
        // Added after the polls, so at 60000 the poll runs first and still sees the title. The
        // results are then found at 60100, which is why the upper bound allows 100 ms.
        script.keyAt(60000, DOSKey::ch(' '));
        script.keyAt(61000, DOSKey::escape());
        m.logic.shell().cmdLandmark(false);
        EXPECT_NE(title.find("   S y s t e m  S p e e d  T e s t"), std::string::npos);
        EXPECT_NE(title.find("Press a key or a mouse button to continue..."), std::string::npos);
        EXPECT_GE(resultsAt, c.leavesAtMs) << c.autoTypeStart;
        EXPECT_LE(resultsAt, c.leavesAtMs + 100) << c.autoTypeStart;
    }
}

TEST(Divuvovu, TheTitleScreenLogoAndColours) {
    Machine m;
    Script script(m);
    m.logic.runSettings().soundEnabled = false; // keeps the shared debug log free of ticks
    DOSTextSnapshot shot;
    script.at(100, [&] {
        // The picture is taken before the key goes in, so it still shows the title.
        shot = m.screen.snapshot();
        m.keyboard.inject(DOSKey::escape());
    });
    script.keyAt(200, DOSKey::escape());
    m.logic.shell().cmdLandmark(false);
    EXPECT_EQ(rowOf(shot, 1), std::string(20, ' ') + "♦");
    EXPECT_EQ(rowOf(shot, 8), "      ♦♦♦♦♦♦♦      ♦♦♦♦♦♦♦♦      ♦♦    S y s t e m  S p e e d  T e s t");
    EXPECT_EQ(rowOf(shot, 12), std::string(13, ' ') + "♦" + std::string(13, ' ') + "♦");
    EXPECT_EQ(rowOf(shot, 23), std::string(21, ' ') + "/xx - run for 'xx' seconds, then exit");
    EXPECT_EQ(cellOf(shot, 7, 8), (DOSCell{4, 13, 0}));
    EXPECT_EQ(cellOf(shot, 40, 8), (DOSCell{'S', 7, 0}));
    EXPECT_EQ(cellOf(shot, 1, 25), (DOSCell{' ', 0, 7}));
    EXPECT_EQ(cellOf(shot, 80, 25), (DOSCell{' ', 7, 0}));
}

// Keys sent one per second of a manual run with autorun off; the screen just before Escape.
DOSTextSnapshot afterKeys(const std::vector<DOSKey>& keys) {
    Machine m(kMorning);
    Script script(m);
    m.logic.runSettings().soundEnabled = false; // keeps the shared debug log free of ticks
    // Without this the run could give up by itself before a longer list of keys, sent one per
    // second, is through.
    m.logic.runSettings().autorunEnabled = false;
    script.keyAt(10, DOSKey::ch(' '));
    long long t = 1000;
    for (const DOSKey& k : keys) {
        script.keyAt(t, k);
        t += 1000;
    }
    DOSTextSnapshot shot;
    // t is now one second past the last key: a single key goes in at 1000 and the picture is taken
    // at 2000, when its effect is on the screen.
    script.at(t, [&] {
        shot = m.screen.snapshot();
        m.keyboard.inject(DOSKey::escape());
    });
    m.logic.shell().cmdLandmark(false);
    EXPECT_EQ(m.text(), "");
    return shot;
}

TEST(Divuvovu, TheFpuTypeWrapsAndTheBarFollowsIt) {
    const DOSKey three = DOSKey::ch('3');
    struct Case {
        int presses;
        const char* type;
        // An empty string stands for the normal bar with its figure; otherwise this text replaces
        // the bar.
        const char* bar;
    };
    for (const Case c : {Case{1, "No coprozessor", "No coprozessor"}, Case{2, "Abacus", "No coprozessor"},
                         Case{3, "INTEL 287", ""}}) {
        const DOSTextSnapshot shot =
            afterKeys(std::vector<DOSKey>(static_cast<std::size_t>(c.presses), three));
        // The label before the type is 12 characters long. Cutting the row there plus the type's
        // length keeps the advert box on the right out of the comparison.
        EXPECT_EQ(rowOf(shot, 7).substr(0, 12 + std::string(c.type).size()),
                  std::string(" FPU Type : ") + c.type);
        if (*c.bar)
            EXPECT_EQ(rowOf(shot, 18), std::string("   FPU :") + c.bar);
        else
            EXPECT_EQ(masked(rowOf(shot, 18)), "   FPU :" + blocks(37) + "  2125.?? MHz");
    }
}

TEST(Divuvovu, TheScaleKeysStopAtTheirEnds) {
    struct Case {
        DOSExtendedKey key;
        int presses;
        const char* cpuScale;
        std::uint8_t frame;
    };
    // Both rows fit a start of 50 and a step of 30 times the scale, cut to whole numbers. At
    // 0.046875 that is 2 and 1, so the row ends at 12; at 192 it is 9600 and 5760, so the last
    // figure is 67200 and loses its final digit at column 80.
    const std::vector<Case> cases = {
        // 6 / 2^7 = 0.046875 after seven presses; the eighth changes nothing.
        {DOSExtendedKey::f4, 8, "          2     3     4     5     6     7     8     9    10    11    12",
         11},
        // 6 * 2^5 = 192 after five presses; the row runs past the last column.
        {DOSExtendedKey::f3, 7,
         "       9600  15360  21120  26880  32640  38400  44160  49920  55680  61440  6720", 13},
    };
    for (const Case& c : cases) {
        const DOSTextSnapshot shot =
            afterKeys(std::vector<DOSKey>(static_cast<std::size_t>(c.presses), DOSKey::ext(c.key)));
        EXPECT_EQ(rowOf(shot, 12), c.cpuScale);
        EXPECT_EQ(cellOf(shot, 31, 4).foreground, c.frame);
        EXPECT_EQ(cellOf(shot, 9, 14).foreground, c.frame);
    }
}

TEST(Divuvovu, EnterPresetsTheFiguresButTheAdvertWaitsForARedraw) {
    const DOSTextSnapshot plain = afterKeys({DOSKey::enter()});
    EXPECT_NE(rowOf(plain, 6).find("    850 MHz AT with a  2125 MHz 80287."), std::string::npos);
    // (225 - 300) is below the CPU scale.
    EXPECT_EQ(masked(rowOf(plain, 14)), "   CPU :< below scale >  225.?? MHz");
    // F9 draws the advert again with the preset figures. The FPU keeps its ratio of 2.5 to the
    // CPU: 850 gives 2125, and 225 gives 562.5, shown as 562.
    const DOSTextSnapshot redrawn = afterKeys({DOSKey::enter(), DOSKey::ext(DOSExtendedKey::f9)});
    EXPECT_NE(rowOf(redrawn, 6).find("    225 MHz AT with a   562 MHz 80287."), std::string::npos);
}

TEST(Divuvovu, TheHighVideoScaleAndHeldKeys) {
    const DOSTextSnapshot high = afterKeys({DOSKey::ext(DOSExtendedKey::f5)});
    EXPECT_EQ(rowOf(high, 20).substr(0, 9), "    10000");
    // The raised scale starts at 10000, so 5000 lies below its first mark and a note takes the
    // place of the bar.
    EXPECT_EQ(rowOf(high, 22), " Video :< below scale > 5000.00");
    EXPECT_EQ(rowOf(high, 23), "        chr/ms");

    // Five repeats at once act as one key: 850 + 5% = 892.5, 20 cells (not 26 for five keys).
    Machine m;
    Script script(m);
    m.logic.runSettings().soundEnabled = false; // keeps the shared debug log free of ticks
    m.logic.runSettings().autorunEnabled = false;
    script.keyAt(10, DOSKey::ch(' '));
    script.at(1000, [&] {
        for (int i = 0; i < 5; ++i)
            m.keyboard.inject(DOSKey::ch('+'));
    });
    DOSTextSnapshot shot;
    script.at(2000, [&] {
        shot = m.screen.snapshot();
        m.keyboard.inject(DOSKey::escape());
    });
    m.logic.shell().cmdLandmark(false);
    // Each cell is 30 MHz above 300, so (892.5 - 300) / 30 = 19.75 rounds to 20. Five separate
    // keys would reach about 1085 MHz.
    EXPECT_EQ(masked(rowOf(shot, 14)), "   CPU :" + blocks(20) + "  892.?? MHz");
}

TEST(Divuvovu, AStopEndsTheRunEvenWhenItsEscapeWasSweptAway) {
    Machine m;
    Script script(m);
    m.logic.runSettings().soundEnabled = false;
    m.logic.runSettings().autorunEnabled = false;
    script.keyAt(10, DOSKey::ch(' '));
    // A key and the stop's Escape arrive together: the pass takes the key and drops the rest.
    script.at(2000, [&] {
        m.keyboard.inject(DOSKey::ch('+'));
        m.keyboard.inject(DOSKey::escape());
        m.logic.requestStop();
    });
    m.logic.shell().cmdLandmark(false);
    // Autorun is off and no later key is scripted, so the stop request is what has to end the run,
    // within 100 ms.
    EXPECT_LE(m.nowMs(), 2100);
    EXPECT_EQ(m.text(), "");
}

TEST(Divuvovu, ItsTicksFollowTheSoundSwitch) {
    for (bool on : {true, false}) {
        Machine m;
        Script script(m);
        auto out = m.attachSound();
        // Here the effect's own switch is under test, so the general sound setting is left as the
        // machine sets it up.
        m.logic.runSettings().soundEffects[SoundEffect::dosLandmark] = on;
        std::size_t loud = 0;
        script.at(150, [&] {
            // Counts samples clearly above silence in one block pulled during the run; a single
            // one is enough to show that a tick was heard.
            for (float s : out->pull(2048))
                loud += std::fabs(s) > 0.01f;
        });
        m.logic.shell().cmdLandmark(true);
        EXPECT_EQ(loud > 0, on);
    }
}

} // namespace
