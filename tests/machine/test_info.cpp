// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "test_boot_support.hpp"

namespace {

using boot_test::golden;
using boot_test::Machine;

// Output of a report command: its text and where the cursor stands afterwards (the row after
// the closing empty line).
struct Report {
    // Rows that are empty at the end do not show in this text, so a closing empty line can only be
    // checked through the cursor row.
    std::string text;
    // Both count from 1, so a cleared screen stands at 1, 1.
    int cursorX, cursorY;
};

// Each call gets a fresh machine, so the text holds this command's output alone and the cursor row
// counts from the top of an empty screen. The machine is gone on return; the report keeps its own
// values.
Report run(const std::function<void(DOSLogic&)>& command) {
    Machine m;
    command(m.logic);
    return {m.text(), m.screen.wherex(), m.screen.wherey()};
}

// These are 21 printed rows: the heading and 20 commands. With the closing empty line in row 22
// the cursor ends in row 23, the number the table below expects.
const std::string kHelp = golden(R"(
For more information on a specific command, type HELP command-name
  CD        Displays the name of or changes the current directory.
  CHKDSK    Checks a disk and displays a status report.
  CLS       Clears the screen.
  COPY      Copies one or more files to another location.
  DATE      Displays or sets the date.
  DEL       Deletes one or more files.
  DIR       Displays a list of files and subdirectories in a directory.
  ECHO      Displays messages, or turns command echoing on or off.
  EXIT      Quits the COMMAND.COM program (command interpreter).
  FORMAT    Formats a disk for use with MS-DOS.
  HELP      Provides Help information for MS-DOS commands.
  MEM       Displays the amount of used and free memory in your system.
  PATH      Displays or sets a search path for executable files.
  REN       Renames a file or files.
  SET       Displays, sets, or removes MS-DOS environment variables.
  TIME      Displays or sets the system time.
  TREE      Graphically displays the directory structure of a drive.
  TYPE      Displays the contents of a text file.
  VER       Displays the MS-DOS version.
  VOL       Displays a disk volume label and serial number.
)");
// The empty first row is part of the report, unlike in HELP. The figures add up across and down:
// 640K less 62K leaves 578K, and 640K with 130,048K makes 130,688K. The 577K is 591,024 bytes
// divided by 1024 and cut to a whole number.
const std::string kMem = golden(R"(

Memory Type        Total   =     Used    +     Free
----------------  -------       -------       -------
Conventional        640K          62K          578K
Upper                 0K           0K            0K
Reserved              0K           0K            0K
Extended (XMS)   130,048K      12,076K      117,972K
----------------  -------       -------       -------
Total memory     130,688K      12,138K      118,550K

Total under 1 MB     640K          62K          578K

Largest executable program size        577K (591,024 bytes)
Largest free upper memory block          0K       (0 bytes)
MS-DOS is resident in the high memory area.
)");
// The four byte counts (hidden files, directories, user files, available) add up to the total disk
// space, and the 591,024 bytes free are the same figure MEM gives. Change one and the others have
// to follow.
const std::string kChkdsk = golden(R"(

Volume MS-DOS     created 05-12-1999  4:22p
Volume Serial Number is 1830-AZF7

  2,147,155,968 bytes total disk space
     12,845,056 bytes in 4 hidden files
      4,521,984 bytes in 212 directories
    856,432,640 bytes in 8,743 user files
  1,273,356,288 bytes available on disk

         32,768 bytes in each allocation unit
         65,529 total allocation units on disk
         38,843 available allocation units on disk

    655,360 total bytes memory
    591,024 bytes free
)");
// The order is the printed order, which is not alphabetical.
const std::string kSet = golden(R"(
COMSPEC=C:\COMMAND.COM
PATH=C:\WINDOWS;C:\WINDOWS\COMMAND;C:\DOS
PROMPT=$p$g
TEMP=C:\WINDOWS\TEMP
TMP=C:\WINDOWS\TEMP
BLASTER=A220 I7 D1 T4
)");

// Each row starts with a space, which belongs to the output. The serial number is the one CHKDSK
// prints, too.
const std::string kVol = golden(R"(
 Volume in drive C is MS-DOS
 Volume Serial Number is 1830-AZF7
)");

// The text and the cursor are checked separately: a report that lost its closing empty line, or
// wrote two, would still have the right text but the wrong row.
TEST(InfoCommands, FixedReportsAreGoldenAndEndWithOneEmptyLine) {
    struct Case {
        const char* name;
        std::function<void(DOSLogic&)> command;
        // A reference is enough here, since the golden strings live at namespace scope and outlast
        // the table.
        const std::string& expected;
        // The row is the number of printed rows plus 2. VOL prints two, row 3 stays empty, and the
        // cursor stands in row 4.
        int cursorY;
    };
    const Case cases[] = {
        {"HELP", [](DOSLogic& l) { l.shell().cmdHelp(); }, kHelp, 23},
        {"MEM", [](DOSLogic& l) { l.shell().cmdMem(); }, kMem, 17},
        {"CHKDSK", [](DOSLogic& l) { l.shell().cmdChkdsk(); }, kChkdsk, 18},
        {"SET", [](DOSLogic& l) { l.shell().cmdSet({}); }, kSet, 8},
        {"VOL", [](DOSLogic& l) { l.shell().cmdVol(); }, kVol, 4},
    };
    for (const auto& c : cases) {
        const Report r = run(c.command);
        EXPECT_EQ(r.text, c.expected) << c.name;
        EXPECT_EQ(r.cursorX, 1) << c.name;
        EXPECT_EQ(r.cursorY, c.cursorY) << c.name;
    }
}

TEST(InfoCommands, WordsThatChangeNothing) {
    // SET with words prints only the empty line; CHKDSK never looks at the drive.
    const Report set = run([](DOSLogic& l) { l.shell().cmdSet({"PATH=X"}); });
    // An empty line leaves no text behind, so only the move to row 2 shows that something was
    // written.
    EXPECT_EQ(set.text, "");
    EXPECT_EQ(set.cursorY, 2);
}

// The label is read from the file system at the time of the command, while CHKDSK prints a fixed
// name and so still matches its golden text after the label has changed.
TEST(InfoCommands, VolShowsTheDrivesLabelAndChkdskDoesNot) {
    Machine m;
    // The label is padded with spaces to 11 characters, 5 letters and 6 spaces here.
    m.logic.fs().volumeLabel = "GAMES      "; // as FORMAT stores it
    m.logic.shell().cmdVol();
    EXPECT_EQ(m.text(), " Volume in drive C is GAMES\n Volume Serial Number is 1830-AZF7\n");
    // The words before the label, with their leading space, take 22 columns, so the label starts
    // in column 23.
    EXPECT_EQ(m.screen.getCell(23, 1).character, 'G');
    // Without this the text would still hold the VOL output above the CHKDSK report.
    m.screen.clrscr();
    m.logic.shell().cmdChkdsk();
    EXPECT_EQ(m.text(), kChkdsk);
}

// No words gives the state; any words given here are printed joined by one space, and OFF is
// printed like any other word.
TEST(InfoCommands, Echo) {
    struct Case {
        Params words;
        const char* line;
    };
    const Case cases[] = {
        {{}, "ECHO is on\n"},
        {{"OFF"}, "OFF\n"},
        {{"Hello", "World"}, "Hello World\n"},
    };
    for (const auto& c : cases) {
        const Report r = run([&](DOSLogic& l) { l.shell().cmdEcho(c.words); });
        EXPECT_EQ(r.text, c.line);
        EXPECT_EQ(r.cursorY, 3);
    }
}

// Only the first word counts, and it must be a whole number from 1 to 9, with a plus sign allowed.
// Anything else leaves the factor alone and reports it. 4294967301 is 2 to the power of 32 plus 5:
// a conversion that wrapped at 32 bits would take it for a valid 5.
TEST(InfoCommands, Warp) {
    struct Case {
        Params words;
        int warp;
        const char* line;
    };
    const Case cases[] = {
        {{"+5"}, 5, "Warp factor set to 5\n"},     {{"9"}, 9, "Warp factor set to 9\n"},
        {{"1", "7"}, 1, "Warp factor set to 1\n"}, {{"0"}, 3, "Current warp factor: 3\n"},
        {{"10"}, 3, "Current warp factor: 3\n"},   {{"-1"}, 3, "Current warp factor: 3\n"},
        {{"FAST"}, 3, "Current warp factor: 3\n"}, {{"5x"}, 3, "Current warp factor: 3\n"},
        {{"+"}, 3, "Current warp factor: 3\n"},    {{"4294967301"}, 3, "Current warp factor: 3\n"},
        {{}, 3, "Current warp factor: 3\n"},
    };
    for (const auto& c : cases) {
        Machine m;
        // A start value other than the default 1 makes a refused word differ from a reset to the
        // default.
        m.logic.runSettings().warpFactor = 3;
        m.logic.shell().cmdWarp(c.words);
        EXPECT_EQ(m.logic.runSettings().warpFactor, c.warp) << c.line;
        EXPECT_EQ(m.text(), c.line);
        EXPECT_EQ(m.screen.wherey(), 3);
    }
}

// A word that is not a full mode name, or no word, must leave the screen untouched, and so must 80
// and BW80 on a screen already 80 columns wide. Only then are the real switches tried, in either
// case of letters.
TEST(InfoCommands, ModeFortyColumnsAndBack) {
    Machine m;
    m.logic.shell().cmdMem();
    const std::string before = m.text();
    for (const char* word : {"40", "80", "BW80", "co4"}) {
        m.logic.shell().cmdMode({word});
        EXPECT_EQ(m.text(), before) << word;
        EXPECT_EQ(m.screen.columns(), 80);
    }
    m.logic.shell().cmdMode({});
    EXPECT_EQ(m.text(), before);

    // Colours unlike the usual ones, so that the clearing done by the mode switch can be seen in a
    // cell nobody has written to.
    m.screen.textcolor(14);
    m.screen.textbackground(1);
    m.logic.shell().cmdMode({"co40"});
    EXPECT_EQ(m.screen.columns(), 40);
    EXPECT_EQ(m.text(), "");
    EXPECT_EQ(m.screen.wherex(), 1);
    EXPECT_EQ(m.screen.wherey(), 1);
    EXPECT_EQ(m.screen.getCell(40, 25), (DOSCell{32, 14, 1})); // cleared in the current colours
    // 45 characters do not fit the new width: 40 fill the first row and 5 go to the next, which
    // shows that writing wraps at the new width too.
    m.logic.shell().cmdEcho({std::string(45, 'x')});
    EXPECT_EQ(m.text(), std::string(40, 'x') + "\nxxxxx\n");

    // The second word is ignored; the switch back clears the screen as well.
    m.logic.shell().cmdMode({"CO80", "junk"});
    EXPECT_EQ(m.screen.columns(), 80);
    EXPECT_EQ(m.text(), "");
    // HELP has rows longer than 40 columns, so its golden text comes out only if the full width is
    // back.
    m.logic.shell().cmdHelp();
    EXPECT_EQ(m.text(), kHelp);
}

// The C library counts years from 1900 and months from 0, so February 2026 is stored as 126 and 1.
// timegm reads the fields as UTC, where mktime would apply the local time zone.
std::time_t utcTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    return timegm(&tm);
}

// The time zone is a setting of the whole process, so the fixture pins it to UTC for each test and
// puts it back afterwards; otherwise the expected times would depend on where the tests run.
class DateTime : public ::testing::Test {
  protected:
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. tzset makes the C library read the changed variable.
    void SetUp() override {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    // An unset TZ is not the same as an empty one, so a variable that was missing is removed
    // again.
    void TearDown() override {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // Stays empty when TZ was not set before the test.
    std::optional<std::string> saved_;
};

TEST_F(DateTime, DateAndTimeLines) {
    Machine m(utcTime(2026, 2, 3, 9, 5, 7));
    // Hundredths are cut, not rounded: 429 ms shows as .42.
    m.clock.advance(std::chrono::milliseconds(429));
    m.logic.shell().cmdDate_auto();
    m.logic.shell().cmdTime_auto();
    EXPECT_EQ(m.text(), "Current date is 03.02.2026\n"
                        "Enter new date (dd-mm-yy):\n"
                        "Current time is 09:05:07.42\n"
                        "Enter new time:\n");
    EXPECT_EQ(m.screen.wherey(), 5); // no empty line after either
    // The prompt is 26 characters long; column 27 is the blank before an answer.
    EXPECT_EQ(m.screen.getCell(27, 2).character, ' ');

    // The last hundredth of a year must stay .99 and not carry into the next second, minute or
    // day.
    Machine late(utcTime(2025, 12, 31, 23, 59, 59));
    late.clock.advance(std::chrono::milliseconds(990));
    late.logic.shell().cmdTime_auto();
    EXPECT_EQ(late.text(), "Current time is 23:59:59.99\nEnter new time:\n");
}

TEST_F(DateTime, DateAndTimeReadAnAnswerOnThePromptRowAndIgnoreIt) {
    Machine m(utcTime(2026, 2, 3, 9, 5, 7));
    for (char c : std::string("1.1.80"))
        m.keyboard.inject(DOSKey::ch(static_cast<std::uint8_t>(c)));
    // Enter ends the answer for DATE, so nothing is left over that TIME could read.
    m.keyboard.inject(DOSKey::enter());
    m.logic.shell().cmdDate();
    m.logic.shell().cmdTime(); // nobody answers: gives up after the idle time
    EXPECT_EQ(m.text(), "Current date is 03.02.2026\n"
                        "Enter new date (dd-mm-yy): 1.1.80\n"
                        "Current time is 09:05:07.00\n"
                        "Enter new time:\n");
    EXPECT_EQ(m.screen.wherey(), 5); // no empty line after either
    // The whole 15 seconds are the wait of TIME for its answer.
    EXPECT_EQ(m.nowMs(), 15000);
}

// The message repeats the first word in capitals and ignores the second.
TEST(InfoCommands, BootWithAnUnknownTarget) {
    Machine m;
    m.logic.shell().cmdBoot({"win95", "x"});
    EXPECT_EQ(m.text(), "Invalid parameter - WIN95\nUse BOOT DOS, LINUX, C64, ATARI or QL\n");
    EXPECT_EQ(m.screen.wherey(), 4);
}

TEST(InfoCommands, BootAloneAndBootDosPlayThePcStart) {
    for (const Params& words : {Params{}, Params{"dos"}}) {
        Machine m;
        // Warp 9 turns ordinary delays into no wait at all, so the long start runs through
        // quickly.
        m.logic.runSettings().warpFactor = 9;
        m.logic.runSettings().soundEnabled = false;
        // A row that must be gone at the end, since the expected text starts without it.
        m.screen.writeln("old prompt");
        m.logic.shell().cmdBoot(words);
        // The whole start ran: the menu's default ends at the DOS loading messages.
        EXPECT_EQ(m.text(), "\n\nKeyboard driver loaded.\nDOSKEY installed.\n\n"
                            "Microsoft(R) MS-DOS(R) Version 4.0\n"
                            "             (C)Copyright Microsoft Corp 1981-1994.\n");
    }
}

// The A: drive with nobody, or somebody, at the keyboard.
struct DriveA {
    const char* name;
    bool sound;
    // Milliseconds on the virtual clock and the key that comes then; 0 stands for a key already
    // queued when the command starts.
    std::vector<std::pair<long long, DOSKey>> keys;
    // Time on the virtual clock, so it has to match to the millisecond.
    long long elapsedMs;
    const char* screen;
};

TEST(InfoCommands, DriveANotReady) {
    // Escape, Ctrl+C and silence are all shown as the answer A.
    const char* once = "\nNot ready reading drive A\nAbort, Retry, Ignore?A\n";
    const DriveA cases[] = {
        {"nobody answers after autoTypeStart", false, {}, 1500 + 15000, once},
        {"sound on: the noise sets the pause", true, {{0, DOSKey::ch('a')}}, 600, once},
        {"Escape aborts", false, {{0, DOSKey::escape()}}, 1500, once},
        {"Ctrl+C aborts", false, {{0, DOSKey::ctrlC()}}, 1500, once},
        {"lower-case retry, then ignore",
         false,
         {{0, DOSKey::ch('r')}, {0, DOSKey::ch('i')}},
         3000,
         "\nNot ready reading drive A\nAbort, Retry, Ignore?R\n\nNot ready reading drive A\nAbort, Retry, "
         "Ignore?I\n"},
        {"other keys restart the full wait",
         false,
         {{11500, DOSKey::enter()},
          {12000, DOSKey::tab()},
          {13000, DOSKey::ext(DOSExtendedKey::f1)},
          {14000, DOSKey::ch('x')}},
         14000 + 15000,
         once},
    };
    for (const auto& c : cases) {
        Machine m;
        m.logic.runSettings().soundEnabled = c.sound;
        for (const auto& [ms, key] : c.keys) {
            if (ms == 0)
                m.keyboard.inject(key);
            else
                m.keyAt(ms, key);
        }
        m.logic.shell().cmdDriveA();
        EXPECT_EQ(m.nowMs(), c.elapsedMs) << c.name;
        EXPECT_EQ(m.text(), c.screen) << c.name;
        EXPECT_EQ(m.screen.wherex(), 1) << c.name;
        // Keys that are no answer are taken from the queue as well, so none reaches the next
        // prompt.
        EXPECT_EQ(m.keyboard.count(), 0u) << c.name;
    }
}

// The pause is the length of the noise but at least 600 ms, and 1500 ms when the effect is off. A
// key that is already waiting does not shorten it.
TEST(InfoCommands, DriveAWaitsAsLongAsItsDriveNoise) {
    struct Case {
        double noiseSeconds;
        bool effectOn;
        long long pauseMs;
        bool played;
    };
    const Case cases[] = {
        {0.9, true, 900, true},
        {0.25, true, 600, true}, // never shorter than 0.6 s
        {0.9, false, 1500, false},
    };
    for (const auto& c : cases) {
        Machine m;
        m.attachSound(c.noiseSeconds);
        m.logic.runSettings().soundEffects[SoundEffect::dosDriveA] = c.effectOn;
        m.keyboard.inject(DOSKey::ch('a'));
        m.logic.shell().cmdDriveA();
        EXPECT_EQ(m.nowMs(), c.pauseMs) << c.noiseSeconds;
        // The clock starts at 0, so the noise ends at its own length, 250 ms in the second case,
        // even though the pause goes on to 600. An effect that was not played leaves the mark in
        // the distant past.
        const Clock::Nanos noiseEnd = msToNanos(c.noiseSeconds * 1000.0);
        EXPECT_EQ(m.logic.sound().seekEnds(), c.played ? noiseEnd : DOSSound::kDistantPast) << c.noiseSeconds;
    }
}

// The stop comes first here, so the message, the pause and the question are all skipped and the
// clock does not move.
TEST(InfoCommands, DriveAWhileStoppingWritesOnlyAnEmptyLine) {
    Machine m;
    m.logic.requestStop();
    m.logic.shell().cmdDriveA();
    EXPECT_EQ(m.text(), "");
    EXPECT_EQ(m.screen.wherey(), 2);
    EXPECT_EQ(m.nowMs(), 0);
}

TEST(InfoCommands, DriveAStopEndsTheRetriesAfterTheAnswer) {
    Machine m;
    m.logic.runSettings().soundEnabled = false;
    // 1600 ms lies after the 1500 ms pause, so the command is already waiting for its answer. The
    // R is still taken and shown, but the stop prevents the second round that a retry would
    // otherwise start.
    m.at(1600, [&] {
        m.logic.requestStop();
        m.keyboard.inject(DOSKey::ch('R'));
    });
    m.logic.shell().cmdDriveA();
    EXPECT_EQ(m.text(), "\nNot ready reading drive A\nAbort, Retry, Ignore?R\n");
}

} // namespace
