// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "test_boot_support.hpp"

namespace {

using boot_test::golden;
using boot_test::Machine;

// The expected texts in these tests end at the last row with something in it, so an empty screen
// is "" and blank rows below the text are not written out.
const std::string kBanner = "\nMicrosoft(R) MS-DOS(R) Version 4.0\n"
                            "             (C)Copyright Microsoft Corp 1981-1994.\n";

const std::string kBiosTop = golden(R"(
  AWARD Modular BIOS v4.50PG
  Copyright (C) 1994-95 Award Software Inc.

   403A0-0114

  Pentium(R) CPU
)");

// Gives that many blank rows; it does not pad up to a row number. Callers must count the rows
// above themselves: the 15, 13 and 11 used below shrink as text is added, so the bottom line stays
// in the same screen row.
std::string rowsTo(int row) {
    return std::string(static_cast<std::size_t>(row), '\n');
}

// The screen at 4000 ms. The count starts at 2000 and takes 129 steps of 30 ms, each adding 256K
// from 0 on. Step 66 is drawn at 3980, and 66 * 256 = 16896.
const std::string kBiosCounting = kBiosTop + "  Memory Test : 16896K\n" + rowsTo(15) +
                                  "  Press DEL to enter SETUP\n  11/20/95-TRITON-PI-5XTP4-00\n";
const std::string kBiosCounted = kBiosTop + "  Memory Test : 32768K OK\n" + rowsTo(15) +
                                 "  Press DEL to enter SETUP\n  11/20/95-TRITON-PI-5XTP4-00\n";
// The SETUP line goes away once Plug and Play begins, while the line below it stays.
const std::string kPnpFirst = kBiosTop +
                              "  Memory Test : 32768K OK\n\n"
                              "  Award Plug and Play BIOS Ext. v1.0A\n"
                              "  Copyright (C) 1995 Award Software Inc.\n" +
                              rowsTo(13) + "  11/20/95-TRITON-PI-5XTP4-00\n";
const std::string kPnpSecond = kBiosTop +
                               "  Memory Test : 32768K OK\n\n"
                               "  Award Plug and Play BIOS Ext. v1.0A\n"
                               "  Copyright (C) 1995 Award Software Inc.\n"
                               "  Initializing Plug and Play Cards....\n"
                               "  PnP Init Completed\n" +
                               rowsTo(11) + "  11/20/95-TRITON-PI-5XTP4-00\n";

const std::string kTable = golden(R"(
┌────────────────────────────────────────────────────────────────────────────┐
│ CPU-Type      : Pentium                   Base Memory   :      640 K       │
│ Co-Processor  : Installed                 Ext. Memory   :    31744 K       │
│ CPU Clock     : 166 Mhz                   Cache Memory  :      256 K       │
├────────────────────────────────────────────────────────────────────────────┤
│ Diskette Drive A : 1.44 MB, 3,5in.        Display Type      :  EGA/VGA     │
│ Diskette Drive B : None                    Serial Port(s)    :  3F8 2F8    │
│ Pri. Master Disk : User Type,  730 MB      Parallel Port(s)  :  3BC        │
│ Sec. Master Disk : User Type, 2111 MB                                      │
│ Pri. Slave Disk  : User Type, 1277 MB                                      │
│ Sec. Slave Disk  : None                                                    │
└────────────────────────────────────────────────────────────────────────────┘
)");

// Cuts after the n-th line end, which is included. The text must hold at least n of them: find
// would otherwise return npos, and npos + 1 wraps to 0 and starts again from the top.
std::string firstRows(const std::string& text, int n) {
    std::size_t pos = 0;
    for (int i = 0; i < n; ++i)
        pos = text.find('\n', pos) + 1;
    return text.substr(0, pos);
}

const std::string kMenuTop = golden(R"(
Microsoft Windows 95 Startup Menu
─────────────────────────────────


  1. Windows 95
  2. DOS

)");
const std::string kMenuKeys = "F5= Safety Mode  Shift+F5=DOS-Prompt    Shift+F8=Single Step Mode [N]\n";

// The caller gives the whole choice row with its leading blanks, since both the chosen digit and
// the remaining seconds vary in it.
std::string menu(const char* choiceRow) {
    return kMenuTop + choiceRow + "\n" + rowsTo(15) + kMenuKeys;
}

const std::string kDosLoaded = "\n\nKeyboard driver loaded.\nDOSKEY installed.\n" + kBanner;

// Whole-run constants at warp 1 without keys (virtual milliseconds).
constexpr long long kMenuStart = 19330;
// The table is complete at 14330; 2000 under it, 1000 for the cache line and 2000 for the starting
// line lead to the menu at 19330. Six seconds of counting end at 25330, and the DOS path takes
// 6000 more. Many end times below are built on these two values.
constexpr long long kWholeStart = 31330;

TEST(Boot, WholeStartAtWarpOneWithoutKeys) {
    Machine m;
    // Each sample lies inside a phase, away from its edges. At 14100 the table is still being
    // drawn row by row, so just its first five rows are there.
    std::vector<std::pair<long long, std::string>> expected = {
        {1000, ""},
        {4000, kBiosCounting},
        {7000, kBiosCounted},
        {8500, kBiosCounted},
        {10000, kPnpFirst},
        {13000, kPnpSecond},
        {14100, firstRows(kTable, 5)},
        {15000, kTable},
        {17000, kTable + "Pipelined Burst Cache SRAM\n"},
        {18500, kTable + "Pipelined Burst Cache SRAM\nStarting Windows 95...\n"},
        {19500, menu("  Choice:         Remaining:05")},
        {22000, menu("  Choice:         Remaining:03")},
        {25200, menu("  Choice:         Remaining:00")},
        {26000, kMenuTop + "  Choice:         Remaining:00\n"},
        {28000, ""},
        {30000, "\n\nKeyboard driver loaded.\n"},
        {31000, "\n\nKeyboard driver loaded.\nDOSKEY installed.\n"},
    };
    // Sized before the hooks are set, as they write into its elements later. They take i by value
    // because the loop variable is gone by the time they run.
    std::vector<std::string> seen(expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        m.at(expected[i].first, [&, i] { seen[i] = m.text(); });
    m.keyboard.inject(DOSKey::ch('z')); // typed before the start: flushed
    m.logic.delayInterrupted() = true;  // cleared by the start

    EXPECT_FALSE(m.logic.bootDOSOnce());
    EXPECT_EQ(m.nowMs(), kWholeStart);
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(seen[i], expected[i].second) << "at " << expected[i].first;
    EXPECT_EQ(m.text(), kDosLoaded);
    // kDosLoaded fills seven rows and row 8 stays blank.
    EXPECT_EQ(m.screen.wherey(), 9); // the prompt follows the banner
}

// A start after MODE CO40 is a PC start all the same: the BIOS, the table and the menu in
// 80 columns, and the prompt after it too.
TEST(Boot, AStartAfterModeFortyIsInEightyColumns) {
    Machine m;
    m.logic.shell().cmdMode({"CO40"});
    std::string table, startMenu;
    // The same moments as in the start without MODE, so the column change must not shift the
    // timing either.
    m.at(15000, [&] { table = m.text(); });
    m.at(19500, [&] { startMenu = m.text(); });
    EXPECT_FALSE(m.logic.bootDOSOnce());
    EXPECT_EQ(table, kTable);
    EXPECT_EQ(startMenu, menu("  Choice:         Remaining:05"));
    EXPECT_EQ(m.screen.columns(), 80);
}

TEST(Boot, MenuHighlightAndColours) {
    Machine m;
    m.at(19500, [&] {
        // A cell is its character, foreground and background: 7 on 0 is plain text, 0 on 7 the
        // highlight. The bar ends at column 28, so column 29 is checked as plain. DOS in row 6 is
        // the choice at the beginning.
        EXPECT_EQ(m.screen.getCell(1, 5), (DOSCell{' ', 7, 0}));
        EXPECT_EQ(m.screen.getCell(28, 6), (DOSCell{' ', 0, 7}));
        EXPECT_EQ(m.screen.getCell(29, 6), (DOSCell{' ', 7, 0}));
    });
    m.keyAt(21000, DOSKey::ch('1'));
    m.at(21500, [&] {
        // The count shows 05 from 19330 and drops every second, so 03 covers 21330 to 22330 and
        // 21500 falls inside it. The key neither stops the count nor sets it back.
        EXPECT_EQ(m.text(), menu("  Choice: 1       Remaining:03"));
        EXPECT_EQ(m.screen.getCell(28, 5), (DOSCell{' ', 0, 7}));
        EXPECT_EQ(m.screen.getCell(3, 6), (DOSCell{'2', 7, 0}));
        // The bar must not leave its inverted colours behind as the current ones, or later text
        // would be written in them.
        EXPECT_EQ(m.screen.textattr(), 7);
    });
    m.keyAt(22000, DOSKey::ext(DOSExtendedKey::down));
    m.at(22500, [&] {
        EXPECT_EQ(m.text(), menu("  Choice: 2       Remaining:02"));
        EXPECT_EQ(m.screen.getCell(1, 6), (DOSCell{' ', 0, 7}));
        // The bar has to be taken off the old row as well as drawn on the new one.
        EXPECT_EQ(m.screen.getCell(28, 5), (DOSCell{' ', 7, 0}));
    });
    EXPECT_FALSE(m.logic.bootDOSOnce());
    EXPECT_EQ(m.nowMs(), kWholeStart); // choosing is not confirming
    EXPECT_EQ(m.text(), kDosLoaded);
}

TEST(Boot, WholeStartAtAFastWarp) {
    Machine m;
    m.logic.runSettings().warpFactor = 9;
    std::string duringBeep;
    // The beep's 1100 ms are the one wait left at this warp, so 500 falls into it, with the count
    // already finished on the screen.
    m.at(500, [&] { duringBeep = m.text(); });
    EXPECT_FALSE(m.logic.bootDOSOnce());
    EXPECT_EQ(m.nowMs(), 1100); // only the beep's real-time wait is left
    EXPECT_EQ(duringBeep, kBiosCounted);
    EXPECT_EQ(m.text(), kDosLoaded);

    Machine quiet; // no beep: no wait at all
    quiet.logic.runSettings().warpFactor = 9;
    quiet.logic.runSettings().soundEffects[SoundEffect::dosPostBeep] = false;
    EXPECT_FALSE(quiet.logic.bootDOSOnce());
    EXPECT_EQ(quiet.nowMs(), 0);
    EXPECT_EQ(quiet.text(), kDosLoaded);
}

TEST(Boot, AKeyInEachPhaseGivesPlainDosAndStaysQueued) {
    struct Case {
        long long keyAt;
        long long endsAt; // full waits run out, breaking waits end at the next step
    };
    // Whether a pause runs out or breaks off decides the end time. The key at 4000 ends the count
    // at its next 30 ms step, 2000 + 67 * 30 = 4010. The key at 7000 waits for the full pause
    // after the count: 2000 + 3870 + 2000 = 7870.
    const Case cases[] = {
        {1000, 2000},   // dark pause
        {4000, 4010},   // memory count
        {7000, 7870},   // pause after the count
        {8500, 8520},   // the beep's real-time wait
        {10000, 10070}, // Plug and Play, first pause
        {13000, 13070}, // Plug and Play, second pause
        {14100, 14330}, // the table is always drawn whole
        {15000, 16330}, // the two seconds under the table
        {17000, 17330}, // cache line
        {18500, 18530}, // "Starting Windows 95..."
    };
    for (const auto& c : cases) {
        Machine m;
        m.keyAt(c.keyAt, DOSKey::ch('x'));
        EXPECT_FALSE(m.logic.bootDOSOnce());
        EXPECT_EQ(m.nowMs(), c.endsAt) << c.keyAt;
        // A cut-short start skips the driver messages too, so the prompt comes up in row 5 and not
        // in row 9.
        EXPECT_EQ(m.text(), kBanner) << c.keyAt;
        EXPECT_EQ(m.screen.wherey(), 5) << c.keyAt;
        EXPECT_EQ(m.keyboard.count(), 1u) << c.keyAt;
    }
}

// Windows 95 starts at `ms` (its start-up picture switches to pixel mode); Ctrl+C on its
// desktop brings the DOS prompt back. A ghost session takes the first key as the user's
// takeover, so a second one follows.
void expectWindowsFrom(Machine& m, long long ms) {
    // The two probes, one millisecond to either side, pin the switch to pixel mode to ms. This
    // function only schedules, so it has to be called before the start runs.
    m.at(ms - 1, [&m] { EXPECT_FALSE(m.screen.pixelModeActive()); });
    m.at(ms + 1, [&m] { EXPECT_TRUE(m.screen.pixelModeActive()); });
    m.keyAt(ms + 100, DOSKey::ctrlC());
    m.keyAt(ms + 9000, DOSKey::ctrlC());
}

TEST(Boot, MenuKeys) {
    struct Case {
        const char* name;
        std::vector<std::pair<long long, DOSKey>> keys;
        long long endsAt;
        std::string screen;
    };
    const long long w95 = kMenuStart + 6000 + 500; // the count runs out, then five steps
    // Choosing moves the highlight and lets the count go on; another key confirms whatever is
    // highlighted. Without a choice that is DOS, which is why Enter, F5 and Escape alone lead
    // there.
    const Case cases[] = {
        {"1 chooses Windows 95 and the count goes on", {{21000, DOSKey::ch('1')}}, w95, kBanner},
        {"Up chooses Windows 95", {{21000, DOSKey::ext(DOSExtendedKey::up)}}, w95, kBanner},
        {"2 after 1 goes back to DOS",
         {{21000, DOSKey::ch('1')}, {22000, DOSKey::ch('2')}},
         kWholeStart,
         kDosLoaded},
        // Confirmed at the tick after 22000 (22030): one step, the clear, one step, the messages.
        {"Enter starts DOS at once", {{22000, DOSKey::enter()}}, 22030 + 200 + 2000, kDosLoaded},
        {"F5 confirms too", {{22000, DOSKey::ext(DOSExtendedKey::f5)}}, 22030 + 200 + 2000, kDosLoaded},
        {"Escape confirms too", {{22000, DOSKey::escape()}}, 22030 + 200 + 2000, kDosLoaded},
        {"any key starts the highlighted Windows 95",
         {{21000, DOSKey::ch('1')}, {22000, DOSKey::ch('q')}},
         22030 + 500,
         kBanner},
    };
    for (const auto& c : cases) {
        Machine m;
        for (const auto& [ms, key] : c.keys)
            m.keyAt(ms, key);
        // The expected screen also tells the path: the banner alone means Windows was started and
        // left again, while the driver messages mean DOS.
        const bool windows = c.screen == kBanner;
        if (windows) expectWindowsFrom(m, c.endsAt);
        EXPECT_FALSE(m.logic.bootDOSOnce()) << c.name;
        // The way back from the desktop has no fixed end here, so this is just a lower bound,
        // while the DOS cases must match to the millisecond.
        if (windows)
            EXPECT_GT(m.nowMs(), c.endsAt + 4200) << c.name; // after the start-up picture
        else
            EXPECT_EQ(m.nowMs(), c.endsAt) << c.name;
        EXPECT_EQ(m.text(), c.screen) << c.name;
        EXPECT_EQ(m.keyboard.count(), 0u) << c.name; // the menu takes the user's keys
    }
}

TEST(Boot, GhostPicksWindowsAndLeavesPeoplesKeysQueued) {
    {
        Machine m;
        // Called for its effect: it puts an active ghost into the machine, without which the pick
        // is ignored.
        m.ghost();
        m.logic.runSettings().autoPickWindows = true;
        m.at(kMenuStart + 2000 + 600, [&] { // tick 10 of 03 has just passed
            EXPECT_EQ(m.text(), menu("  Choice: 1       Remaining:03"));
        });
        // The menu closes a little over a second after the pick, at 19330 + 3550 = 22880. Five
        // steps of 100 ms then bring Windows at 23380.
        expectWindowsFrom(m, kMenuStart + 3000 + 550 + 500);
        EXPECT_FALSE(m.logic.bootDOSOnce());
        // The pick is good for one start. If it stayed set, the next start by the ghost would go
        // to Windows as well.
        EXPECT_FALSE(m.logic.runSettings().autoPickWindows);
        EXPECT_EQ(m.text(), kBanner);
    }
    {
        Machine m; // the ghost without the pick lets the count run out
        m.ghost();
        EXPECT_FALSE(m.logic.bootDOSOnce());
        EXPECT_EQ(m.nowMs(), kWholeStart);
        EXPECT_EQ(m.text(), kDosLoaded);
    }
    {
        Machine m; // a person's key confirms the choice and stays for the prompt
        m.ghost();
        m.logic.runSettings().autoPickWindows = true;
        // This comes before the ghost has made its pick, so the highlight is still on DOS and the
        // key confirms that.
        m.keyAt(kMenuStart + 1000, DOSKey::ch('k'));
        EXPECT_FALSE(m.logic.bootDOSOnce());
        EXPECT_EQ(m.text(), kDosLoaded);
        EXPECT_EQ(m.keyboard.count(), 1u);
        EXPECT_TRUE(m.logic.delayInterrupted());
        // The key stays queued and so cuts the later waits short too. In MenuKeys, where the menu
        // takes the key, the same path needs 2200 ms after the confirmation.
        EXPECT_LT(m.nowMs(), kMenuStart + 1200);
    }
    {
        Machine m; // a pick without an active ghost does nothing and is cleared
        m.logic.runSettings().autoPickWindows = true;
        EXPECT_FALSE(m.logic.bootDOSOnce());
        EXPECT_FALSE(m.logic.runSettings().autoPickWindows);
        EXPECT_EQ(m.text(), kDosLoaded);
    }
}

TEST(BiosPost, RunsToItsEndOrReportsAKey) {
    struct Case {
        std::optional<long long> keyAt;
        bool cutShort;
        long long endsAt;
        std::string screen;
    };
    const std::string done = kBiosTop + "  Memory Test : 32768K OK\n";
    // The parts are the dark pause, the memory count, the pause after it and the beep, 7970 in
    // all. That third pause is one second here but two in the full start, so the end times differ
    // from the table for bootDOSOnce.
    const Case cases[] = {
        {std::nullopt, false, 2000 + 3870 + 1000 + 1100, done},
        {1000, true, 2000, ""},
        {4000, true, 4010, kBiosCounting},
        {6500, true, 6870, kBiosCounted},
        {7000, true, 7020, kBiosCounted},
    };
    for (const auto& c : cases) {
        Machine m;
        if (c.keyAt) m.keyAt(*c.keyAt, DOSKey::ch('x'));
        // True means that the self-test was cut short. A stop of the machine gives the same result
        // as a key.
        EXPECT_EQ(m.logic.runBiosPost(), c.cutShort);
        EXPECT_EQ(m.nowMs(), c.endsAt);
        EXPECT_EQ(m.text(), c.screen);
        EXPECT_EQ(m.keyboard.count(), c.keyAt ? 1u : 0u); // never takes the key
    }
    Machine quiet;
    quiet.logic.runSettings().soundEnabled = false;
    EXPECT_FALSE(quiet.logic.runBiosPost());
    // With the sound off the wait for the beep goes too, which leaves 6870.
    EXPECT_EQ(quiet.nowMs(), 2000 + 3870 + 1000);
}

TEST(BiosPost, DrawsInEightyColumnsAfterModeForty) {
    Machine m;
    m.screen.textmode(DOSTextMode::co40);
    EXPECT_FALSE(m.logic.runBiosPost());
    EXPECT_EQ(m.screen.columns(), 80);
    EXPECT_EQ(m.text(), kBiosTop + "  Memory Test : 32768K OK\n");
}

// The host's stop, called from the machine's own wait: the machine goes on only after stop()
// has had its 200 ms and flushed the keys.
constexpr long long kStopWaitMs = 200;
void stopNow(Machine& m) {
    m.logic.stop();
}

TEST(Boot, AStopEndsEveryPhaseAtOnceWithoutABanner) {
    // Together the times reach from the dark pause through the menu to the driver messages, so a
    // phase that ignores the stop shows up with its own number.
    for (long long at : {1000LL, 4000LL, 7000LL, 8500LL, 10000LL, 13000LL, 14100LL, 15000LL, 17000LL, 18500LL,
                         22000LL, 26000LL, 28000LL, 30000LL}) {
        Machine m;
        std::string before;
        m.at(at, [&] {
            // Taken just before the stop, so the later comparison shows that nothing was drawn or
            // cleared afterwards.
            before = m.text();
            stopNow(m);
        });
        EXPECT_FALSE(m.logic.bootDOSOnce()) << at;
        // The added time is that of stop() itself; the machine must not begin a wait of its own
        // after it.
        EXPECT_EQ(m.nowMs(), at + kStopWaitMs) << at;
        EXPECT_EQ(m.text(), before) << at;
    }
    for (long long at : {1000LL, 4000LL, 6500LL, 7000LL}) {
        Machine m;
        m.at(at, [&] { stopNow(m); });
        EXPECT_TRUE(m.logic.runBiosPost()) << at;
        EXPECT_EQ(m.nowMs(), at + kStopWaitMs) << at;
    }
}

// The host's stop() on a main thread of its own, held inside its 200 ms wait: the flags are
// set and the Escape is queued, the flush is still to come. The machine must not wait meanwhile.
class StopInProgress {
  public:
    explicit StopInProgress(Machine& m) : m_(m) {
        // With the horizon at the present moment the clock can't advance, so the next wait calls
        // the blocked handler. Both must be in place before the thread starts, or stop() could run
        // through its wait unnoticed.
        m.clock.setHorizon(m.clock.now());
        m.clock.setBlockedHandler([this] { onBlocked(); });
        main_ = std::thread([this] { m_.logic.stop(); });
        std::unique_lock lk(lock_);
        // The constructor returns only when stop() has reached its wait. The test therefore sees
        // the same state each time, whatever the scheduling of the threads.
        cv_.wait(lk, [this] { return waiting_; });
    }
    ~StopInProgress() {
        {
            std::lock_guard g(lock_);
            // Set under the lock so that the waiting thread can't miss it between its check and
            // its sleep. The join has to follow the release, as stop() would otherwise never
            // return.
            released_ = true;
        }
        cv_.notify_all();
        main_.join();
    }

  private:
    void onBlocked() {
        // The handler runs on whichever thread is waiting. On the machine's own thread it must
        // report and return, because blocking there would hang the test: the release comes from
        // that same thread.
        if (std::this_thread::get_id() == machine_) {
            ADD_FAILURE() << "the machine waited while the stop was under way";
            return;
        }
        std::unique_lock lk(lock_);
        waiting_ = true;
        cv_.notify_all();
        cv_.wait(lk, [this] { return released_; });
        // Opens the clock again so that the 200 ms of stop() can pass and the thread can finish.
        m_.clock.setHorizon(Clock::Nanos::max());
    }

    Machine& m_;
    // Filled in while the object is being constructed, so it is the id of the thread that creates
    // it.
    const std::thread::id machine_ = std::this_thread::get_id();
    std::mutex lock_;
    std::condition_variable cv_;
    bool waiting_ = false, released_ = false;
    std::thread main_;
};

TEST(Boot, AStopBeforeTheStartIsNotFlushedAway) {
    Machine m;
    m.screen.writeln("C:\\>");
    StopInProgress stop(m);
    // The three ways into a start must each notice the stop before they flush the keys, clear the
    // flag or draw. One object covers all of them, since the stop stays pending until the end of
    // the test.
    EXPECT_FALSE(m.logic.bootDOSOnce());
    EXPECT_TRUE(m.logic.runBiosPost());
    m.logic.cmdBootDOS();
    EXPECT_EQ(m.nowMs(), 0);
    EXPECT_EQ(m.text(), "C:\\>\n");
    EXPECT_EQ(m.keyboard.count(), 1u); // the stop's Escape is still there for a waiting reader
    EXPECT_TRUE(m.logic.delayInterrupted());
}

// Silence is exactly 0.0 in the output, so for a square wave this count is the length of the sound
// in samples.
std::size_t countNonZero(const std::vector<float>& v) {
    return static_cast<std::size_t>(std::count_if(v.begin(), v.end(), [](float s) { return s != 0.0f; }));
}

TEST(BootSound, BeepAndFloppyThroughTheDevice) {
    Machine m;
    auto out = m.attachSound();
    m.logic.runSettings().warpFactor = 9;
    EXPECT_FALSE(m.logic.bootDOSOnce());
    // The floppy noise starts right after the beep's 1.1 s and runs its length.
    EXPECT_EQ(m.logic.sound().seekEnds(), msToNanos(1100 + 1000));
    // The beep cut off the memory clicks: 100 ms of a 900 Hz square wave.
    const auto pcm = out->pull(44100 / 10 + 100);
    EXPECT_GT(pcm[0], 0.0f);
    // 44100 / 900 gives the period of 49 samples. Sample 30 is in its negative half, and sample 50
    // is already in the next period and positive again.
    EXPECT_LT(pcm[30], 0.0f); // past half of the 49-sample period
    EXPECT_GT(pcm[50], 0.0f);
    // 100 ms at 44100 samples a second. Clicks left in the queue would raise this number.
    EXPECT_EQ(countNonZero(pcm), 4410u);
}

TEST(BootSound, MemoryClicksStayQueuedInTheStartButTheSelfTestDropsThem) {
    // With beep and floppy off and no waiting at this warp, the clicks are the only sound that can
    // reach the output.
    auto clicksOnly = [](Machine& m) {
        m.logic.runSettings().warpFactor = 9;
        m.logic.runSettings().soundEffects[SoundEffect::dosPostBeep] = false;
        m.logic.runSettings().soundEffects[SoundEffect::dosFloppyBoot] = false;
    };
    Machine start;
    auto startOut = start.attachSound();
    clicksOnly(start);
    start.logic.bootDOSOnce();
    // 129 * 44 = 5676, so the 8000 samples pulled hold all the clicks with silence after them.
    EXPECT_EQ(countNonZero(startOut->pull(8000)), 129u * 44u); // one 44-sample click per step
    // The distant past means that no floppy noise was started.
    EXPECT_EQ(start.logic.sound().seekEnds(), DOSSound::kDistantPast);

    Machine post;
    auto postOut = post.attachSound();
    clicksOnly(post);
    post.logic.runBiosPost();
    EXPECT_EQ(countNonZero(postOut->pull(8000)), 0u);

    Machine silent;
    auto silentOut = silent.attachSound();
    clicksOnly(silent);
    // Checks that the non-zero samples in the first case really come from the memory test's own
    // switch.
    silent.logic.runSettings().soundEffects[SoundEffect::dosMemoryTest] = false;
    silent.logic.bootDOSOnce();
    EXPECT_EQ(countNonZero(silentOut->pull(8000)), 0u);

    Machine off; // the master switch silences everything, the beep's wait included
    auto offOut = off.attachSound();
    off.logic.runSettings().warpFactor = 9;
    off.logic.runSettings().soundEnabled = false;
    off.logic.bootDOSOnce();
    EXPECT_EQ(off.nowMs(), 0);
    EXPECT_EQ(countNonZero(offOut->pull(8000)), 0u);
}

// Condenses the colours of all cells into one number, with xor and multiply per cell, so the order
// of the cells matters. Characters are left out because the text comparison covers them. The
// foreground is in the upper four bits here, the reverse of textattr: 14 on 1 gives 0xE1, not
// 0x1E. The multiplication wraps at 64 bits, which is defined for unsigned types.
std::uint64_t colourHash(const DOSTextSnapshot& snap) {
    std::uint64_t h = 1469598103934665603ull;
    for (const auto& row : snap.cells)
        for (const auto& cell : row)
            h = (h ^ static_cast<std::uint64_t>(cell.foreground << 4 | cell.background)) * 1099511628211ull;
    return h;
}

// What the fixed seed leaves on the screen. One random draw more, fewer or in another order
// changes everything after it. Cells that were not hit keep their text, so parts of the typed
// "C:\>crash" can still be read in the first row.
const std::string kCrashScreen = golden(R"crash(
C╞\╟cr;sªò╚    ë│▀ B     Ö  ƒπ    w     µ    ▌   Ç  Ä w     Ç⌂  e   ╪A       è
 º     &   ╞        ä╕    v         {  û»╥ñ  4    ƒ      Ü    W    ╫      ê * ═
σ¡    Ö +  Σ    ▀            σ╝╨                      :┬XÉ -       v  8 ;    2
         u    s_  l       )  ~              ¬ö         ^     ù         2.   L ╖
 ' «     i      üª   {        Öi┘Q        ¿]           ö £  k ═       ╪5  @   ╘
 uM   C]ù         9▓  æ      ╩    p   ┼  █  ¿F   Σ ╖       ║     ▓         p Ñ
 n           o   ╠       £zτ╪       å  H            d             û       i
  ç    J   óg      ╝  w   ß    ╞    'ò Σ7        (               +ö  └
╣  Ö╤£ ì    *Ç└^            è  ò º  ╩   s ⌐   @k         ╔            úf   ║
  F ô└~K ╙   ?╙ I    PÑ╫,Sg┘      ▐Æ     ï          `  _   3╠  L╞  L
%       !o═0 ₧╦   ╔     };  &      ¼▓   º      α      ó       O ║9 ░       è
 ╓        ╙.     ₧     :    }    ┤╛        ║I   [   á        É       o  ├#   Æ
        y Q      ╟~                        ╢       ├ ½     3l   ª α   ▓ B
   z ¢q    û ö      ═         u        ╓í  Kπ                  £       ╔  sl
     ┤     i        í    ç 8g`¼   <    v     ì            `     $ Ü      \ ñ  /
     ╞X    ' à   ÿ ▄     ½             mt   [     ┘ ä       ½         ┴    8Q
 α      Å     i   ╓  v       ìB           ]    1   ì             +  ÿ    V  ╖
    :     {  σ¢     ╖ ▒      τ    º P   ┬   ¥  =        v Ö     τ   ä      └
 j    ¼è      ╔ Æ  á   L    Æ█    Å    TH       T   α     h $    m î        Γ ┤
     ╔   ~   r▄ (  ┌ Ä  H   l      ├w   ?╕                ▓╚   LB           ñ
   ë      ┬      ⌂        ├      ºª         @ ╕ |  ¼ *     z    Z             æ
              & ▀π         í ╕G        q          <1   σ     t   ╪ j╙╕
 b'   *     ß   ╪           @ù   t╛ô         ë    Ö^   ╔  2╜▒      0  c ╦S
  z     ╤i q  ~M ▀ì @       ºí      j            ¢αG     ]    -  ⌐ 1 ▐        ═
)crash");

TEST(Crash, ScattersWithTheSeedThenRestartsThePc) {
    Machine m;
    m.screen.writeln("C:\\>crash");
    m.screen.textcolor(14);
    m.screen.textbackground(1);
    DOSTextSnapshot scattered;
    // Background 1 in the upper half and foreground 14 in the lower give 0x1E. This moment is
    // inside the 500 ms of scattering.
    m.at(250, [&] { EXPECT_EQ(m.screen.textattr(), 0x1E); }); // stores leave the colours alone
    m.at(2000, [&] {
        // By now the scattering is over and the five-second pause is running, so the picture no
        // longer changes.
        scattered = m.screen.snapshot();
        EXPECT_EQ(m.screen.textattr(), 7);
    });
    m.logic.shell().cmdCrash();
    EXPECT_EQ(m.nowMs(), 500 + 5000 + kWholeStart);
    EXPECT_EQ(m.text(), kDosLoaded);

    EXPECT_EQ(Machine::textOf(scattered), kCrashScreen);
    EXPECT_EQ(colourHash(scattered), 0x6d64ce57c7a1b2cbull);
    // The cursor is still where the typed line left it, as the scattering stores cells directly
    // and does not write through the cursor.
    EXPECT_EQ(scattered.cursorX, 1);
    EXPECT_EQ(scattered.cursorY, 2);
    int changed = 0;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            const DOSCell& cell = scattered.cells[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // Indexes from 0, so this is row 25 and column 80. They must keep their blank, plain
            // cells.
            if (y == 24 || x == 79) {
                EXPECT_EQ(cell, (DOSCell{' ', 7, 0})) << x << "," << y; // never drawn there
                continue;
            }
            EXPECT_GE(cell.character, 32);
            EXPECT_LE(cell.character, 231);
            EXPECT_LE(cell.background, 7);
            if (!(cell == DOSCell{' ', 7, 0})) ++changed;
        }
    // Guards against a scatter that hardly draws anything, which the range checks alone would let
    // through.
    EXPECT_GT(changed, 400);
}

TEST(Crash, AKeyEndsTheScatteringAndIsFlushedByTheStart) {
    Machine m;
    m.keyAt(100, DOSKey::ch('x'));
    m.logic.shell().cmdCrash();
    // The full kWholeStart shows that the key has no effect on the restart. Had it stayed queued,
    // the start would have ended early with just the banner.
    EXPECT_EQ(m.nowMs(), 101 + 10 + kWholeStart); // the step under way when the key came, then one pause step
    EXPECT_EQ(m.text(), kDosLoaded);
    EXPECT_EQ(m.keyboard.count(), 0u);
}

TEST(Crash, FortyColumnsStoreOnlyInTheFirstForty) {
    DOSTextSnapshot wide, narrow;
    {
        Machine m;
        m.at(2000, [&] { wide = m.screen.snapshot(); });
        m.logic.shell().cmdCrash();
    }
    {
        Machine m;
        m.logic.shell().cmdMode({"CO40"});
        // Taken at the same moment as the wide picture, after the scattering has ended, so the two
        // can be compared cell by cell.
        m.at(2000, [&] { narrow = m.screen.snapshot(); });
        m.logic.shell().cmdCrash();
        // The restart that follows is a PC start, in 80 columns.
        EXPECT_EQ(m.screen.columns(), 80);
    }
    // Draws past column 40 are skipped but counted, so the same seed gives the same left half.
    for (std::size_t y = 0; y < 25; ++y)
        for (std::size_t x = 0; x < 80; ++x)
            EXPECT_EQ(narrow.cells[y][x], x < 40 ? wide.cells[y][x] : (DOSCell{' ', 7, 0})) << x << "," << y;
}

} // namespace
